fear_test(infra infra_errores_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TraduccionErroresTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TablaMensajesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrazasTest.cpp
  LIBS fear_infra)
fear_tabla_mensajes(infra_errores_tests)
