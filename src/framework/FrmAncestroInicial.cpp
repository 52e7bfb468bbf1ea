#include "framework/FrmAncestroInicial.h"

namespace framework {

TFrmAncestroInicial::TFrmAncestroInicial(QWidget* parent) : QMainWindow(parent) {}
TFrmAncestroInicial::~TFrmAncestroInicial() = default;
void TFrmAncestroInicial::DoCreate() { FormCreate(); }
int TFrmAncestroInicial::ShowModal() { return resultadoModal_; }
void TFrmAncestroInicial::setResultadoModal(int resultado) { resultadoModal_ = resultado; }
void TFrmAncestroInicial::IniciarEspera() { ++espera_; }
void TFrmAncestroInicial::TerminarEspera() { --espera_; }
void TFrmAncestroInicial::ActualizarBarraEstado(QStatusBar*, bool) {}
bool TFrmAncestroInicial::EnfocarControl(QWidget*) { return false; }
void TFrmAncestroInicial::ActualizarAcciones() {}
QString TFrmAncestroInicial::ClaveTeclas() { return claveTeclas_; }
QString TFrmAncestroInicial::ClaveFormulario() { return claveFormulario_; }
QString TFrmAncestroInicial::ClaveConfiguracion() { return {}; }
bool TFrmAncestroInicial::EsClavePrincipal() { return false; }
bool TFrmAncestroInicial::EsFormularioPrincipal() { return false; }
void TFrmAncestroInicial::AjustarPosicion() {}
void TFrmAncestroInicial::AlEstarOcioso() {}
void TFrmAncestroInicial::LeerConfiguracion() {}
void TFrmAncestroInicial::GrabarConfiguracion() {}
void TFrmAncestroInicial::LeerDeRegistro(platform::SettingsStore&, const QString&) {}
void TFrmAncestroInicial::GrabarEnRegistro(platform::SettingsStore&, const QString&) {}
void TFrmAncestroInicial::PrepararComponentes(QWidget*) {}
void TFrmAncestroInicial::PrepararComponentesUnaVez(QWidget*) {}
void TFrmAncestroInicial::MostrarAyuda() {}
void TFrmAncestroInicial::CerrarConEscape(QWidget*) {}
void TFrmAncestroInicial::FormCreate() {}
void TFrmAncestroInicial::FormShow() {}
void TFrmAncestroInicial::FormActivate() {}
void TFrmAncestroInicial::FormDeactivate() {}
void TFrmAncestroInicial::DoShow() { FormShow(); }
bool TFrmAncestroInicial::actLstExecute(QAction*) { return false; }
bool TFrmAncestroInicial::actLstUpdate(QAction*) { return false; }
void TFrmAncestroInicial::LeerProcesoLlamador() {}
void TFrmAncestroInicial::showEvent(QShowEvent* evento) { QMainWindow::showEvent(evento); }
void TFrmAncestroInicial::closeEvent(QCloseEvent* evento) { QMainWindow::closeEvent(evento); }
void TFrmAncestroInicial::changeEvent(QEvent* evento) { QMainWindow::changeEvent(evento); }
void TFrmAncestroInicial::keyPressEvent(QKeyEvent* evento) { QMainWindow::keyPressEvent(evento); }
bool TFrmAncestroInicial::eventFilter(QObject* objeto, QEvent* evento) { return QMainWindow::eventFilter(objeto, evento); }

}  // namespace framework
