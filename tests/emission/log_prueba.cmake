# The log of a test in a file of its own, for the test programs of every folder.
add_library(fear_log_prueba STATIC ${CMAKE_CURRENT_LIST_DIR}/LogPrueba.cpp)
target_include_directories(fear_log_prueba PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fear_log_prueba PUBLIC fear_log fear_testsupport GTest::gtest Qt6::Core)
fear_warnings(fear_log_prueba)
