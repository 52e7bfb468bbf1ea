# Error translation, diagnostic traces and the message table.
list(APPEND INFRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TraduccionErrores.h ${CMAKE_CURRENT_LIST_DIR}/TraduccionErrores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trazas.h ${CMAKE_CURRENT_LIST_DIR}/Trazas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TablaMensajes.h ${CMAKE_CURRENT_LIST_DIR}/TablaMensajes.cpp)

# fear_tabla_mensajes(TARGET): puts "Quil_msg.atg" next to the executable TARGET, which
# reads it from its own folder; the target is relinked (and the copy renewed) when it changes.
function(fear_tabla_mensajes target)
  set(_tabla ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Quil_msg.atg)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_tabla})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_tabla} $<TARGET_FILE_DIR:${target}>/Quil_msg.atg
    VERBATIM)
endfunction()
