#pragma once

#include "log/LogType.h"

#include <QString>

namespace logfile {

// Settings both writers share.
struct TPropertyWriter {
    explicit TPropertyWriter(int level) : Level(level) {}
    int Level;                     // sum of the level bits of the types let through
    bool OSCurrentUser = false;    // adds the Windows user
    bool ShowProcessName = false;  // adds the program's file name
};

struct TPropertyTextWriter : TPropertyWriter {
    explicit TPropertyTextWriter(const QString& nombreEjecutable);
    QString Path;  // directory, with its trailing "/"
    QString FileName;
    int MaxSize = 1024;                  // kilobytes; 0 or less never sets the file aside
    QString Tabs = QStringLiteral(" ");  // one indentation step
    int Depth = -1;                      // indentation depth of the run
};

struct TPropertyViewWriter : TPropertyWriter {
    explicit TPropertyViewWriter(const QString& nombrePrograma) : TPropertyWriter(0), Source(nombrePrograma) {}
    QString Source;
};

class TWriterLog {
public:
    virtual ~TWriterLog() = default;
    // Writes one message; false when nothing was written.
    virtual bool Escribir(TLogType tipo, const QString& texto) = 0;
    virtual TPropertyWriter& Propiedades() = 0;
    bool Admite(TLogType tipo) { return NivelAdmite(Propiedades().Level, tipo); }
};

// Appends lines to the text file, setting it aside as ".bak" when it grows too big.
class TTextWriter : public TWriterLog {
public:
    explicit TTextWriter(const QString& nombreEjecutable);
    bool Escribir(TLogType tipo, const QString& texto) override;
    TPropertyTextWriter& Propiedades() override { return propiedades_; }

private:
    void ApartarSiExcede(const QString& ruta) const;

    QString nombreEjecutable_;
    TPropertyTextWriter propiedades_;
};

// Sends entries to the system's event log under the source it was created with,
// registering that source on creation.
class TViewWriter : public TWriterLog {
public:
    TViewWriter(const QString& nombrePrograma, const QString& rutaEjecutable);
    bool Escribir(TLogType tipo, const QString& texto) override;
    TPropertyViewWriter& Propiedades() override { return propiedades_; }

private:
    QString origen_;
    TPropertyViewWriter propiedades_;
};

}  // namespace logfile
