#include "platform/CifradoCadenas.h"

namespace platform {

void CrearArchivoClave(const QString&) {}
QString Proteger(const QString&, const QString&) { return {}; }
QByteArray DecodificarHex(const QString&) { return {}; }
QString Descifrar(const QByteArray&, const QString&) { return {}; }
QString ArchivoClaveInstalacion() { return {}; }
QString DescifrarProtegido(const QString&) { return {}; }

}  // namespace platform
