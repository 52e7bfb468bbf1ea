// The program as the suite's shell starts it, with the guide's capture script on top.
#include "Guion.h"
#include "startup/InitApplication.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void InstalarGuion() { capturas::Instalar(); }

}  // namespace

// The macro only registers the function. Qt calls it while the application object is being
// constructed, so the script is in place before the program shows any window.
Q_COREAPP_STARTUP_FUNCTION(InstalarGuion)

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("FEAR_CAPTURAS_DIR")) {
        std::fputs("capturas-ayuda: FEAR_CAPTURAS_DIR must name the folder of the pictures\n", stderr);
        return 2;
    }
    const int estado = startup::Ejecutar(argc, argv);
    for (const QString& nombre : capturas::Guion::Guardadas())
        std::printf("capturas-ayuda: %s\n", qPrintable(nombre));
    for (const QString& error : capturas::Guion::Errores())
        std::fprintf(stderr, "capturas-ayuda: %s\n", qPrintable(error));
    // The program's own exit status wins over the script's. After a clean exit, a run that saved
    // no picture still ends with 1, even without errors.
    if (estado != 0)
        return estado;
    return capturas::Guion::Errores().isEmpty() && !capturas::Guion::Guardadas().isEmpty() ? 0 : 1;
}
