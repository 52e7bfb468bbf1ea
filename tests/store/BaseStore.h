#pragma once

// A demo company database for the store's tests: SQLite always, and SQL Server when
// FEAR_TEST_SQLSERVER holds a connection text for one (its suite tables are replaced).
#include "infra/Conexion.h"
#include "store/dmFacturaElectronicaAR.h"
#include "support/Entorno.h"
#include "support/LogPrueba.h"

#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace storetest {

// The text of a motor for test names.
std::string NombreMotor(const ::testing::TestParamInfo<infra::Motor>& info);

class BaseStore : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual infra::Motor motor() const { return infra::Motor::SQLite; }
    bool sqlServer() const { return motor() == infra::Motor::SqlServer; }
    const infra::Dialecto& dialecto() const { return otra_.dialecto(); }

    // A data module on the demo database, not yet started.
    virtual std::unique_ptr<store::TdmFacturaElectronicaAR> crearModulo();
    // Opens the data module's connection as Inicializar does, without the library.
    void abrir() { dm_->ADOConn().abrir(cadena_); }

    // Through a connection of their own, as another process would.
    int ejecutar(const QString& sql) { return otra_.ejecutar(sql); }
    QVariant uno(const QString& sql);
    QStringList columna(const QString& sql);
    // Adds an electronic voucher of book 1 ("FAC" letter A) with the given number and state.
    void agregarComprobante(const QString& tComp, const QString& nComp, int talonario, const QVariant& estado,
                            const QString& cliente = QStringLiteral("000001"));

    // The row of a voucher in a table of the data module, -1 when it is not there.
    static int fila(const infra::ModeloDatos& tabla, const QString& tComp, const QString& nComp);
    // The gva12de row id of a voucher.
    int idGva12de(const QString& tComp, const QString& nComp);

    // The log lines written so far, as "LABEL | text" without time stamps.
    QStringList log() const;
    QString logCompleto() const;

    testsupport::EntornoAislado entorno_;
    QString cadena_;
    std::optional<emisiontest::LogPrueba> log_;
    infra::Conexion otra_;
    std::unique_ptr<store::TdmFacturaElectronicaAR> dm_;
};

// A fixture run on each engine of the test's parameter.
template <class Base>
class EnCadaMotor : public Base, public ::testing::WithParamInterface<infra::Motor> {
protected:
    infra::Motor motor() const override { return this->GetParam(); }
};

}  // namespace storetest
