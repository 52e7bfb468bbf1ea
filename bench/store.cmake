# The CAE workflow's own cost per voucher on SQLite, with the scripted test library answering at once.
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp)
target_link_libraries(store_bench PRIVATE fear_store fear_demodb Qt6::Core)
target_compile_definitions(store_bench PRIVATE NV_AUTH_PRUEBA_DIR="$<TARGET_FILE_DIR:nv_auth_prueba>")
add_dependencies(store_bench nv_auth_prueba)
fear_warnings(store_bench)
