// Every SQL Server statement of emission, built by its own code, for sentencias_tsql.py.
#include "emission/Auditoria.h"
#include "emission/ReimpresionComprobante.h"
#include "support/SentenciasImpresas.h"

#include <QDate>

// Builds the SQL text of the audit, mail-count and reprint statements by calling the emission
// functions with fixed sample arguments, collects each under a label, and returns the result of
// printing them as the exit code. Since SentenciasAuditarImpresion yields a list, its labels are
// numbered from 1.
int main()
{
    const infra::DialectoSqlServer sqlServer;
    testsupport::SentenciasImpresas s;

    const QDate hoy(2024, 3, 5);
    int paso = 0;
    for (const QString& sql : emission::SentenciasAuditarImpresion(sqlServer, 1234, 5678, hoy))
        s.agregar(QStringLiteral("Auditoria.AuditarImpresion%1").arg(++paso), sql);
    s.agregar(QStringLiteral("Auditoria.CantidadCorreos"), emission::SentenciaCantidadCorreos(5678));
    s.agregar(QStringLiteral("Auditoria.ContarCorreo"), emission::SentenciaContarCorreo(sqlServer, 5678));
    s.agregar(QStringLiteral("Auditoria.FechaCorreo"), emission::SentenciaFechaCorreo(sqlServer, 5678, hoy));
    s.agregar(QStringLiteral("ReimpresionComprobante.ArmarVariables"), emission::SentenciaArmarVariables(42));
    return s.imprimir();
}
