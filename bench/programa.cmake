# The program as a whole: a command-line authorization from process start to exit against the
# simulator, the pending tab on a database of a million vouchers, the main window on many pending
# vouchers, and a backlog authorized, printed to files and mailed from the command line.
add_executable(programa_bench ${CMAKE_CURRENT_LIST_DIR}/programa_bench.cpp)
target_include_directories(programa_bench PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(programa_bench PRIVATE fear_ui fear_store fear_session fear_framework fear_demo_prueba
                      fear_demodb authlib_testsupport fear_servidor_smtp Qt6::Widgets Qt6::Sql)
target_compile_definitions(programa_bench PRIVATE
  PROGRAMA="$<TARGET_FILE:FacturaElectronicaAR>"
  CLIENTE="$<TARGET_FILE:authlib_cliente>")
add_dependencies(programa_bench FacturaElectronicaAR authlib_cliente)
fear_warnings(programa_bench)
