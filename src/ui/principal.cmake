# The main window and the grouping of its pending grid.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModeloAgrupado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFacturaElectronicaAR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFacturaElectronicaAR.ui)
