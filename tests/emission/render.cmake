fear_test(emission emission_render_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodigoBarrasTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImpresorasTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReimpresionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SalidaPdfTest.cpp
  LIBS fear_emission fear_demodb fear_log_prueba)
