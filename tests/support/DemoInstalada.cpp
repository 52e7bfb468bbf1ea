/*
 * Takes a test from an installed demo to a logged-on session and back. InstalarDemo must come
 * before IngresarDemo, which finds its user and company through the environment and arguments set
 * there; SalirDemo then ends the session.
 */
#include "support/DemoInstalada.h"

#include "session/Inicializacion.h"
#include "session/LogueoBr.h"

namespace testsupport {

instalacion::Demo InstalarDemo(const instalacion::OpcionesDemo& opciones)
{
    instalacion::Demo demo = instalacion::PrepararDemo(opciones);
    instalacion::AplicarEntorno(demo);
    session::LineaComandos::Establecer(ArgumentosDemo(demo));
    return demo;
}

QStringList ArgumentosDemo(const instalacion::Demo& demo, const QStringList& extra)
{
    // The demo's user and company must stay at positions 3 and 4, and `extra` starts at 6.
    return QStringList{QStringLiteral("FacturaElectronicaAR"),
                       QStringLiteral("-"),
                       QStringLiteral("-"),
                       demo.usuario,
                       demo.empresa,
                       QStringLiteral("2949")} +
           extra;
}

bool IngresarDemo(QString& mensaje, const QString& directorioAplicacion)
{
    return session::CrearSesion().Logueo().Ingresar(1, directorioAplicacion, mensaje);
}

void SalirDemo()
{
    session::DestruirSesion();
    session::LineaComandos::Establecer({});
}

}  // namespace testsupport
