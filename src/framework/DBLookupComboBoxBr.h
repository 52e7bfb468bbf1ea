#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

namespace store {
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

    void setListSource(store::ModeloDatos* modelo, const QString& keyField, const QString& listField);
    store::ModeloDatos* ListSource() const { return modelo_; }
    const QString& KeyField() const { return keyField_; }
    const QString& ListField() const { return listField_; }
    int ListFieldIndex() const { return listFieldIndex_; }
    void setListFieldIndex(int indice);
    void setDropDownWidth(int ancho);

    QVariant KeyValue() const;
    void setKeyValue(const QVariant& valor);

signals:
    void dobleClick();

private:
    store::ModeloDatos* modelo_ = nullptr;
    QString keyField_, listField_;
    int listFieldIndex_ = 0;
};

}  // namespace framework
