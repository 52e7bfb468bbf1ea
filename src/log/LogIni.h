#pragma once

#include "log/IniText.h"

#include <QString>

namespace logfile {

// The comment block that explains "Log.Ini"; read as INI text it is the one section
// "LogFileHelp".
QString BloqueAyuda();
// The default "[GLOBAL]" settings for `programa` (the executable's name without extension).
QString BloqueConfiguracion(const QString& programa);

// Creates "Log.Ini" at `ruta` when missing, brings an older one to the current layout
// and returns the settings this run applies. Errors leave the file as it is.
IniText PrepararLogIni(const QString& ruta, const QString& programa);

}  // namespace logfile
