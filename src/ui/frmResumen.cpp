/*
 * Copies a run's summary into the dialog's widgets while constructing it. The getters read the
 * widgets back, so the summary need not outlive the constructor.
 */
#include "ui/frmResumen.h"

#include "framework/Ayuda.h"
#include "store/ResumenCorrida.h"
#include "ui/PaginasAyuda.h"
#include "ui_frmResumen.h"

namespace ui {

TfrmResumen::TfrmResumen(const store::ResumenCorrida& resumen, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmResumen>())
{
    ui_->setupUi(this);
    framework::AsignarContextoAyuda(this, kAyudaResumen);
    QString encabezado = resumen.Encabezado();
    encabezado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->lblResumen->setText(encabezado);
    // A copy, because replace edits in place and the summary is const. An entry's line breaks
    // become spaces to keep it on one row.
    for (QString linea : resumen.atencion)
        ui_->lstAtencion->addItem(linea.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    ui_->lblAtencion->setVisible(!resumen.atencion.isEmpty());
    ui_->lstAtencion->setVisible(!resumen.atencion.isEmpty());
    // After hiding the list, since the layout's minimum height leaves hidden widgets out.
    if (resumen.atencion.isEmpty())
        resize(width(), minimumSizeHint().height());
}

TfrmResumen::~TfrmResumen() = default;

QString TfrmResumen::Encabezado() const { return ui_->lblResumen->text(); }

QStringList TfrmResumen::Atencion() const
{
    QStringList r;
    for (int i = 0; i < ui_->lstAtencion->count(); ++i)
        r << ui_->lstAtencion->item(i)->text();
    return r;
}

}  // namespace ui
