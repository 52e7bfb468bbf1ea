# Mail with the annex files, and the print and mail audit.
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
list(APPEND EMISSION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Anexos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Auditoria.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Correo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnvioSmtp.cpp)
list(APPEND EMISSION_LIBS CURL::libcurl OpenSSL::SSL)
