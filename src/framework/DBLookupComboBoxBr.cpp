#include "framework/DBLookupComboBoxBr.h"

namespace framework {

TDBLookupComboBoxBr::TDBLookupComboBoxBr(QWidget* parent) : QComboBox(parent) {}
void TDBLookupComboBoxBr::setListSource(store::ModeloDatos* modelo, const QString& keyField, const QString& listField)
{
    modelo_ = modelo;
    keyField_ = keyField;
    listField_ = listField;
}
void TDBLookupComboBoxBr::setListFieldIndex(int indice) { listFieldIndex_ = indice; }
void TDBLookupComboBoxBr::setDropDownWidth(int) {}
QVariant TDBLookupComboBoxBr::KeyValue() const { return {}; }
void TDBLookupComboBoxBr::setKeyValue(const QVariant&) {}

}  // namespace framework
