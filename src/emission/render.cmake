# Voucher images, the interleaved 2-of-5 barcode, the authority's QR, the printer and PDF
# destinations, and the choice of printer for a book's destination.
find_library(CUPS_LIBRARY NAMES cups REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
set(_render ${CMAKE_CURRENT_LIST_DIR})
list(APPEND EMISSION_SOURCES
  ${_render}/CodigoBarras.cpp
  ${_render}/CodigoQr.cpp
  ${_render}/Cp850.cpp
  ${_render}/ImagenArchivo.cpp
  ${_render}/Impresoras.cpp
  ${_render}/PrntDestPDF.cpp
  ${_render}/PrntDestPreview.cpp
  ${_render}/PrntDestPrnt.cpp
  ${_render}/ReimpresionComprobante.cpp
  ${_render}/SeleccionImpresora.cpp)
list(APPEND EMISSION_LIBS fear_platform Qt6::PrintSupport ${CUPS_LIBRARY} PkgConfig::QRENCODE)
