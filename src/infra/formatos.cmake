list(APPEND INFRA_SOURCES Formatos.h Formatos.cpp)
