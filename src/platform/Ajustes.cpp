/*
 * Gives each setting a reader that fixes its root, branch and value name, then fetches it from the
 * shared SettingsStore on every call, with nothing cached here.
 */
#include "platform/Ajustes.h"

#include "platform/SettingsStore.h"

namespace platform::ajustes {

namespace {

QString leer(Raiz raiz, const QString& clave, const char* nombre)
{
    return SettingsStore::Instancia().readString(raiz, clave, QLatin1String(nombre));
}

}  // namespace

QString Identificacion() { return leer(Raiz::Maquina, kRamaInstalacion, "Identificacion"); }
QString Pais() { return leer(Raiz::Maquina, kRamaInstalacion, "Pais"); }
QString ArchivoInstalacion() { return leer(Raiz::Maquina, kRamaInstalacion, "ArchivoInstalacion"); }
QString ArchivoClave() { return leer(Raiz::Maquina, kRamaInstalacion, "ArchivoClave"); }

// Only an exact capital "S" turns it on; "s", "1" or an empty value leave it off.
bool DebugQuil() { return leer(Raiz::Maquina, kRamaLlaves, "DebugQuil") == u"S"; }
QString ProgramaTeclado() { return leer(Raiz::Usuario, kRamaLlaves, "ProgramaTeclado").trimmed(); }
QString ModoPantallaTactil() { return leer(Raiz::Usuario, kRamaLlaves, "TouchScreenMode"); }

// Goes to the store directly because leer takes a literal name, while this one is chosen by the
// caller.
QString SwitchTraza(const QString& nombre)
{
    return SettingsStore::Instancia().readString(Raiz::Maquina, kRamaLlaves, nombre);
}

QString PuertoCapturado(const QString& puerto)
{
    // Four characters drop the colon of a device name: "LPT1:" looks under "Network\LPT1".
    const QString clave = QStringLiteral("Network\\") + puerto.left(4);
    auto& store = SettingsStore::Instancia();
    return store.valueExists(Raiz::Usuario, clave, QStringLiteral("RemotePath"))
               ? store.readString(Raiz::Usuario, clave, QStringLiteral("RemotePath"))
               : QString();
}

}  // namespace platform::ajustes
