# The main window on the demo installation; its tests reach the window's controls through
# the form's generated header.
list(APPEND UI_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrincipalTest.cpp)
list(APPEND CMAKE_AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/ui)
