#include "store/ModeloPendientes.h"

#include "store/Tablas.h"

namespace store {

ModeloPendientes::ModeloPendientes(QObject* parent)
    : infra::ModeloDatos(columnasPendientes(), parent), estado_(columnaObligatoria(QStringLiteral("estado_de"))),
      calcEstado_(columnaObligatoria(QStringLiteral("calc_estado"))),
      calcConsulta_(columnaObligatoria(QStringLiteral("calc_consulta"))),
      tComp_(columnaObligatoria(QStringLiteral("T_Comp"))), nComp_(columnaObligatoria(QStringLiteral("N_Comp")))
{}

void ModeloPendientes::calcular(Fila& fila) const
{
    fila[calcEstado_] =
        fila[estado_].toString().startsWith(u'R') ? QStringLiteral("Rechazado") : QStringLiteral("Pendiente");
    fila[calcConsulta_] = QStringLiteral("Consultar");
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
        return f[t].toString().compare(tComp, Qt::CaseInsensitive) == 0 &&
               numero.compare(desde, Qt::CaseInsensitive) >= 0 && numero.compare(hasta, Qt::CaseInsensitive) <= 0;
    });
}

}  // namespace store
