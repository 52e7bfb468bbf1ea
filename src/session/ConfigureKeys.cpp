#include "session/ConfigureKeys.h"

namespace session {

struct TdmConfigureKeys::Tablas {};

TConfigureKeys::TConfigureKeys(const QString& tabla, const QString& campos, const QString& parametro)
    : tabla_(tabla), campos_(campos), parametro_(parametro) {}
TConfigureKeys::~TConfigureKeys() = default;
void TConfigureKeys::AplicarTeclas(const QList<ListaAcciones>&, const QString&) {}
QString TConfigureKeys::TeclasDeAccion(const QString&, const QString&) { return {}; }
void TConfigureKeys::RestaurarTeclas(const QString&) {}
TdmConfigureKeys& TConfigureKeys::DatosTeclas() {
    if (!datos_) datos_ = std::make_unique<TdmConfigureKeys>(tabla_, campos_, parametro_);
    return *datos_;
}

TdmConfigureKeys::TdmConfigureKeys(const QString& tabla, const QString& campos, const QString& parametro)
    : tabla_(tabla), campos_(campos), parametro_(parametro) {}
TdmConfigureKeys::~TdmConfigureKeys() = default;
void TdmConfigureKeys::GrabarTecla(const QString&, const QString&, const QString&) {}
void TdmConfigureKeys::GrabarCambios() {
    if (rutinaGrabar_) rutinaGrabar_();
}

}  // namespace session
