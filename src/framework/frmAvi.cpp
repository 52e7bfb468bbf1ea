/*
 * Shows a tool window whose progress bar is the busy indicator, the bar's own range doubling as
 * the running flag.
 */
#include "framework/frmAvi.h"

#include "ui_frmAvi.h"

namespace framework {

TfrmAvi::TfrmAvi(QWidget* owner) : QWidget(owner, Qt::Tool), ui_(std::make_unique<Ui::TfrmAvi>())
{
    ui_->setupUi(this);
    Detener();
}

TfrmAvi::~TfrmAvi() = default;

QProgressBar* TfrmAvi::antProcesando() const { return ui_->antProcesando; }

// A bar without a range moves by itself.
void TfrmAvi::Iniciar() { ui_->antProcesando->setRange(0, 0); }

void TfrmAvi::Detener()
{
    // A non-zero maximum ends the busy display, and Animado tests exactly that.
    ui_->antProcesando->setRange(0, 1);
    ui_->antProcesando->setValue(0);
}

bool TfrmAvi::Animado() const { return ui_->antProcesando->maximum() == 0; }

}  // namespace framework
