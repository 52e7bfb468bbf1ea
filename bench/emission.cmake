# Rendering demo vouchers of two copies to PDF.
add_executable(emission_bench ${CMAKE_CURRENT_LIST_DIR}/emission_bench.cpp)
target_include_directories(emission_bench PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(emission_bench PRIVATE fear_emission fear_demodb Qt6::Widgets)
fear_warnings(emission_bench)
