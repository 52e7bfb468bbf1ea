list(APPEND INFRA_SOURCES Formatos.h Formatos.cpp Importe.h Importe.cpp)
