#pragma once

#include "infra/Conexion.h"
#include "infra/Dialecto.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace emission {

// Print and mail counters of a voucher: gva12.cant_imp and the first positions of
// gva12de.filler (1-2 mail count, 3-8 last print yymmdd, 9-14 last mail yymmdd).
//
// The mail count stops at 99: once it reads "99" further mailings leave it there and
// only write their date, since a third digit does not fit the two positions.

// The statements of a print audit, in order, for today's date `hoy`.
QStringList SentenciasAuditarImpresion(const infra::Dialecto& dialecto, qint64 idGva12, qint64 idGva12DE,
                                       const QDate& hoy);
// The mail count of the voucher, read before the increment.
QString SentenciaCantidadCorreos(qint64 idGva12DE);
// The increment of the mail count.
QString SentenciaContarCorreo(const infra::Dialecto& dialecto, qint64 idGva12DE);
// The date of the mailing, after the increment.
QString SentenciaFechaCorreo(const infra::Dialecto& dialecto, qint64 idGva12DE, const QDate& hoy);

// Both return true, or roll back, log and raise again.
bool AuditarImpresion(infra::Conexion& conexion, qint64 idGva12, qint64 idGva12DE,
                      const QDate& hoy = QDate::currentDate());
// `idGva12` is not used.
bool AuditarCorreo(infra::Conexion& conexion, qint64 idGva12, qint64 idGva12DE,
                   const QDate& hoy = QDate::currentDate());

}  // namespace emission
