# Restoring the default shortcuts of the whole suite on a large shortcut table.
add_executable(teclas_bench ${CMAKE_CURRENT_LIST_DIR}/teclas_bench.cpp)
target_link_libraries(teclas_bench PRIVATE fear_demo_prueba fear_demodb Qt6::Sql)
fear_warnings(teclas_bench)
