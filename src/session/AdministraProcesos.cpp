#include "session/AdministraProcesos.h"

#include <QProcess>

namespace session {

TAdministraProcesos::TAdministraProcesos() = default;
TAdministraProcesos::~TAdministraProcesos() {
    qDeleteAll(procesos_);
}
void TAdministraProcesos::EjecutarProceso(const QString&, const QString&, const QString&, bool, bool) {}
void TAdministraProcesos::CerrarProceso(const QString&, const QString&) {}
bool TAdministraProcesos::ProcesoActivo(const QString&, const QString&) const { return false; }
QString TAdministraProcesos::ParametrosProceso(const QString&, const QString&) const { return {}; }
TProceso* TAdministraProcesos::Buscar(const QString&, const QString&) const { return nullptr; }
QString TAdministraProcesos::Ruta(const QString& programa) const { return programa; }

}  // namespace session
