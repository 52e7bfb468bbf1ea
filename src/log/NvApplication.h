#pragma once

#include <QString>

namespace logfile {

// Operating-system routines the suite's programs share.
class TNvApplication {
public:
    // The maker's common data directory of `subcarpeta` (the "Norvel" folder itself when
    // empty), created with its missing levels; ends in "/", empty when it cannot be created.
    static QString DirectorioComun(const QString& subcarpeta);
    // Same, on the base the settings store names as the machine's common application data.
    static QString DirectorioDatosComunes(const QString& subcarpeta);
    // The account as domain\user, in upper case.
    static QString UsuarioWindows();
    static int VersionWindows();

    static QString RutaEjecutable();    // full path of the running program
    static QString NombreEjecutable();  // its file name
    static QString NombrePrograma();    // its file name without extension
};

// `ruta` with its file's extension replaced by `extension` (which carries its dot).
QString CambiarExtension(const QString& ruta, const QString& extension);

}  // namespace logfile
