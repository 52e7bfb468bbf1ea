# The user guide: Spanish HTML pages, their style sheet and the program's pictures, listed by
# name. The program opens them from the folder "ayuda" beside its executable.
set(FEAR_GUIA_ARCHIVOS
  index.html principal.html obtener-cae.html progreso.html resumen.html motivo-rechazo.html
  autorizados.html enviar-a.html ultimos-numeros.html estado-servidores.html parametros.html
  teclas.html linea-comandos.html mensajes.html instalacion.html certificado.html
  base-de-datos.html impresoras.html correo.html estilo.css
  principal.png motivo-rechazo.png parametros.png ultimos-numeros.png estado-servidores.png teclas.png
  elegir-impresora.png obtener-cae.png progreso.png resumen.png autorizados.png enviar-a.png)
list(TRANSFORM FEAR_GUIA_ARCHIVOS PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# fear_guia_ayuda(TARGET): puts the guide in "ayuda/" next to the executable TARGET; the target
# is relinked (and the copy renewed, without pages that left the list) when a file changes.
function(fear_guia_ayuda target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${FEAR_GUIA_ARCHIVOS})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -rf $<TARGET_FILE_DIR:${target}>/ayuda
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/ayuda
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FEAR_GUIA_ARCHIVOS} $<TARGET_FILE_DIR:${target}>/ayuda
    VERBATIM)
endfunction()
