#pragma once

#include <QString>

namespace platform {

// The suite's fixed settings, one accessor each, read from the settings store where the suite
// keeps them: no other place names them.
namespace ajustes {

// The machine's installation data (kRamaInstalacion).
QString Identificacion();
QString Pais();
QString ArchivoInstalacion();  // the local access server's installation file
QString ArchivoClave();        // the key of the protected connection strings

// The suite's own values (kRamaLlaves).
bool DebugQuil();                            // machine: the data version is not checked
QString ProgramaTeclado();                   // user: the on-screen keyboard program; empty for the default
QString ModoPantallaTactil();                // user: "TouchScreenMode", as written
QString SwitchTraza(const QString& nombre);  // machine: one of the traces' switches

// The network path an "LPTn" port is captured to (user "Network\LPTn", "RemotePath"); empty
// when it is not captured.
QString PuertoCapturado(const QString& puerto);

}  // namespace ajustes
}  // namespace platform
