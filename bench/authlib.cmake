# Round trips of FEAutRequest against the simulator on loopback.
add_executable(authlib_bench ${CMAKE_CURRENT_LIST_DIR}/authlib_bench.cpp)
target_link_libraries(authlib_bench PRIVATE authlib_core authlib_testsupport ${CMAKE_DL_LIBS})
target_compile_definitions(authlib_bench PRIVATE
  AFIP_SIM_PATH="$<TARGET_FILE:afip-sim>"
  AUTHLIB_DIR="$<TARGET_FILE_DIR:RaDavivaruriZaradOrEvezode>")
set_target_properties(authlib_bench PROPERTIES AUTOMOC OFF AUTOUIC OFF)
add_dependencies(authlib_bench afip-sim RaDavivaruriZaradOrEvezode)
fear_warnings(authlib_bench)
