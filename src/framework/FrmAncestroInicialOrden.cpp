#include "framework/FrmAncestroInicial.h"

namespace framework {

void TFrmAncestroInicial::PrepararMenuOrden(TDBLookupComboBoxBr*) {}
void TFrmAncestroInicial::ConfigurarLookup(TDBLookupComboBoxBr*) {}
void TFrmAncestroInicial::CrearItemsOrden(TDBLookupComboBoxBr*, const QStringList&) {}
QStringList TFrmAncestroInicial::SepararCampos(const QString&) { return {}; }
void TFrmAncestroInicial::AlElegirOrdenMemoria(QAction*) {}
void TFrmAncestroInicial::LimpiarLookup(TDBLookupComboBoxBr*) {}
void TFrmAncestroInicial::GrabarOrdenes() {}

}  // namespace framework
