#pragma once

#include "startup/InitApplication.h"

#include <QString>

namespace startup {

// Running without windows: for a command-line authorization where no display exists.
// Messages of the run go to standard output, errors to standard error; the exit status is
// 0 when every voucher asked for ends authorized, 1 when one does not, 2 on an error.
namespace sinventanas {

// FEAR_SIN_VENTANAS=1; or QT_QPA_PLATFORM names a platform without a screen ("offscreen",
// "minimal"); or it is not set and there is neither DISPLAY nor WAYLAND_DISPLAY.
bool Detectar();
bool Activo();
// Switches the mode on: message boxes write to standard error and answer their default.
void Activar();
void Desactivar();
void Salida(const QString& texto);
void Error(const QString& texto);

}  // namespace sinventanas

// The start-up without a main window: the data module is prepared as the window's first
// showing would do it, the command line's voucher or range is authorized and the outcome
// read back from the store.
class TappSinVentanas : public TInitApp {
protected:
    void CreateForms() override;
    void RunApplication() override;
};

}  // namespace startup
