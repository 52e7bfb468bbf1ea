# The data-entry window ancestor and the start-up, keyboard, processing and results windows.
list(APPEND FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FrmAncestroProceso.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmBrisaSplash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmAvi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrmLogRepos.cpp)
list(APPEND FRAMEWORK_LIBS fear_session)
