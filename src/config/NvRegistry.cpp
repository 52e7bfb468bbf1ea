/*
 * Reads texts and subkeys from the machine hive through the shared settings store, keeping no
 * state of its own; a read with a default may also write to the hive.
 */
#include "config/NvRegistry.h"

#include "infra/Excepciones.h"
#include "platform/SettingsStore.h"

namespace config {

using platform::Raiz;
using platform::SettingsStore;

QString TNvRegistry::LeerTexto(const QString& clave, const QString& nombre, const QString& defecto)
{
    SettingsStore& store = SettingsStore::Instancia();
    const QString texto = store.readString(Raiz::Maquina, clave, nombre);
    if (!texto.isEmpty() || defecto.isEmpty())
        return texto;
    // A value that exists but is empty is left alone, though the caller still gets the default.
    // Only a missing one is written, after making sure of its key.
    if (!store.valueExists(Raiz::Maquina, clave, nombre) &&
        !(store.createKey(Raiz::Maquina, clave) && store.writeString(Raiz::Maquina, clave, nombre, defecto)))
        throw infra::EWriteError(QStringLiteral("No se pudo escribir el valor ") + nombre + QStringLiteral(" en ") +
                                 clave);
    return defecto;
}

QStringList TNvRegistry::SubClaves(const QString& clave)
{
    return SettingsStore::Instancia().subKeys(Raiz::Maquina, clave);
}

bool TNvRegistry::ExisteClave(const QString& clave)
{
    return SettingsStore::Instancia().keyExists(Raiz::Maquina, clave);
}

}  // namespace config
