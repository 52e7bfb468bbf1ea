#include "framework/FrmAncestroConsultas.h"

namespace framework {

TfrmAncestroConsultas::TfrmAncestroConsultas(QWidget* parent) : TFrmAncestroInicial(parent) {}
bool TfrmAncestroConsultas::EnfocarContenedor(QWidget*) { return false; }
void TfrmAncestroConsultas::EnfocarInicial() {}
void TfrmAncestroConsultas::Refrescar() {}
void TfrmAncestroConsultas::IrPrimero() {}
void TfrmAncestroConsultas::IrUltimo() {}
void TfrmAncestroConsultas::IrSiguiente() {}
void TfrmAncestroConsultas::IrAnterior() {}
void TfrmAncestroConsultas::MostrarAyuda() {}
void TfrmAncestroConsultas::FormCreate() { TFrmAncestroInicial::FormCreate(); }
void TfrmAncestroConsultas::FormShow() { TFrmAncestroInicial::FormShow(); }
void TfrmAncestroConsultas::FormActivate() { TFrmAncestroInicial::FormActivate(); }
void TfrmAncestroConsultas::DoShow() { TFrmAncestroInicial::DoShow(); }
bool TfrmAncestroConsultas::actLstExecute(QAction* accion) { return TFrmAncestroInicial::actLstExecute(accion); }
void TfrmAncestroConsultas::actActualizarExecute() {}

}  // namespace framework
