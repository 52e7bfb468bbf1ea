# The dialogs: progress, last numbers, parameters, rejection reason, print destinations.
list(APPEND UI_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DialogosPrueba.h
  ${CMAKE_CURRENT_LIST_DIR}/DialogosPrueba.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogosTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestinosImpTest.cpp)
