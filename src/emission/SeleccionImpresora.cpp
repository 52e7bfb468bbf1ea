#include "emission/SeleccionImpresora.h"

#include "emission/Impresoras.h"

#include <QPrinter>
#include <QStringList>

namespace emission {

namespace {

QString listada(const QStringList& impresoras, const QString& nombre)
{
    if (!nombre.isEmpty())
        for (const QString& impresora : impresoras)
            if (impresora.compare(nombre, Qt::CaseInsensitive) == 0)
                return impresora;
    return {};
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
    const QString propia = listada(impresoras, destino);
    return propia.isEmpty() ? listada(impresoras, FindPrinterByPort(destino, colas)) : propia;
}

void SeleccionarImpresora(const QString& destino)
{
    const QString impresora = ImpresoraDeDestino(destino);
    if (!impresora.isEmpty())
        ImpresoraSistema().setPrinterName(impresora);
}

}  // namespace emission
