/*
 * Answers the name, label and level bit of a message type from one table indexed by the enum's
 * value, so the rows must keep the order of TLogType.
 */
#include "log/LogType.h"

namespace logfile {

namespace {

struct Tipo {
    const char* nombre;
    const char* etiqueta;
    int bit;
};

// The opening and closing types of a pair share a bit, so a level admits both or neither:
// ltCoLogin and ltCoLogOff are both 1024.
constexpr Tipo kTipos[kCantidadTiposLog] = {
    {"ltForced", "FORZADO", 0},      {"ltFail", "#FALLA", 1},        {"ltError", "#EXCEP", 1},
    {"ltStart", "INICIO", 2},        {"ltDown", "SALIDA", 2},        {"ltAudit", "T_AUDI", 4},
    {"ltMsg", "T_MNSJ", 8},          {"ltTCPIP", "TCP/IP", 16},      {"ltTech", "TECH", 32},
    {"ltTime", "TIME", 64},          {"ltTermLogIn", "E_TERM", 128}, {"ltAppIn", "E_APLC", 256},
    {"ltUserLogin", "E_USUA", 512},  {"ltCoLogin", "E_EMPR", 1024},  {"ltCoLogOff", "S_EMPR", 1024},
    {"ltUserLogOff", "S_USUA", 512}, {"ltAppOff", "S_APLC", 256},    {"ltTermLogOff", "S_TERM", 128},
    {"ltEventViewer", "", 2048},
};

// A value outside the table is taken as ltForced, whose bit 0 passes every level.
const Tipo& tipoDe(TLogType tipo) { return kTipos[tipo >= 0 && tipo < kCantidadTiposLog ? tipo : ltForced]; }

}  // namespace

QString NombreTipo(TLogType tipo) { return QString::fromLatin1(tipoDe(tipo).nombre); }
QString Etiqueta(TLogType tipo) { return QString::fromLatin1(tipoDe(tipo).etiqueta); }
int BitNivel(TLogType tipo) { return tipoDe(tipo).bit; }

}  // namespace logfile
