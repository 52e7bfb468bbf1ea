# Shortcuts: the service on the demo database, the window part and the dialog.
list(APPEND FRAMEWORK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TeclasTest.cpp)
# The shortcut tests count the statements the company connection runs through SQLite's own trace.
find_package(SQLite3 REQUIRED)
list(APPEND FRAMEWORK_TEST_LIBS SQLite::SQLite3)
