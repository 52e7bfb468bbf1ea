#include "framework/FrmAncestroInicial.h"

namespace framework {

void TFrmAncestroInicial::CargarTeclas() {}
void TFrmAncestroInicial::CargarTeclasUnaVez() {}
void TFrmAncestroInicial::ConfigurarTeclas(bool) {}
void TFrmAncestroInicial::PrepararConfigTeclas(QWidget*) {}
QString TFrmAncestroInicial::TextoTeclas() { return {}; }
bool TFrmAncestroInicial::TextoAccion(QAction*, QString& texto)
{
    texto.clear();
    return false;
}

}  // namespace framework
