# The shortcut dialog.
list(APPEND FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frmConfigureKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmConfigureKeys.ui)
list(APPEND FRAMEWORK_LIBS fear_session)
