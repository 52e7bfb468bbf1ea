# The choice of printer for a book's destination.
list(APPEND EMISSION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SeleccionImpresora.cpp)
