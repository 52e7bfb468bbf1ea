# Shortcuts: the service on the demo database, the window part and the dialog.
list(APPEND FRAMEWORK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TeclasTest.cpp)
