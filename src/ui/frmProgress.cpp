/*
 * Shows the advance of a run that holds the main thread. The caller pushes counts or a waiting
 * text, and each such update ends in processEvents, which repaints the window and delivers clicks,
 * so the cancel callback can run inside one of those calls. The run must therefore expect a
 * cancellation at any update.
 */
#include "ui/frmProgress.h"

#include "framework/Ayuda.h"
#include "ui/PaginasAyuda.h"
#include "ui_frmProgress.h"

#include <QCoreApplication>

namespace ui {

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TfrmProgress>())
{
    ui_->setupUi(this);
    framework::AsignarContextoAyuda(this, kAyudaProgreso);
    // Events still run between vouchers: only this window may take the user's input then.
    setWindowModality(Qt::ApplicationModal);
    ui_->lblEmision->hide();
    ui_->btnCancelar->hide();
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::ProgresoActualizar(int total, int actual, int rechazados)
{
    // Aviso leaves its text as the bar's format; this restores the default percentage.
    ui_->pbProgreso->resetFormat();
    // The maximum first, so that the position is not clipped by the previous run's total.
    ui_->pbProgreso->setMaximum(total);
    // QProgressBar ignores a value outside its range, so the range has to be current by now.
    ui_->pbProgreso->setValue(actual);
    ui_->lblActual->setText(QString::number(actual));
    ui_->lblTotal->setText(QString::number(total));
    ui_->lblCantRechazados->setText(QString::number(rechazados));
    // The run holds the main thread between vouchers.
    QCoreApplication::processEvents();
}

void TfrmProgress::Aviso(const QString& texto)
{
    ui_->pbProgreso->setFormat(texto.left(1).toUpper() + texto.mid(1) + QStringLiteral("…"));
    ui_->pbProgreso->setValue(0);
    QCoreApplication::processEvents();
}

void TfrmProgress::EmisionActualizar(int aEmitir, int emitidos)
{
    ui_->lblEmision->setText(
        QStringLiteral("Impresión y correo de los autorizados: %1 de %2").arg(emitidos).arg(aEmitir));
    ui_->lblEmision->show();
    QCoreApplication::processEvents();
}

void TfrmProgress::PermitirCancelar(std::function<void()> cancelar)
{
    ui_->btnCancelar->show();
    // The button is disabled before the callback runs, so a second click cannot repeat it. A
    // second call of PermitirCancelar would add another connection, so one call per dialog.
    connect(ui_->btnCancelar, &QPushButton::clicked, this, [this, cancelar = std::move(cancelar)] {
        ui_->btnCancelar->setEnabled(false);
        ui_->btnCancelar->setText(QStringLiteral("Cancelando…"));
        ui_->btnCancelar->setToolTip(QStringLiteral(
            "No se envían más comprobantes; los ya autorizados se terminan de imprimir y enviar por correo"));
        cancelar();
    });
}

void TfrmProgress::OcultarRechazados()
{
    ui_->lblRechazados->hide();
    ui_->lblCantRechazados->hide();
}

}  // namespace ui
