#pragma once

#include <QString>

#include <memory>

class QPrinter;

namespace emission {

// Where a book's vouchers print: a print queue as the book or the clerk names it (a queue, a
// device URI or a share), or, when the clerk chose to print to files, a folder where each
// voucher becomes a PDF file of its own.
struct DestinoImpresion {
    QString impresora;
    QString carpeta;  // empty: print on `impresora`
};

// The queue that a book's destination selects: the listed printer of that name (case
// ignored), else the listed printer that FindPrinterByPort finds for it as a port or share;
// empty when neither matches.
QString ImpresoraDeDestino(const QString& destino);

// The sheet a book's vouchers are laid out on, so that the mailed PDF matches the printed copy:
// its queue's when installed, else a plain A4 sheet with the usual margins, the one a print to
// files uses.
std::unique_ptr<QPrinter> ImpresoraDeReferencia(const DestinoImpresion& destino);

// A printer for one voucher's job on `destino`, or null with `error` saying why and what to do:
// a queue this computer does not have is never replaced by another printer, and a print to
// files never writes over a file (`nombreArchivo` becomes "name (2).pdf" and so on; the file
// is taken before the job starts, so that two jobs never share it).
std::unique_ptr<QPrinter> ImpresoraParaTrabajo(const DestinoImpresion& destino, const QString& nombreArchivo,
                                               QString& error);

}  // namespace emission
