#pragma once

#include "framework/Aplicacion.h"
#include "framework/Mensajes.h"
#include "support/Entorno.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace pruebas {

// What the message service was asked to show.
struct Mensaje {
    QString texto;
    QString titulo;
    int estilo = 0;
};

// Windows of one test: an isolated settings root, a stand-in main window (so the windows
// under test are not taken for the application's main one), messages caught instead of
// shown, and every application handler removed at the end.
class PruebaVentanas : public ::testing::Test {
protected:
    void SetUp() override
    {
        principal_.setObjectName(QStringLiteral("frmPrincipalPrueba"));
        framework::TAplicacion::setVentanaPrincipal(&principal_);
        framework::TAplicacion::setTitulo(QStringLiteral("Título de prueba"));
        anterior_ = framework::EstablecerMostradorMensajes(
            [this](QWidget*, const QString& texto, const QString& titulo, int estilo) {
                mensajes_.push_back({texto, titulo, estilo});
                return framework::kIdOk;
            });
    }

    void TearDown() override
    {
        framework::EstablecerMostradorMensajes(anterior_);
        framework::TAplicacion::QuitarManejadores();
        framework::TAplicacion::setVentanaPrincipal(nullptr);
        framework::TAplicacion::setTitulo({});
        framework::TAplicacion::setArchivoAyuda({});
        framework::TAplicacion::setAbridorAyuda({});
    }

    // Shows the window and makes it the active one, so focus and keys behave as for a user.
    static bool Activar(QWidget* ventana)
    {
        ventana->show();
        ventana->activateWindow();
        return QTest::qWaitForWindowActive(ventana);
    }

    testsupport::EntornoAislado entorno_;
    QWidget principal_;
    std::vector<Mensaje> mensajes_;

private:
    framework::MostradorMensajes anterior_;
};

}  // namespace pruebas
