/*
 * Points the log at a directory inside an isolated environment and reads back what was logged. The
 * constructor creates the directory and writes the ini that names it, so the environment must
 * exist first; the log is reset at both ends of the object's life.
 */
#include "LogPrueba.h"

#include "log/LogFile.h"
#include "log/NvApplication.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace emisiontest {

LogPrueba::LogPrueba(const testsupport::EntornoAislado& entorno)
    : directorio_(entorno.raiz() + QStringLiteral("/logs/"))
{
    QDir().mkpath(directorio_);
    QFile ini(logfile::TNvApplication::DirectorioComun(QString()) + QStringLiteral("Log.Ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[GLOBAL]\r\nDebug_Activo=1\r\nArchivo_Texto_Nivel=63\r\n"
                                 "Archivo_Texto_Directorio=%1\r\nArchivo_Texto_Identacion=\r\n"
                                 "Archivo_Texto_Tamaño_Maximo=0\r\nVisor_Sucesos_Nivel=0\r\n")
                      .arg(directorio_)
                      .toUtf8());
    logfile::TLogFile::ReiniciarParaPruebas();
}

LogPrueba::~LogPrueba() { logfile::TLogFile::ReiniciarParaPruebas(); }

QString LogPrueba::completo() const
{
    QFile f(directorio_ + logfile::TNvApplication::NombrePrograma() + QStringLiteral(".log"));
    // A log that cannot be opened reads as empty text, the same as one with nothing in it.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList LogPrueba::lineas() const
{
    // Strips the time stamp so tests can compare fixed text: "2024/03/05 10:20:30:123 | hola"
    // becomes "hola".
    static const QRegularExpression fecha(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3} \\| "));
    QStringList r;
    for (const QString& l : completo().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        r << QString(l).remove(fecha);
    return r;
}

}  // namespace emisiontest
