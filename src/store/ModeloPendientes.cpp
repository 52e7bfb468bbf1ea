/*
 * Fills the calculated columns of the pending-voucher rows, puts a voucher's situation in words
 * and narrows the rows by type and number. The constructor looks up the column indexes by name
 * once for calcular and the filters, while Consulta reads its values by name. The words for
 * rejected rows come from ResumenCorrida, which judges by state and reason together.
 */
#include "store/ModeloPendientes.h"

#include "store/ResumenCorrida.h"
#include "store/Tablas.h"

namespace store {

ModeloPendientes::ModeloPendientes(QObject* parent)
    : infra::ModeloDatos(columnasPendientes(), parent), estado_(columnaObligatoria(QStringLiteral("estado_de"))),
      calcEstado_(columnaObligatoria(QStringLiteral("calc_estado"))),
      calcConsulta_(columnaObligatoria(QStringLiteral("calc_consulta"))),
      motivo_(columnaObligatoria(QStringLiteral("mo_rechazo"))), tComp_(columnaObligatoria(QStringLiteral("T_Comp"))),
      nComp_(columnaObligatoria(QStringLiteral("N_Comp")))
{}

void ModeloPendientes::calcular(Fila& fila) const
{
    // Only an upper-case "R" reads as rejected here, as the suite's grid has it.
    const QString estado = fila[estado_].toString();
    // "R" with the reason "10016: text" reads "Rechazado"; with a reason that holds no such code
    // it reads "No enviado".
    fila[calcEstado_] = estado.startsWith(u'R') ? TextoSituacion(SituacionDe(estado, fila[motivo_].toString()))
                                                : QStringLiteral("Pendiente");
    fila[calcConsulta_] = QStringLiteral("Consultar");
}

QString ModeloPendientes::Consulta(int fila) const
{
    return TextoConsulta(valor(fila, QStringLiteral("estado_de")).toString(),
                         valor(fila, QStringLiteral("mo_rechazo")).toString());
}

void ModeloPendientes::FiltrarComprobante(const QString& tComp, const QString& nComp)
{
    const int t = tComp_, n = nComp_;
    filtrar([=](const Fila& f) {
        return f[t].toString().compare(tComp, Qt::CaseInsensitive) == 0 &&
               f[n].toString().compare(nComp, Qt::CaseInsensitive) == 0;
    });
}

void ModeloPendientes::FiltrarRango(const QString& tComp, const QString& desde, const QString& hasta)
{
    const int t = tComp_, n = nComp_;
    filtrar([=](const Fila& f) {
        const QString numero = f[n].toString();
        // Text order equals numeric order while the numbers keep one width: "A000100000009" comes
        // before "A000100000010".
        return f[t].toString().compare(tComp, Qt::CaseInsensitive) == 0 &&
               numero.compare(desde, Qt::CaseInsensitive) >= 0 && numero.compare(hasta, Qt::CaseInsensitive) <= 0;
    });
}

}  // namespace store
