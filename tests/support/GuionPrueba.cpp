/*
 * Writes the answers a test wants from the authorization library into a script file and parses the
 * calls recorded in a journal file. The constructor creates both empty and publishes their paths
 * in the environment, so it has to run before the program under test makes its calls. The methods
 * named after exports all end in Respuesta, which appends one line; Llamadas reads the journal
 * afresh each time. The destructor puts the environment back but leaves the files.
 */
#include "support/GuionPrueba.h"

#include <QDir>
#include <QFile>

namespace authorization::prueba {

namespace {

const char* const kGuion = "NV_AUTH_PRUEBA_GUION";
const char* const kDiario = "NV_AUTH_PRUEBA_DIARIO";
const QString kTimeout = QStringLiteral("No hubo respuesta del servicio de autorización en el tiempo de espera.");

// Keeps a value free of raw tabs and line breaks, which separate fields and lines. The backslash
// is doubled too, so a path such as C:\tmp is written C:\\tmp and does not come back with a tab in
// it.
QString Escapar(const QString& texto)
{
    QString r;
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case u'\\':
            r += QStringLiteral("\\\\");
            break;
        case u'\t':
            r += QStringLiteral("\\t");
            break;
        case u'\n':
            r += QStringLiteral("\\n");
            break;
        case u'\r':
            r += QStringLiteral("\\r");
            break;
        default:
            r += c;
        }
    }
    return r;
}

QString Desescapar(const QString& texto)
{
    QString r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (texto[i] != QLatin1Char('\\') || i + 1 == texto.size()) {
            r += texto[i];
            continue;
        }
        const QChar c = texto[++i];
        // Any other escaped character stands for itself, which is also how a doubled backslash
        // becomes a single one.
        r += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
    }
    return r;
}

void Truncar(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("No se puede escribir %s", qPrintable(ruta));
}

// The flag is needed because qgetenv returns an empty array both for an unset variable and for one
// set to nothing; the value alone could not tell which state to restore.
void Restaurar(const char* variable, bool habia, const QByteArray& valor)
{
    if (habia)
        qputenv(variable, valor);
    else
        qunsetenv(variable);
}

}  // namespace

// The old values are taken in the initialiser list, before the body overwrites them. The folder
// has to exist before Vaciar, since opening a file does not create its directory and Truncar
// aborts the run when it cannot open one.
TGuionPrueba::TGuionPrueba(const QString& carpeta)
    : guion_(QDir(carpeta).filePath(QStringLiteral("guion.txt"))),
      diario_(QDir(carpeta).filePath(QStringLiteral("diario.txt"))), guionAnterior_(qgetenv(kGuion)),
      diarioAnterior_(qgetenv(kDiario)), habiaGuion_(qEnvironmentVariableIsSet(kGuion)),
      habiaDiario_(qEnvironmentVariableIsSet(kDiario))
{
    QDir().mkpath(carpeta);
    Vaciar();
    qputenv(kGuion, QFile::encodeName(guion_));
    qputenv(kDiario, QFile::encodeName(diario_));
}

TGuionPrueba::~TGuionPrueba()
{
    Restaurar(kGuion, habiaGuion_, guionAnterior_);
    Restaurar(kDiario, habiaDiario_, diarioAnterior_);
}

QString TGuionPrueba::DirectorioBiblioteca() { return QStringLiteral(NV_AUTH_PRUEBA_DIR); }

// Both go together because the journal's line count picks the next answer: with two old calls of
// an export left in it, a new script would start at that export's third answer.
void TGuionPrueba::Vaciar()
{
    Truncar(guion_);
    Truncar(diario_);
}

// FERecuperaLastCMPRequest(true, 41) arrives here and adds the fields "FERecuperaLastCMPRequest",
// "1", "ultimo=41" and "error=", joined by tabs. Only values are escaped, so export names and keys
// must hold no tab or line feed, and keys no "=". Calls can be chained, and their order is the
// order of the answers.
TGuionPrueba& TGuionPrueba::Respuesta(const QString& exportacion, bool resultado,
                                      const QList<QPair<QString, QString>>& valores)
{
    QString linea = exportacion + QLatin1Char('\t') + QLatin1Char(resultado ? '1' : '0');
    for (const auto& [clave, valor] : valores)
        linea += QLatin1Char('\t') + clave + QLatin1Char('=') + Escapar(valor);
    // Opened and closed on each call, so the line is in the file by the time the method returns.
    QFile f(guion_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write((linea + QLatin1Char('\n')).toUtf8()) < 0)
        qFatal("No se puede escribir %s", qPrintable(guion_));
    return *this;
}

TGuionPrueba& TGuionPrueba::InicializarWSAAGateway(bool resultado, const QString& error)
{
    return Respuesta(QStringLiteral("InicializarWSAAGateway"), resultado, {{QStringLiteral("error"), error}});
}

TGuionPrueba& TGuionPrueba::FEAutRequest(const TRespuestaLote& r)
{
    QList<QPair<QString, QString>> valores{{QStringLiteral("eco"), r.resultado},
                                           {QStringLiteral("cae"), r.cae},
                                           {QStringLiteral("vto"), r.fechaVto},
                                           {QStringLiteral("motivo"), r.motivo},
                                           {QStringLiteral("motivoNoCredito"), r.motivoNoCredito},
                                           {QStringLiteral("motivoLote"), r.motivoLote},
                                           {QStringLiteral("fechaCae"), r.fechaCae}};
    // The key is left out when the optional is unset, which lets the lot take its default from
    // "eco"; an optional holding an empty string is still written and overrides it.
    if (r.resultadoLote)
        valores.append({QStringLiteral("resultadoLote"), *r.resultadoLote});
    if (r.sinComprobantes)
        valores.append({QStringLiteral("sinComprobantes"), QStringLiteral("1")});
    return Respuesta(QStringLiteral("FEAutRequest"), true, valores);
}

TGuionPrueba& TGuionPrueba::FEAutRequestXml(const QString& xml)
{
    // The XML may span several lines: Respuesta escapes its breaks, so it still takes one line of
    // the script.
    return Respuesta(QStringLiteral("FEAutRequest"), true, {{QStringLiteral("xml"), xml}});
}

TGuionPrueba& TGuionPrueba::FEAutRequestFalla(const QString& error)
{
    return Respuesta(QStringLiteral("FEAutRequest"), false, {{QStringLiteral("error"), error}});
}

TGuionPrueba& TGuionPrueba::FEAutRequestSinRespuesta() { return FEAutRequestFalla(kTimeout); }

TGuionPrueba& TGuionPrueba::FEDummy(bool resultado, const QString& app, const QString& db, const QString& auth,
                                    const QString& error)
{
    return Respuesta(QStringLiteral("FEDummy"), resultado,
                     {{QStringLiteral("app"), app},
                      {QStringLiteral("db"), db},
                      {QStringLiteral("auth"), auth},
                      {QStringLiteral("error"), error}});
}

TGuionPrueba& TGuionPrueba::FERecuperaLastCMPRequest(bool resultado, qint64 ultimo, const QString& error)
{
    return Respuesta(QStringLiteral("FERecuperaLastCMPRequest"), resultado,
                     {{QStringLiteral("ultimo"), QString::number(ultimo)}, {QStringLiteral("error"), error}});
}

TGuionPrueba& TGuionPrueba::GetAuthentication(bool resultado, const QString& generacion, const QString& vencimiento,
                                              const QString& error)
{
    return Respuesta(QStringLiteral("GetAuthentication"), resultado,
                     {{QStringLiteral("generacion"), generacion},
                      {QStringLiteral("vencimiento"), vencimiento},
                      {QStringLiteral("error"), error}});
}

TGuionPrueba& TGuionPrueba::GetXmlConfigFile(bool resultado, const QString& certificado, const QString& clave,
                                             const QString& origen)
{
    return Respuesta(QStringLiteral("GetXmlConfigFile"), resultado,
                     {{QStringLiteral("certificado"), certificado},
                      {QStringLiteral("clave"), clave},
                      {QStringLiteral("origen"), origen}});
}

TGuionPrueba& TGuionPrueba::SetXMLConfigFile(bool resultado)
{
    return Respuesta(QStringLiteral("SetXMLConfigFile"), resultado);
}

// An empty `exportacion` selects the calls of every export. A journal that cannot be opened gives
// an empty list, the same as no calls.
QList<TGuionPrueba::TLlamada> TGuionPrueba::Llamadas(const QString& exportacion) const
{
    QList<TLlamada> llamadas;
    QFile f(diario_);
    if (!f.open(QIODevice::ReadOnly))
        return llamadas;
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& linea : lineas) {
        // Splitting comes before unescaping, so a tab inside a value, still written as \t here,
        // cannot cut the field in two.
        const QStringList partes = linea.split(QLatin1Char('\t'));
        if (!exportacion.isEmpty() && partes[0] != exportacion)
            continue;
        TLlamada llamada{partes[0], {}};
        for (qsizetype i = 1; i < partes.size(); ++i) {
            // The first "=" ends the key; later ones, such as those of XML attributes, stay in the
            // value.
            const qsizetype igual = partes[i].indexOf(QLatin1Char('='));
            llamada.datos.insert(partes[i].left(igual), Desescapar(partes[i].mid(igual + 1)));
        }
        llamadas.append(llamada);
    }
    return llamadas;
}

}  // namespace authorization::prueba
