#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QVariant>

class QMenu;
class QTableView;

namespace infra {
class ModeloDatos;
}

namespace framework {

// The suite's lookup combo box: a drop-down list of a table's rows showing the fields of
// ListField (";"-separated), keyed by KeyField. The text typed in searches the displayed
// field (ListFieldIndex). KeyValue is null (an invalid QVariant) when nothing is chosen.
class TDBLookupComboBoxBr : public QComboBox {
    Q_OBJECT

public:
    explicit TDBLookupComboBoxBr(QWidget* parent = nullptr);

    void setListSource(infra::ModeloDatos* modelo, const QString& keyField, const QString& listField);
    infra::ModeloDatos* ListSource() const { return modelo_; }
    const QString& KeyField() const { return keyField_; }
    const QString& ListField() const { return listField_; }
    int ListFieldIndex() const { return listFieldIndex_; }
    // Makes the given name of ListField the one shown and searched; out of range shows the first.
    void setListFieldIndex(int indice);
    int DropDownWidth() const { return anchoLista_; }
    void setDropDownWidth(int ancho);

    QVariant KeyValue() const;
    void setKeyValue(const QVariant& valor);

    // The popup menu of the control (the search orders live there); not owned.
    QMenu* PopupMenu() const { return menu_; }
    void setPopupMenu(QMenu* menu);

    QTableView* Lista() const { return tabla_; }
    // True when something handles the double-click.
    bool TieneDobleClick() const;

    void showPopup() override;

signals:
    void dobleClick();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    QStringList camposLista() const;
    void mostrarColumnas();

    infra::ModeloDatos* modelo_ = nullptr;
    QTableView* tabla_ = nullptr;
    QMenu* menu_ = nullptr;
    QString keyField_, listField_;
    int listFieldIndex_ = 0;
    int anchoLista_ = 0;
    QVariant claveAntesDeRecargar_;
    QMetaObject::Connection antesDeRecargar_, alRecargar_;
};

}  // namespace framework
