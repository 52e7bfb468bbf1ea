#pragma once

// A data module on a demo company database, the scripted authorization library, the log in a
// file of the test and every message and shown error captured.
#include "framework/Mensajes.h"
#include "store/dmFacturaElectronicaAR.h"
#include "support/Entorno.h"
#include "support/GuionPrueba.h"
#include "support/LogPrueba.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace dialogostest {

class DialogosPrueba : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the data module with the scripted library as its system's.
    void iniciar();
    // Opens the connection alone, without the library.
    void abrir();

    // The log lines written so far, as "LABEL | text".
    QStringList log() const;

    testsupport::EntornoAislado entorno_;
    QString cadena_;
    std::optional<emisiontest::LogPrueba> log_;
    std::unique_ptr<authorization::prueba::TGuionPrueba> guion_;
    std::unique_ptr<store::TdmFacturaElectronicaAR> dm_;
    QStringList mensajes_;  // message boxes, their texts
    QStringList errores_;   // errors shown by the application's handler
    framework::MostradorMensajes mostradorAnterior_;
};

}  // namespace dialogostest
