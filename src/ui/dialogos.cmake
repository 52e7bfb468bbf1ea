# The program's dialogs: progress, last numbers, parameters, rejection reason, print destinations,
# the summary of a run.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frmProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmUltNumComp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmConfigureAppFE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmLogAfip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmDestinosImp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmResumen.cpp)
