# The data-entry window ancestor.
list(APPEND FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FrmAncestroProceso.cpp)
