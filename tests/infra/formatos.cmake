fear_test(infra infra_formatos_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormatosTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ImporteTest.cpp
  LIBS fear_infra)
