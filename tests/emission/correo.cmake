# Mail with the annex files, and the print and mail audit. The mail tests talk to an
# aiosmtpd server they start on loopback; Debian's package lives under /usr/bin's python.
find_program(FEAR_PYTHON_SISTEMA python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT FEAR_PYTHON_SISTEMA)
  find_program(FEAR_PYTHON_SISTEMA python3 REQUIRED)
endif()
fear_test(emission emission_correo_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnexosTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AuditoriaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorreoTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServidorSmtp.cpp
  LIBS fear_emission fear_demodb fear_log_prueba)
target_compile_definitions(emission_correo_tests PRIVATE
  FEAR_PYTHON="${FEAR_PYTHON_SISTEMA}"
  FEAR_SERVIDOR_SMTP="${CMAKE_CURRENT_LIST_DIR}/servidor_smtp.py")
