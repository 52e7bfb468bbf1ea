# The data-entry window ancestor and the initial ancestor's windows and keyboards.
list(APPEND FRAMEWORK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProcesoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VentanasInicialesTest.cpp)
