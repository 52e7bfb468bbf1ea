#pragma once

#include <QString>

namespace logfile {

// Message types of the log. The value is what callers pass; the label is what the
// text file shows; a writer lets a type through when its level holds the type's bit.
enum TLogType {
    ltForced = 0,
    ltFail = 1,
    ltError = 2,
    ltStart = 3,
    ltDown = 4,
    ltAudit = 5,
    ltMsg = 6,
    ltTCPIP = 7,
    ltTech = 8,
    ltTime = 9,
    ltTermLogIn = 10,
    ltAppIn = 11,
    ltUserLogin = 12,
    ltCoLogin = 13,
    ltCoLogOff = 14,
    ltUserLogOff = 15,
    ltAppOff = 16,
    ltTermLogOff = 17,
    ltEventViewer = 18,
};

inline constexpr int kCantidadTiposLog = ltEventViewer + 1;

QString NombreTipo(TLogType tipo);  // "ltForced"...
QString Etiqueta(TLogType tipo);    // "FORZADO"...
int BitNivel(TLogType tipo);        // 0 for a type that always passes

inline bool NivelAdmite(int nivel, TLogType tipo)
{
    const int bit = BitNivel(tipo);
    return (nivel & bit) == bit;
}

}  // namespace logfile
