/*
 * Shows a stored rejection reason in a fixed-size dialog. setTexto unifies the line ends and fills
 * the text box, and texto reads the box back, so it returns the unified text and not the string
 * given.
 */
#include "ui/frmLogAfip.h"

#include "framework/Ayuda.h"
#include "ui/PaginasAyuda.h"
#include "ui_frmLogAfip.h"

#include <QShowEvent>

namespace ui {

TfrmLogAfip::TfrmLogAfip(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TfrmLogAfip>())
{
    ui_->setupUi(this);
    framework::AsignarContextoAyuda(this, kAyudaMotivo);
    setFixedSize(size());
}

TfrmLogAfip::~TfrmLogAfip() = default;

void TfrmLogAfip::setTexto(const QString& texto)
{
    // The reasons are stored with Windows line ends; each one is a single break.
    QString lineas = texto;
    lineas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Lone carriage returns come second: replaced first, each "\r\n" would turn into two breaks.
    lineas.replace(u'\r', u'\n');
    ui_->cxmMotivo->setPlainText(lineas);
}

QString TfrmLogAfip::texto() const { return ui_->cxmMotivo->toPlainText(); }

void TfrmLogAfip::showEvent(QShowEvent* evento)
{
    if (!evento->spontaneous())
        setWindowTitle(QStringLiteral("Consulta de motivos de rechazo de la A.F.I.P."));
    QDialog::showEvent(evento);
}

}  // namespace ui
