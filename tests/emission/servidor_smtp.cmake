# The loopback SMTP server of the mail tests, for test programs of other folders.
find_program(FEAR_PYTHON_SISTEMA python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT FEAR_PYTHON_SISTEMA)
  find_program(FEAR_PYTHON_SISTEMA python3 REQUIRED)
endif()
add_library(fear_servidor_smtp STATIC ${CMAKE_CURRENT_LIST_DIR}/ServidorSmtp.cpp)
target_include_directories(fear_servidor_smtp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fear_servidor_smtp PUBLIC Qt6::Core)
target_compile_definitions(fear_servidor_smtp PRIVATE
  FEAR_PYTHON="${FEAR_PYTHON_SISTEMA}"
  FEAR_SERVIDOR_SMTP="${CMAKE_CURRENT_LIST_DIR}/servidor_smtp.py")
fear_warnings(fear_servidor_smtp)
