/*
 * Turns a print destination, either a folder or a printer, into a QPrinter ready for use. A folder
 * takes precedence and leads to an A4 PDF in a newly reserved file; otherwise the name is looked
 * up among the installed queues, first as a queue name and then as a port. ImpresoraDeReferencia
 * falls back to an A4 sheet when no queue is found, while ImpresoraParaTrabajo returns null and
 * explains why in its error argument.
 */
#include "emission/SeleccionImpresora.h"

#include "emission/Impresoras.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

namespace emission {

namespace {

QString listada(const QStringList& impresoras, const QString& nombre)
{
    // Returns the name as the system spells it, not as the caller typed it.
    if (!nombre.isEmpty())
        for (const QString& impresora : impresoras)
            if (impresora.compare(nombre, Qt::CaseInsensitive) == 0)
                return impresora;
    return {};
}

// The first free "name.pdf", "name (2).pdf"... of `carpeta`, created empty so nobody else takes it.
QString reservarArchivo(const QString& carpeta, const QString& nombre, QString& error)
{
    const QDir dir(carpeta);
    if (!dir.exists()) {
        error = QStringLiteral("no existe la carpeta %1 elegida para guardar los comprobantes impresos; elija otra "
                               "con el botón \"...\" de la columna \"Impresora\"")
                    .arg(QDir::toNativeSeparators(carpeta));
        return {};
    }
    const QFileInfo base(nombre);
    for (int n = 1; n < 1000; ++n) {
        // For "a.b.pdf" the second try is "a.b (2).pdf": only the last suffix is split off.
        const QString ruta = dir.filePath(
            n == 1 ? nombre : QStringLiteral("%1 (%2).%3").arg(base.completeBaseName()).arg(n).arg(base.suffix()));
        QFile f(ruta);
        // NewOnly makes the check and the creation one step, so two processes cannot reserve the
        // same name.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return ruta;
        // A failed open with the file present means the name is taken, so the next number is
        // tried. With no file there, the folder itself refuses, and other numbers would not help.
        if (!f.exists()) {
            error = QStringLiteral("no se puede escribir en la carpeta %1 (%2)")
                        .arg(QDir::toNativeSeparators(carpeta), f.errorString());
            return {};
        }
    }
    error = QStringLiteral("la carpeta %1 ya tiene demasiados archivos llamados %2")
                .arg(QDir::toNativeSeparators(carpeta), nombre);
    return {};
}

std::unique_ptr<QPrinter> hojaA4()
{
    auto impresora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // No file name is set here. TPrntDestPrnt::BeginDoc refuses such a printer, so a job needs the
    // name added by ImpresoraParaTrabajo.
    impresora->setOutputFormat(QPrinter::PdfFormat);
    impresora->setPageSize(QPageSize(QPageSize::A4));
    impresora->setPageOrientation(QPageLayout::Portrait);
    return impresora;
}

QPrinterInfo colaInstalada(const QString& destino)
{
    const QString cola = ImpresoraDeDestino(destino);
    return cola.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(cola);
}

}  // namespace

QString ImpresoraDeDestino(const QString& destino)
{
    if (destino.isEmpty())
        return {};
    const QList<ColaImpresion> colas = ColasSistema();
    QStringList impresoras;
    for (const ColaImpresion& c : colas)
        impresoras << c.nombre;
    // A queue name wins over a port with the same text.
    const QString propia = listada(impresoras, destino);
    return propia.isEmpty() ? listada(impresoras, FindPrinterByPort(destino, colas)) : propia;
}

std::unique_ptr<QPrinter> ImpresoraDeReferencia(const DestinoImpresion& destino)
{
    const QPrinterInfo info = destino.carpeta.isEmpty() ? colaInstalada(destino.impresora) : QPrinterInfo();
    return info.isNull() ? hojaA4() : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> ImpresoraParaTrabajo(const DestinoImpresion& destino, const QString& nombreArchivo,
                                               QString& error)
{
    if (!destino.carpeta.isEmpty()) {
        const QString archivo = reservarArchivo(destino.carpeta, nombreArchivo, error);
        if (archivo.isEmpty())
            return nullptr;
        // The same sheet as in ImpresoraDeReferencia, so a layout measured there fits the PDF.
        auto impresora = hojaA4();
        impresora->setOutputFileName(archivo);
        return impresora;
    }
    const QPrinterInfo info = colaInstalada(destino.impresora);
    if (info.isNull()) {
        error = QStringLiteral("la impresora \"%1\" no está instalada en este equipo; elija una impresora instalada "
                               "con el botón \"...\" de la columna \"Impresora\", o pida que se instale con ese nombre")
                    .arg(destino.impresora);
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

}  // namespace emission
