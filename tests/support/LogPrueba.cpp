/*
 * Directs the program's log to a folder of the test and reads it back in three shapes: raw, by
 * line and by entry. The constructor writes Log.Ini and then resets the logger, so it belongs
 * before the code whose log is wanted; the destructor resets the logger again. The readers open
 * the file anew on each call and give nothing when it cannot be opened.
 */
#include "support/LogPrueba.h"

#include "log/LogFile.h"
#include "log/NvApplication.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace emisiontest {

LogPrueba::LogPrueba(const testsupport::EntornoAislado& entorno)
    : directorio_(entorno.raiz() + QStringLiteral("/logs/"))
{
    QDir().mkpath(directorio_);
    QFile ini(logfile::TNvApplication::DirectorioComun(QString()) + QStringLiteral("Log.Ini"));
    // A constructor cannot use gtest's fatal assertions, so the failure is recorded and the test
    // goes on.
    if (!ini.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "Log.Ini cannot be written: " << ini.fileName().toStdString();
    else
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
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

namespace {

const QRegularExpression& Fecha()
{
    // Multiline mode lets ^ match after each line break and not just at the start of the text.
    static const QRegularExpression fecha(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3} \\| "),
                                          QRegularExpression::MultilineOption);
    return fecha;
}

}  // namespace

QStringList LogPrueba::entradas() const
{
    const QString texto = completo();
    QStringList r;
    QRegularExpressionMatchIterator it = Fecha().globalMatch(texto);
    QRegularExpressionMatch actual;
    while (it.hasNext()) {
        const QRegularExpressionMatch siguiente = it.next();
        // An entry runs from the end of its stamp to the start of the next, less the two
        // characters of its CRLF. With stamps at 0 to 26 and from 33, that is 5 characters from
        // 26.
        if (actual.hasMatch())
            r << texto.mid(actual.capturedEnd(), siguiente.capturedStart() - actual.capturedEnd() - 2);
        actual = siguiente;
    }
    if (actual.hasMatch())
        r << texto.mid(actual.capturedEnd(), texto.size() - actual.capturedEnd() - 2);
    return r;
}

QStringList LogPrueba::lineas() const
{
    QStringList r;
    for (const QString& l : completo().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        r << QString(l).remove(Fecha());
    return r;
}

}  // namespace emisiontest
