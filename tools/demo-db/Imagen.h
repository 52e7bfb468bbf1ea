#pragma once

#include "Contenido.h"

#include <QString>

namespace demodb {

// The invoicing process writes images in the OEM code page (CP850) into a text
// column of the ANSI code page, so each CP850 byte reads back as the character of
// the same code: "┌" (0xDA) is stored as "Ú". Only characters whose CP850 code is
// ASCII or 0xA0 and above are accepted, so the stored characters are the same in
// Latin-1 and in Windows-1252; any other character throws EDemoDb.
QString textoOem(const QString& texto);

// Items printed on one page of a voucher image.
inline constexpr int kItemsPorHoja = 12;

// The stored print image of a voucher (gva12de.img_typ): one PAGINA per sheet, each
// with the copies "ORIGINAL" and "DUPLICADO", lines separated by CR LF.
QString imagenComprobante(const Comprobante& c);

}  // namespace demodb
