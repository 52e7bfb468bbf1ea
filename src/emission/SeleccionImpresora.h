#pragma once

#include <QString>

namespace emission {

// The queue that a book's destination selects: the listed printer of that name (case
// ignored), else the listed printer that FindPrinterByPort finds for it as a port or share;
// empty when neither matches and the current printer is to stay selected.
QString ImpresoraDeDestino(const QString& destino);

// Selects ImpresoraDeDestino(destino) in the process's printer, when there is one; the
// selection lasts for the rest of the process.
void SeleccionarImpresora(const QString& destino);

}  // namespace emission
