# The main window, the grouping of its pending grid and the widths of its grids.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnchosColumnas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModeloAgrupado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFacturaElectronicaAR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFacturaElectronicaAR.ui)
