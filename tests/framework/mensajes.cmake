# A stand-in for the optional message library, kept in a folder of its own so that no
# program finds it by the ordinary library search.
add_library(bmsg_prueba MODULE ${CMAKE_CURRENT_LIST_DIR}/BmsgPrueba.cpp)
set_target_properties(bmsg_prueba PROPERTIES
  OUTPUT_NAME bmsg
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/bmsg_prueba)
fear_warnings(bmsg_prueba)

fear_test(framework framework_mensajes_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InternacionalizacionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MensajesTest.cpp
  LIBS fear_framework Qt6::PrintSupport)
add_dependencies(framework_mensajes_tests bmsg_prueba)
target_compile_definitions(framework_mensajes_tests PRIVATE BMSG_PRUEBA="$<TARGET_FILE:bmsg_prueba>")
