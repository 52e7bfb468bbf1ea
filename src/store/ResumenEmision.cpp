/*
 * Counts the print and mail steps voucher by voucher and puts the result in words if some voucher
 * left a reason.
 */
#include "store/ResumenEmision.h"

namespace store {

void ResumenEmision::Agregar(const QString& comprobante, const ResultadoEmision& r)
{
    using Paso = ResultadoEmision::Paso;
    impresos += r.impresion == Paso::Hecho;
    fallasImpresion += r.impresion == Paso::Fallido;
    enviados += r.correo == Paso::Hecho;
    fallasCorreo += r.correo == Paso::Fallido;
    if (!r.motivos.isEmpty())
        atencion << comprobante + QStringLiteral(": ") + r.motivos.join(QStringLiteral("; "));
}

QString ResumenEmision::Texto() const
{
    // The list decides, not the counters, so a failed step must bring its reason in `motivos` to
    // be told.
    if (atencion.isEmpty())
        return {};
    // The list goes in last so that a "%1" inside a reason is not replaced.
    return QStringLiteral("Impresos: %1; enviados por correo: %2; no se pudieron imprimir: %3; no se pudieron "
                          "enviar por correo: %4.\r\n%5\r\nLos que no se imprimieron o no se enviaron se emiten "
                          "después desde \"Comprobantes autorizados\" con \"Enviar a\".")
        .arg(impresos)
        .arg(enviados)
        .arg(fallasImpresion)
        .arg(fallasCorreo)
        .arg(atencion.join(QStringLiteral("\r\n")));
}

}  // namespace store
