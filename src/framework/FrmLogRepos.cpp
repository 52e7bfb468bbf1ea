/*
 * A dialog that shows a list of messages in a one-column table and hands them back as strings. The
 * column is sized in the constructor and again at each resize, so it keeps following the dialog's
 * width.
 */
#include "framework/FrmLogRepos.h"

#include "ui_FrmLogRepos.h"

#include <QTableWidgetItem>

namespace framework {

TFrmLogRepos::TFrmLogRepos(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TFrmLogRepos>())
{
    ui_->setupUi(this);
    ui_->sgrdLog->setColumnWidth(0, width() - 10);
}

TFrmLogRepos::~TFrmLogRepos() = default;

QTableWidget* TFrmLogRepos::sgrdLog() const { return ui_->sgrdLog; }

void TFrmLogRepos::setMensajes(const QStringList& mensajes)
{
    ui_->sgrdLog->setRowCount(int(mensajes.size()));
    // The table owns each new item and deletes the one it replaces.
    for (int fila = 0; fila < mensajes.size(); ++fila)
        ui_->sgrdLog->setItem(fila, 0, new QTableWidgetItem(mensajes[fila]));
}

QStringList TFrmLogRepos::Mensajes() const
{
    QStringList mensajes;
    for (int fila = 0; fila < ui_->sgrdLog->rowCount(); ++fila) {
        const QTableWidgetItem* item = ui_->sgrdLog->item(fila, 0);
        // A cell without an item gives an empty string, keeping one entry per row.
        mensajes << (item ? item->text() : QString());
    }
    return mensajes;
}

void TFrmLogRepos::resizeEvent(QResizeEvent* evento)
{
    QDialog::resizeEvent(evento);
    ui_->sgrdLog->setColumnWidth(0, width() - 10);
}

}  // namespace framework
