#pragma once

#include <QString>
#include <QStringList>

namespace store {

// What became of one voucher's print and mail. A step counts as done only when the printer
// took the job or the mail server took the message.
struct ResultadoEmision {
    enum class Paso { NoPedido, Hecho, Fallido };
    Paso impresion = Paso::NoPedido;
    Paso correo = Paso::NoPedido;
    QStringList motivos;  // what went wrong, each saying in which step
};

// The print and mail outcome of the vouchers of a run or an emission.
struct ResumenEmision {
    int impresos = 0;
    int enviados = 0;
    int fallasImpresion = 0;
    int fallasCorreo = 0;
    QStringList atencion;  // one line per voucher that needs the clerk: "FAC A000100000004: why"

    void Agregar(const QString& comprobante, const ResultadoEmision& r);
    // What the clerk is told; empty when every print and mail asked for went out.
    QString Texto() const;
};

}  // namespace store
