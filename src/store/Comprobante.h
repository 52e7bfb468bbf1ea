#pragma once

#include "infra/Importe.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace infra {
class ModeloDatos;
}

namespace store {

// The state of a voucher's electronic extension (gva12de.estado_de).
enum class EstadoComprobante {
    SinEnviar,   // empty or NULL: never sent
    Enviado,     // "P": sent, no answer stored
    Rechazado,   // "R": the authority's rejection, or a failure before it answered
    Autorizado,  // "A"
    Otro,        // any other mark of the suite's
};
// Read as SQL Server compares it: trailing blanks and case ignored.
EstadoComprobante EstadoDeTexto(const QString& texto);
// The text the suite stores for a state ("", "P", "R", "A"); empty for Otro.
QString TextoDeEstado(EstadoComprobante estado);

// The result of a lot, or of one voucher of it, in the authority's answer.
enum class ResultadoAfip { Ninguno, Autorizado, Rechazado, Parcial };
ResultadoAfip ResultadoDeTexto(const QString& texto);

// One electronic voucher as a CAE run and its emission need it, read once from a list of the
// store (the only place that knows its columns). After a run it carries the authority's answer,
// which the emission prints and mails without reading it back.
struct Comprobante {
    qint64 idGva12 = 0;
    qint64 idGva12de = 0;
    int talonario = 0;
    QString tComp;  // "FAC"
    QString nComp;  // "A000100000005": letter, point of sale, number
    QDateTime fechaEmision;

    // What the lot sends.
    int tipoCbte = 0;  // the authority's code, 0 when the type or the letter has none
    int puntoVenta = 0;
    qint64 cbtDesde = 0;
    qint64 cbtHasta = 0;
    int tipoDoc = 0;
    QString nroDoc;
    QString codCliente;
    QString razonSocial;  // gva38's for the occasional customer
    QString condicionIva;
    QString eMail;
    int alicuotaCliente = 0;
    infra::Importe importe;  // signed as the lists show it: credit notes negative
    infra::Importe impTotal, impTotConc, impNeto, imptoLiq, impOpEx;
    QDate fechaCbte, fechaServDesde, fechaServHasta, fechaVencPago;  // invalid for NULL
    bool monedaLocal = true;
    infra::Importe cotizacion;

    // Where it stands.
    EstadoComprobante estado = EstadoComprobante::SinEnviar;
    QString motivo;
    QVariant loteDe;

    // The authority's answer.
    QString cae;
    QDate vencimientoCae;
    QString observacion;  // its first observation code (gva12de.mo_no_cred)

    QChar letra() const { return nComp.isEmpty() ? QChar() : nComp.at(0); }
    // "FAC A000100000005", as messages name it.
    QString Nombre() const { return tComp + u' ' + nComp; }
};

// The voucher of row `fila` of the pending list (ADOQPendientes).
Comprobante ComprobantePendiente(const infra::ModeloDatos& pendientes, int fila);
// The voucher of row `fila` of the authorized list (dxMDProcesados); what that list lacks for an
// emission (the service period, the receiver, the observation) is read by the emission.
Comprobante ComprobanteAutorizado(const infra::ModeloDatos& procesados, int fila);

}  // namespace store
