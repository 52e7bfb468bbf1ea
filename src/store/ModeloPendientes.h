#pragma once

#include "infra/ModeloDatos.h"

namespace store {

// The pending and rejected vouchers (ADOQPendientes): the rows of the pending query
// with the calculated fields calc_estado (which tells the authority's rejection from a
// voucher that never reached it) and calc_consulta.
class ModeloPendientes : public infra::ModeloDatos {
    Q_OBJECT

public:
    explicit ModeloPendientes(QObject* parent = nullptr);

    // The command-line filters: "T_Comp = %s and N_Comp = %s" and
    // "(T_Comp = %s) and (N_Comp >= %s) and (N_Comp <= %s)", compared ignoring case.
    void FiltrarComprobante(const QString& tComp, const QString& nComp);
    void FiltrarRango(const QString& tComp, const QString& desde, const QString& hasta);
    void QuitarFiltro() { filtrar(nullptr); }
    // What "Consultar" shows for row `fila`: its situation in words and its stored reason.
    QString Consulta(int fila) const;

protected:
    void calcular(Fila& fila) const override;

private:
    int estado_, calcEstado_, calcConsulta_, motivo_, tComp_, nComp_;
};

}  // namespace store
