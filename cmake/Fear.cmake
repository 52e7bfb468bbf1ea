# Our own code's warnings: a wide set, errors only when asked for (the test command asks; a
# user's own build with another compiler version must not stop on a new warning).
option(FEAR_WERROR "Treat the warnings of our own code as errors" OFF)
set(FEAR_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wformat=2
  -Wimplicit-fallthrough -Wundef -Wvla -Wold-style-cast -Wuseless-cast -Wduplicated-cond -Wlogical-op
  -Wredundant-decls -Wmissing-declarations)
function(fear_warnings target)
  target_compile_options(${target} PRIVATE ${FEAR_WARNINGS} $<$<BOOL:${FEAR_WERROR}>:-Werror>)
endfunction()

# fear_library(NAME SOURCES ... LIBS ...): one core library per subsystem folder.
function(fear_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  fear_warnings(${name})
endfunction()

# fear_test(LABEL NAME SOURCES ... LIBS ... [TIMEOUT SECONDS]): a GoogleTest executable whose
# cases carry the label of the folder they test, so `ctest -L LABEL` runs one subsystem alone.
# TIMEOUT bounds each case under ctest.
function(fear_test label name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fear_testsupport GTest::gtest GTest::gmock)
  fear_warnings(${name})
  set(_limite)
  if(ARG_TIMEOUT)
    set(_limite TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${_limite}
    DISCOVERY_TIMEOUT 60)
endfunction()
