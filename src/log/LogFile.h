#pragma once

#include "log/LogType.h"
#include "log/WriterLog.h"

#include <QString>

#include <exception>
#include <memory>

namespace logfile {

class IniText;

// The program's trace: a text file and the system's event log, configured by "Log.Ini"
// in the maker's common data directory. The settings are read at the first write and
// kept for the whole run. Nothing that goes wrong while writing reaches the caller.
class TLogFile {
public:
    explicit TLogFile(const QString& rutaEjecutable);

    // The log of the program at `rutaEjecutable`; none inside the COM surrogate.
    static std::unique_ptr<TLogFile> Crear(const QString& rutaEjecutable);
    // Drops the program's log so that the next Log() builds and configures a new one.
    static void ReiniciarParaPruebas();

    bool Escribir(TLogType tipo, const QString& texto);
    // Writes `texto` + "(Excepción: " + class name + " - " + message + ")".
    bool EscribirExcepcion(TLogType tipo, const QString& texto, const std::exception& e);

    const QString& NombrePrograma() const { return nombrePrograma_; }
    bool Activo() const { return activo_; }
    TTextWriter& TextWriter() { return textWriter_; }
    TViewWriter& ViewWriter() { return viewWriter_; }

private:
    void LeerConfiguracion();
    void Aplicar(const IniText& ini, const QString& seccion, bool esGlobal);

    bool necesitaConfiguracion_ = true;
    QString rutaEjecutable_;
    QString nombreEjecutable_;
    QString nombrePrograma_;
    TViewWriter viewWriter_;
    TTextWriter textWriter_;
    bool activo_ = true;
    QString idProceso_;
};

// The program's log, created on first use; null when the program is "dllhost.exe".
TLogFile* Log();

// Write through Log(); false when there is no log.
bool Escribir(TLogType tipo, const QString& texto);
bool EscribirExcepcion(TLogType tipo, const QString& texto, const std::exception& e);

}  // namespace logfile
