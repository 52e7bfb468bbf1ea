/*
 * Builds the SQL that keeps the print and mail counters of a voucher and runs it inside one
 * transaction per audit. The dates and the mail count share one fixed-position text column, so
 * each statement rebuilds that text from substrings and must keep every part at its width. A
 * mailing reads the count first, raises it unless it is at its maximum, and then writes the date.
 */
#include "emission/Auditoria.h"

#include "log/Operacion.h"

#include <QSqlQuery>

namespace emission {

using infra::Dialecto;

namespace {

const QString kMaximoCorreos = QStringLiteral("99");

// Six characters exactly fill a date slot: 7 March 2024 gives 240307.
QString yymmdd(const QDate& d) { return Dialecto::texto(d.toString(QStringLiteral("yyMMdd"))); }

}  // namespace

QStringList SentenciasAuditarImpresion(const Dialecto& dialecto, qint64 idGva12, qint64 idGva12DE, const QDate& hoy)
{
    const QString mas = dialecto.concatenar();
    const QString id = QString::number(idGva12DE);
    // The two filler updates differ in the mail count they expect. With two characters there,
    // these are kept; with length 0, two blanks take their place, so that the print date still
    // starts at position 3. Positions from 9 on, where the mail date lies, are carried over.
    return {
        QStringLiteral("UPDATE GVA12   SET CANT_IMP = CANT_IMP + 1 WHERE ID_GVA12 = %1").arg(idGva12),
        QStringLiteral("UPDATE GVA12DE SET Filler = substring(gva12de.filler,1,2)") + mas + yymmdd(hoy) + mas +
            QStringLiteral("substring(gva12de.filler,9,13) WHERE ID_GVA12DE = ") + id +
            QStringLiteral(" and len(substring(gva12de.filler,1,2)) = 2"),
        QStringLiteral("UPDATE GVA12DE SET Filler = ") + Dialecto::texto(QStringLiteral("  ")) + mas + yymmdd(hoy) +
            mas + QStringLiteral("substring(gva12de.filler,9,13) WHERE ID_GVA12DE = ") + id +
            QStringLiteral(" and len(substring(gva12de.filler,1,2)) = 0"),
    };
}

QString SentenciaCantidadCorreos(qint64 idGva12DE)
{
    return QStringLiteral("SELECT substring(gva12de.filler,1,2) FROM GVA12DE WHERE ID_GVA12DE = %1").arg(idGva12DE);
}

QString SentenciaContarCorreo(const Dialecto& dialecto, qint64 idGva12DE)
{
    // Only the string joins differ between engines; "+ 1" is arithmetic in both.
    const QString mas = dialecto.concatenar();
    // The new count as text without a leading zero, which is why the statement tests its length:
    // "07" gives "8", stored as "08", while "09" gives "10" and is stored as it is.
    const QString siguiente =
        QStringLiteral("cast(cast (Substring (gva12de.filler,1,2) as integer ) + 1 as varchar (2))");
    return QStringLiteral("UPDATE GVA12DE SET Filler = case len (") + siguiente +
           QStringLiteral(")                    when 1 then ") + Dialecto::texto(QStringLiteral("0")) + u' ' + mas +
           QStringLiteral("Rtrim(ltrim(") + siguiente + QStringLiteral("))                    else ") + siguiente +
           QStringLiteral("               end") + mas +
           QStringLiteral("substring(gva12de.filler,3,18) WHERE ID_GVA12DE = ") + QString::number(idGva12DE) + u' ';
}

QString SentenciaFechaCorreo(const Dialecto& dialecto, qint64 idGva12DE, const QDate& hoy)
{
    const QString mas = dialecto.concatenar();
    // Six blanks stand in for a print date that is not there, keeping the mail date at position 9:
    // count "05" and no print date give "05", six blanks and the date.
    return QStringLiteral("UPDATE GVA12DE SET Filler = Substring (gva12de.filler,1,2)") + mas +
           QStringLiteral("case len(substring(gva12de.filler,3,6))                          when 6 then  "
                          "substring(gva12de.filler,3,6)                                 else ") +
           Dialecto::texto(QString(6, u' ')) + QStringLiteral(" end ") + mas + u' ' + yymmdd(hoy) +
           QStringLiteral("  WHERE ID_GVA12DE = ") + QString::number(idGva12DE);
}

bool AuditarImpresion(infra::Conexion& conexion, qint64 idGva12, qint64 idGva12DE, const QDate& hoy)
{
    return logfile::OperacionEnTransaccion(conexion, QStringLiteral("AuditarImpresion"), [&] {
        for (const QString& sql : SentenciasAuditarImpresion(conexion.dialecto(), idGva12, idGva12DE, hoy))
            conexion.ejecutar(sql);
    });
}

bool AuditarCorreo(infra::Conexion& conexion, qint64 /*idGva12*/, qint64 idGva12DE, const QDate& hoy)
{
    return logfile::OperacionEnTransaccion(conexion, QStringLiteral("AuditarCorreo"), [&] {
        QSqlQuery cantidad = conexion.consultar(SentenciaCantidadCorreos(idGva12DE));
        const bool enElMaximo = cantidad.next() && cantidad.value(0).toString() == kMaximoCorreos;
        // Releases the result set before the same connection runs the updates.
        cantidad.finish();
        if (!enElMaximo)
            conexion.ejecutar(SentenciaContarCorreo(conexion.dialecto(), idGva12DE));
        // Must follow the increment, which leaves a two-character count; with an empty count the
        // date would land two positions too early.
        conexion.ejecutar(SentenciaFechaCorreo(conexion.dialecto(), idGva12DE, hoy));
    });
}

}  // namespace emission
