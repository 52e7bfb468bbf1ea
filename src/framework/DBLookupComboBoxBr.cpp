/*
 * An editable combo box over a data model, with a table as its drop-down and a key field that
 * identifies the chosen row. The current row is the only record of the choice: KeyValue reads the
 * key from it and setKeyValue searches for the row that has a key. The list source or the field
 * index decides, through mostrarColumnas, which column is displayed and searched and which ones
 * the drop-down shows. The key is carried over a model reset, since row numbers may change.
 */
#include "framework/DBLookupComboBoxBr.h"

#include "infra/ModeloDatos.h"

#include <QCompleter>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace framework {

TDBLookupComboBoxBr::TDBLookupComboBoxBr(QWidget* parent) : QComboBox(parent)
{
    tabla_ = new QTableView(this);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->verticalHeader()->hide();
    tabla_->horizontalHeader()->hide();
    tabla_->setShowGrid(false);
    tabla_->setWordWrap(false);
    tabla_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setView(tabla_);

    // Must come before the lines below: a combo box has no line edit or completer until it is
    // editable.
    setEditable(true);
    // Typed text only searches; it is not added to the model as a row.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    setCurrentIndex(-1);
}

QStringList TDBLookupComboBoxBr::camposLista() const
{
    QStringList campos;
    // "codigo; nombre" gives "codigo" and "nombre". Empty parts stay in the list, so positions
    // keep matching listFieldIndex_.
    for (const QString& campo : listField_.split(u';'))
        campos << campo.trimmed();
    return campos;
}

void TDBLookupComboBoxBr::setListSource(infra::ModeloDatos* modelo, const QString& keyField, const QString& listField)
{
    modelo_ = modelo;
    keyField_ = keyField;
    listField_ = listField;
    setModel(modelo);  // the view keeps showing the table view over the new model
    // Setting a filled model selects a row by itself; a new source starts with nothing chosen.
    setCurrentIndex(-1);
    // A reloaded list keeps the chosen key, or none: the combo itself would take its first row.
    disconnect(antesDeRecargar_);
    disconnect(alRecargar_);
    if (modelo) {
        // The key has to be read before the reset, while the current row still exists.
        antesDeRecargar_ = connect(modelo, &QAbstractItemModel::modelAboutToBeReset, this,
                                   [this] { claveAntesDeRecargar_ = KeyValue(); });
        // Connected after setModel, so it runs after the combo's own handling of the reset and has
        // the last word on the row.
        alRecargar_ =
            connect(modelo, &QAbstractItemModel::modelReset, this, [this] { setKeyValue(claveAntesDeRecargar_); });
    }
    mostrarColumnas();
}

void TDBLookupComboBoxBr::setListFieldIndex(int indice)
{
    listFieldIndex_ = indice;
    mostrarColumnas();
}

// Only the list fields show in the drop-down, in their list order; the displayed one is the
// combo's text and the column the typed text is searched in.
void TDBLookupComboBoxBr::mostrarColumnas()
{
    if (!modelo_)
        return;
    const QStringList campos = camposLista();
    // With "codigo;nombre", index 1 displays nombre, and index 5 falls back to codigo.
    const QString mostrado =
        campos.value(listFieldIndex_ >= 0 && listFieldIndex_ < campos.size() ? listFieldIndex_ : 0);
    // A field the model does not have falls back to column 0.
    const int columna = std::max(0, modelo_->indice(mostrado));
    // setModelColumn loses the shown text of the current row: keep the row.
    const int fila = currentIndex();
    setModelColumn(columna);
    setCurrentIndex(fila);
    completer()->setCompletionColumn(columna);

    QHeaderView* cabecera = tabla_->horizontalHeader();
    // Everything is hidden first, so columns of an earlier field list do not stay visible.
    for (int c = 0; c < modelo_->columnCount(); ++c)
        tabla_->setColumnHidden(c, true);
    for (int i = 0; i < campos.size(); ++i) {
        const int c = modelo_->indice(campos[i]);
        if (c < 0)
            continue;
        tabla_->setColumnHidden(c, false);
        // moveSection works with visual positions. For "nombre;codigo" over the columns codigo,
        // nombre, the first pass moves nombre from 1 to 0, which pushes codigo to 1, where the
        // second pass leaves it. The limit keeps the target valid when the list names more fields
        // than there are columns.
        cabecera->moveSection(cabecera->visualIndex(c), std::min(i, modelo_->columnCount() - 1));
    }
}

void TDBLookupComboBoxBr::setDropDownWidth(int ancho) { anchoLista_ = ancho; }

void TDBLookupComboBoxBr::showPopup()
{
    // Measured at each opening, because the rows may have changed since the last one.
    tabla_->resizeColumnsToContents();
    int ancho = 0;
    for (int c = 0; c < tabla_->model()->columnCount(); ++c)
        if (!tabla_->isColumnHidden(c))
            ancho += tabla_->columnWidth(c);
    ancho += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The widest of the three wins: columns of 60 and 120 plus a 16 pixel scroll bar make 196,
    // which beats a combo of 150 with no width set.
    tabla_->setMinimumWidth(std::max({anchoLista_, ancho, width()}));
    QComboBox::showPopup();
}

QVariant TDBLookupComboBoxBr::KeyValue() const
{
    const int fila = currentIndex();
    // Without a model, a valid row or a known key field, the result is an invalid QVariant.
    if (!modelo_ || fila < 0 || fila >= modelo_->filas() || modelo_->indice(keyField_) < 0)
        return {};
    return modelo_->valor(fila, keyField_);
}

void TDBLookupComboBoxBr::setKeyValue(const QVariant& valor)
{
    int encontrada = -1;
    if (modelo_ && valor.isValid() && !valor.isNull() && modelo_->indice(keyField_) >= 0) {
        for (int fila = 0; fila < modelo_->filas(); ++fila) {
            const QVariant clave = modelo_->valor(fila, keyField_);
            // The text comparison lets a number 5 match a key held as "5". The first matching row
            // wins.
            if (clave == valor || (clave.isValid() && clave.toString() == valor.toString())) {
                encontrada = fila;
                break;
            }
        }
    }
    setCurrentIndex(encontrada);
    // A key that is not in the list leaves the edit empty as well as the row unset.
    if (encontrada < 0 && lineEdit())
        lineEdit()->clear();
}

bool TDBLookupComboBoxBr::TieneDobleClick() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TDBLookupComboBoxBr::dobleClick));
}

void TDBLookupComboBoxBr::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    // The line edit's own menu would hide the combo's.
    if (lineEdit())
        lineEdit()->setContextMenuPolicy(menu ? Qt::NoContextMenu : Qt::DefaultContextMenu);
}

void TDBLookupComboBoxBr::contextMenuEvent(QContextMenuEvent* evento)
{
    // Under NoContextMenu the line edit passes the event to its parent, so a right click on the
    // text also arrives here.
    if (menu_) {
        menu_->popup(evento->globalPos());
        evento->accept();
        return;
    }
    QComboBox::contextMenuEvent(evento);
}

bool TDBLookupComboBoxBr::eventFilter(QObject* objeto, QEvent* evento)
{
    // Taking the event keeps the line edit from selecting the word under the mouse.
    if (objeto == lineEdit() && evento->type() == QEvent::MouseButtonDblClick) {
        emit dobleClick();
        return true;
    }
    return QComboBox::eventFilter(objeto, evento);
}

void TDBLookupComboBoxBr::mouseDoubleClickEvent(QMouseEvent* evento)
{
    // Covers double-clicks on the combo outside its line edit; those on the text are caught by
    // eventFilter.
    emit dobleClick();
    evento->accept();
}

}  // namespace framework
