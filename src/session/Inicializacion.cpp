#include "session/Inicializacion.h"

#include "session/AdministraProcesos.h"
#include "session/ConfigureKeys.h"
#include "session/LogueoBr.h"

namespace session {

TInicializacion::TInicializacion() = default;
TInicializacion::~TInicializacion() = default;
void TInicializacion::Crear() {}
QString TInicializacion::UsuarioActual() { return {}; }
void TInicializacion::ConectarBase(infra::TCB4DataBaseBR&, const QString&, const QString&) {}
infra::TCB4DataBaseBR& TInicializacion::BaseEmpresa() { return *baseEmpresa_; }
infra::TCB4DataBaseBR& TInicializacion::BaseSistema() { return *baseSistema_; }
void TInicializacion::ConfigurarRegion() {}
void TInicializacion::CrearFormatos() {}
infra::TFormatos& TInicializacion::Formatos() { return *formatos_; }
int TInicializacion::CodigoPais() { return 0; }
QString TInicializacion::ClaveInstalacion() { return {}; }
QString TInicializacion::ClaveBarraHerramientas(const QString&) { return {}; }
QString TInicializacion::DirectorioSistema() { return {}; }
const std::vector<EntradaOrden>& TInicializacion::ConsultaOrden() { return *orden_; }

const infra::TEdicion& TInicializacionFacturaElectronicaAR::Edicion() { return *edicion_; }

namespace {
std::unique_ptr<TInicializacionFacturaElectronicaAR> g_sesion;
}

TInicializacionFacturaElectronicaAR& Sesion() { return *g_sesion; }
bool HaySesion() { return g_sesion != nullptr; }
TInicializacionFacturaElectronicaAR& CrearSesion() {
    g_sesion = std::make_unique<TInicializacionFacturaElectronicaAR>();
    g_sesion->Crear();
    return *g_sesion;
}
void DestruirSesion() { g_sesion.reset(); }

}  // namespace session
