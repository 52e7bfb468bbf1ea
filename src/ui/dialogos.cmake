# The program's dialogs: progress, last numbers, parameters, rejection reason, print destinations.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frmProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmUltNumComp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmConfigureAppFE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmLogAfip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmDestinosImp.cpp)
