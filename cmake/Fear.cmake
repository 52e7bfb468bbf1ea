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
# Each library's include root holds its own folder alone (a link to it in the build tree), so
# "folder/X.h" resolves only for the libraries that link that folder's, directly or through
# another: a folder that includes a later or a sibling one does not compile.
function(fear_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME _carpeta)
  set(_raiz ${PROJECT_BINARY_DIR}/raices/${_carpeta})
  file(MAKE_DIRECTORY ${_raiz})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_raiz}/${_carpeta} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${_raiz})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  fear_warnings(${name})
endfunction()

# fear_objetivos_capas(FILE): writes each target of the folders of src/ with its sources and
# direct link items, one "kind<TAB>target<TAB>value" a line, for tests/capas/capas.py: the check
# then reads the link lines as CMake evaluated them, fragments and variables included.
function(fear_objetivos_capas archivo)
  set(_texto)
  get_property(_carpetas DIRECTORY PROPERTY SUBDIRECTORIES)
  foreach(_dir ${_carpetas})
    cmake_path(GET _dir FILENAME _carpeta)
    get_property(_objetivos DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_o ${_objetivos})
      get_target_property(_tipo ${_o} TYPE)
      if(_tipo STREQUAL "UTILITY")
        continue()
      endif()
      string(APPEND _texto "objetivo\t${_o}\t${_carpeta}\n")
      get_target_property(_fuentes ${_o} SOURCES)
      foreach(_f ${_fuentes})
        cmake_path(ABSOLUTE_PATH _f BASE_DIRECTORY ${_dir} NORMALIZE)
        string(APPEND _texto "fuente\t${_o}\t${_f}\n")
      endforeach()
      get_target_property(_enlaces ${_o} LINK_LIBRARIES)
      if(_enlaces)
        foreach(_e ${_enlaces})
          string(APPEND _texto "enlace\t${_o}\t${_e}\n")
        endforeach()
      endif()
    endforeach()
  endforeach()
  file(WRITE ${archivo} "${_texto}")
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

# fear_sentencias_sqlserver(LABEL SOURCE LIBS...): a program that prints every SQL Server
# statement of folder LABEL, built by the folder's own code, and the test that parses each one
# with a T-SQL grammar (tests/support/sentencias_tsql.py), labelled LABEL.
function(fear_sentencias_sqlserver label fuente)
  set(_programa ${label}_sentencias_sqlserver)
  add_executable(${_programa} ${fuente})
  target_include_directories(${_programa} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_programa} PRIVATE ${ARGN} Qt6::Core)
  fear_warnings(${_programa})
  string(SUBSTRING ${label} 0 1 _inicial)
  string(SUBSTRING ${label} 1 -1 _resto)
  string(TOUPPER ${_inicial} _inicial)
  set(_prueba SentenciasSqlServer.${_inicial}${_resto}StatementsParseAsTransactSql)
  add_test(NAME ${_prueba}
    COMMAND ${FEAR_PYTHON_SISTEMA} ${PROJECT_SOURCE_DIR}/tests/support/sentencias_tsql.py $<TARGET_FILE:${_programa}>)
  set_tests_properties(${_prueba} PROPERTIES LABELS ${label})
endfunction()
