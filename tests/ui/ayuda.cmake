# The user guide beside the program: pages of the help contexts, links and pictures.
list(APPEND UI_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiaAyudaTest.cpp)
