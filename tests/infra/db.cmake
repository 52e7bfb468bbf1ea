fear_test(infra infra_db_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CadenaConexionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SentenciasSqlServerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConexionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TablaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModeloDatosTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServidorTdsFalso.h
    ${CMAKE_CURRENT_LIST_DIR}/ServidorTdsFalso.cpp
  LIBS fear_infra)
fear_sentencias_sqlserver(infra ${CMAKE_CURRENT_LIST_DIR}/SentenciasTsql.cpp fear_infra)
