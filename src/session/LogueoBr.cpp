#include "session/LogueoBr.h"

namespace session {

TLogueoBr::TLogueoBr() = default;
TLogueoBr::~TLogueoBr() = default;
void TLogueoBr::setFabrica(Fabrica) {}
void TLogueoBr::setArgumentos(const QStringList&) {}
QStringList TLogueoBr::Argumentos() { return {}; }
bool TLogueoBr::Ingresar(int, const QString&, QString&) { return false; }
void TLogueoBr::Salir() {}
QString TLogueoBr::LeerIdentificacion(const QString&) { return {}; }
QString TLogueoBr::ClaveInstalacion() { return {}; }
QString TLogueoBr::DirectorioSistema() { return {}; }
QString TLogueoBr::NombreUsuario() { return {}; }
QString TLogueoBr::NombreEmpresa() { return {}; }
QString TLogueoBr::CadenaConexionEmpresa() { return {}; }
QString TLogueoBr::CadenaConexionSistema() { return {}; }
QString TLogueoBr::RecursoSplash() { return {}; }
QString TLogueoBr::MensajeStatus(int) { return {}; }
bool TLogueoBr::LogOn(const QString&, const QString&, int, const QString&, const QString&, QString&) {
    return false;
}

}  // namespace session
