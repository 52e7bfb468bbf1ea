#pragma once

// The demo installation as the suite's shell leaves it for a program it starts, for the tests
// and benchmarks that log on to the demo company.

#include "Instalacion.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// Writes the installation for `opciones` (its company database already created), points this
// process at it and sets the shell's arguments for its user and company. Throws
// instalacion::ErrorInstalacion.
instalacion::Demo InstalarDemo(const instalacion::OpcionesDemo& opciones);

// Positions 0 to 5 of a start by the shell for the demo's user and company, then `extra`.
QStringList ArgumentosDemo(const instalacion::Demo& demo, const QStringList& extra = {});

// A new session logged on to the installation; false with the reason in `mensaje`.
bool IngresarDemo(QString& mensaje, const QString& directorioAplicacion = {});

// Ends the session and forgets the shell's arguments.
void SalirDemo();

}  // namespace testsupport
