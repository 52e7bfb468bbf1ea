#pragma once

#include <QString>
#include <QStringList>

namespace config {

// The suite's registry reads, on the machine hive of the settings store.
class TNvRegistry {
public:
    // The value as text; a missing key or value gives an empty text. With a default, an
    // empty text gives the default, which is also written when the value does not exist
    // (infra::EWriteError when the hive cannot be written).
    static QString LeerTexto(const QString& clave, const QString& nombre, const QString& defecto = {});
    static QStringList SubClaves(const QString& clave);
    static bool ExisteClave(const QString& clave);
};

}  // namespace config
