#include "framework/FrmAncestroInicial.h"

namespace framework {

void TFrmAncestroInicial::ApilarControles(const QList<QWidget*>&, QWidget*, int) {}
void TFrmAncestroInicial::MostrarProcesando(const QString&, bool) {}
void TFrmAncestroInicial::MostrarResultados(const QStringList&) {}
QString TFrmAncestroInicial::PosicionTeclado() { return {}; }
QString TFrmAncestroInicial::PosicionTecladoNumerico() { return {}; }
void TFrmAncestroInicial::SplashMostrar(const QString&) {}
void TFrmAncestroInicial::SplashCerrar() {}
void TFrmAncestroInicial::ControlarVersionConfiguracion() {}
void TFrmAncestroInicial::AbrirTeclado(int) {}
void TFrmAncestroInicial::CerrarTeclados() {}
void TFrmAncestroInicial::SuspenderTeclados() {}
void TFrmAncestroInicial::ReanudarTeclados() {}

}  // namespace framework
