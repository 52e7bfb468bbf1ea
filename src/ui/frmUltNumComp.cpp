/*
 * Fetches the last authorized numbers into the data module's table and shows that table in a grid.
 * The grid uses the module's own model, not a copy, so the module must outlive the dialog and a
 * later refill would show here.
 */
#include "ui/frmUltNumComp.h"

#include "framework/Ayuda.h"
#include "store/dmFacturaElectronicaAR.h"
#include "ui/PaginasAyuda.h"
#include "ui_frmUltNumComp.h"

#include <QHeaderView>

namespace ui {

namespace {

struct ColumnaVisible {
    const char* campo;
    int ancho;
};

constexpr ColumnaVisible kColumnas[] = {{"Sucursal", 75}, {"Descrip", 157}, {"Comprobante", 81}, {"Bloquean", 400}};

}  // namespace

TfrmUltNumComp::TfrmUltNumComp(store::TdmFacturaElectronicaAR& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TfrmUltNumComp>())
{
    dm.ObtenerUltimosComprobantes();
    ui_->setupUi(this);
    framework::AsignarContextoAyuda(this, kAyudaUltimos);

    infra::ModeloDatos& tabla = dm.dxMDUltimosComprobantes();
    ui_->cxGUltimos->setModel(&tabla);
    // Hiding everything first keeps a field that is not in kColumnas out of sight.
    for (int c = 0; c < tabla.columnCount(); ++c)
        ui_->cxGUltimos->setColumnHidden(c, true);
    for (const ColumnaVisible& columna : kColumnas) {
        const int c = tabla.indice(QLatin1String(columna.campo));
        // A field the table lacks has a negative index and is skipped.
        if (c < 0)
            continue;
        ui_->cxGUltimos->setColumnHidden(c, false);
        ui_->cxGUltimos->setColumnWidth(c, columna.ancho);
    }
}

TfrmUltNumComp::~TfrmUltNumComp() = default;

}  // namespace ui
