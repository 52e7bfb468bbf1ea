# Message service and localisation.
list(APPEND FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Mensajes.h ${CMAKE_CURRENT_LIST_DIR}/Mensajes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Internacionalizacion.h ${CMAKE_CURRENT_LIST_DIR}/Internacionalizacion.cpp)
