# Mail with the annex files, and the print and mail audit. The mail tests talk to an
# SMTP server they start on loopback.
fear_test(emission emission_correo_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnexosTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AuditoriaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorreoTest.cpp
  LIBS fear_emission fear_demodb fear_log_prueba fear_servidor_smtp)
