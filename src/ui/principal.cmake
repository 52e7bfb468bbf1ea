# The main window, the grouping of its pending grid, the widths of its grids and the pages of
# the guide for each window's help context.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnchosColumnas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModeloAgrupado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaginasAyuda.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFacturaElectronicaAR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFacturaElectronicaAR.ui)
