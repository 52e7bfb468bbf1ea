#pragma once

#include "infra/ModeloDatos.h"

namespace store {

// dxMDProcesados: the authorized vouchers with the selection the user ticks.
class ModeloProcesados : public infra::ModeloDatos {
    Q_OBJECT

public:
    explicit ModeloProcesados(QObject* parent = nullptr);

    // Loads the rows of the authorized-voucher query.
    void Cargar(QSqlQuery& consulta, const infra::Dialecto& dialecto);
    void SeleccionarTodos(bool seleccion);
    bool HaySeleccionados() const;
    bool Seleccionado(int fila) const { return valor(fila, QStringLiteral("seleccion")).toBool(); }

protected:
    void calcular(Fila& fila) const override;

private:
    int seleccion_, ultImp_, ultMail_;
};

}  // namespace store
