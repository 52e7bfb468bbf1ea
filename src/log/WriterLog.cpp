/*
 * Formats log messages and delivers them to the text file or to the event sink. Neither Escribir
 * looks at the level, so the caller must ask Admite first. Both turn an exception into false,
 * which keeps a logging failure away from the program. The text writer also carries the
 * indentation depth from one message to the next, so ltStart and ltDown must come in pairs.
 */
#include "log/WriterLog.h"

#include "log/NvApplication.h"
#include "platform/EventSink.h"
#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace logfile {

namespace {

constexpr int kIntentos = 4;
constexpr int kPausaMs = 100;

// Another program may hold the file for a moment.
bool anexar(const QString& ruta, const QByteArray& datos)
{
    // Each attempt opens the file afresh, and the pause is skipped after the last one, so four
    // failures cost 300 ms of waiting. The flush makes a failed write of buffered data show up
    // here.
    for (int intento = 1; intento <= kIntentos; ++intento) {
        QFile file(ruta);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(datos) == datos.size() && file.flush())
            return true;
        if (intento < kIntentos)
            QThread::msleep(kPausaMs);
    }
    return false;
}

}  // namespace

TPropertyTextWriter::TPropertyTextWriter(const QString& nombreEjecutable)
    : TPropertyWriter(1), FileName(CambiarExtension(nombreEjecutable, QStringLiteral(".log")))
{}

TTextWriter::TTextWriter(const QString& nombreEjecutable)
    : nombreEjecutable_(nombreEjecutable), propiedades_(nombreEjecutable)
{}

// With MaxSize 1024 the file is set aside once it exceeds 1048576 bytes; exactly that size still
// stays. The product is computed in 64 bits because 2097152 KB would already overflow an int.
void TTextWriter::ApartarSiExcede(const QString& ruta) const
{
    const QFileInfo info(ruta);
    if (propiedades_.MaxSize <= 0 || !info.isFile() || info.size() <= qint64(propiedades_.MaxSize) * 1024)
        return;
    const QString bak = CambiarExtension(ruta, QStringLiteral(".bak"));
    // QFile::rename does not overwrite, so the previous backup must go first; one older file is
    // kept.
    QFile::remove(bak);
    QFile::rename(ruta, bak);
}

bool TTextWriter::Escribir(TLogType tipo, const QString& texto)
{
    try {
        TPropertyTextWriter& p = propiedades_;
        const QString ruta = p.Path + p.FileName;
        if (!p.Path.isEmpty())
            ApartarSiExcede(ruta);
        // Blank messages leave before the depth is touched, so they cannot shift later lines.
        if (texto.trimmed().isEmpty())
            return false;

        // Depth rises before the indentation is taken and falls after it, so an opening line and
        // its closing line align. From -1, the first ltStart gives 0 and no indentation; one
        // nested inside gives 1 and a single step.
        if (tipo == ltStart)
            ++p.Depth;
        const QString sangria = p.Depth >= 1 ? p.Tabs.repeated(p.Depth) : QString();
        if (tipo == ltDown)
            --p.Depth;

        const QString separador = QStringLiteral(" | ");
        QString linea = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss:zzz")) + separador;
        if (p.ShowProcessName)
            linea += nombreEjecutable_ + separador;
        if (p.OSCurrentUser)
            linea += TNvApplication::UsuarioWindows() + separador;
        linea += Etiqueta(tipo) + separador + sangria + texto + QStringLiteral("\r\n");

        // Tested after the depth has been updated, so indentation stays right even when lines
        // cannot be written, and before anexar, which would wait through its retries for a missing
        // folder.
        if (p.Path.isEmpty() || !QFileInfo(p.Path).isDir())
            return false;
        return anexar(ruta, linea.toUtf8());
    } catch (...) {
        return false;
    }
}

TViewWriter::TViewWriter(const QString& nombrePrograma, const QString& rutaEjecutable)
    : origen_(nombrePrograma), propiedades_(nombrePrograma)
{
    // The event viewer takes each entry's text from the source's message file.
    try {
        const QString clave = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\") + origen_;
        platform::SettingsStore& store = platform::SettingsStore::Instancia();
        store.writeString(platform::Raiz::Maquina, clave, QStringLiteral("EventMessageFile"), rutaEjecutable);
        store.writeString(platform::Raiz::Maquina, clave, QStringLiteral("CategoryCount"), QStringLiteral("2"));
        store.writeString(platform::Raiz::Maquina, clave, QStringLiteral("TypesSupported"), QStringLiteral("7"));
    } catch (...) {
    }
}

bool TViewWriter::Escribir(TLogType tipo, const QString& texto)
{
    try {
        if (texto.trimmed().isEmpty())
            return false;
        QString entrada = Etiqueta(tipo) + QStringLiteral(" | ") + texto;
        if (propiedades_.OSCurrentUser)
            entrada += QStringLiteral(" | ") + TNvApplication::UsuarioWindows();
        // Failures and exceptions are sent as errors; every other type goes as information.
        const bool error = tipo == ltFail || tipo == ltError;
        platform::EventSink::Instancia().enviar(
            origen_, error ? platform::TipoEvento::Error : platform::TipoEvento::Informacion, entrada);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace logfile
