/*
 * Turns the suite's ADO-style connection text into typed fields and turns those fields into an
 * ODBC text. analizar splits the text with pares, maps the key synonyms to members and breaks the
 * data source into host, instance and port. odbc then picks a driver from a list such as the one
 * driversOdbc reads from the unixODBC files, and quotes values by that driver's rules. enmascarar
 * works apart from the parser, directly on raw text, since it must also handle the ODBC form with
 * braced values. Malformed input raises EDatabaseError.
 */
#include "infra/CadenaConexion.h"

#include "infra/Excepciones.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace infra {

namespace {

const QString kDriverFreeTds = QStringLiteral("FreeTDS");
// In order of preference: odbc takes the first of these that is installed.
const QStringList kDriversMicrosoft = {QStringLiteral("ODBC Driver 18 for SQL Server"),
                                       QStringLiteral("ODBC Driver 17 for SQL Server")};

// Key of an ADO pair: case and inner blanks do not matter ("Initial  Catalog").
QString normalizarClave(const QString& clave) { return clave.simplified().toLower(); }

// Reads a value quoted with ' or " (the quote doubled inside), from `i` on the quote.
QString leerEntreComillas(const QString& t, int& i)
{
    // On return `i` is just past the closing quote, where pares goes on reading. For 'a''b' the
    // doubled quote yields one, so the value is a'b. Reaching the end of the text without a
    // closing quote raises.
    const QChar q = t[i++];
    QString v;
    while (i < t.size()) {
        if (t[i] == q) {
            if (i + 1 < t.size() && t[i + 1] == q) {
                v += q;
                i += 2;
                continue;
            }
            ++i;
            return v;
        }
        v += t[i++];
    }
    throw EDatabaseError(QStringLiteral("La cadena de conexión tiene un valor sin cerrar."));
}

// Splits "key=value;key=value" into pairs, in text order and with repeated keys kept, so in
// analizar the last of two equal keys wins. Keys come out normalized; unquoted values are trimmed,
// quoted ones keep their inner blanks.
QList<QPair<QString, QString>> pares(const QString& t)
{
    QList<QPair<QString, QString>> r;
    int i = 0;
    while (i < t.size()) {
        const int igual = t.indexOf(u'=', i);
        const int pyc = t.indexOf(u';', i);
        // No "=" before the next ";" means a piece without a key. A blank piece, as left by ";;"
        // or a final ";", is skipped; one with text is an error.
        if (igual < 0 || (pyc >= 0 && pyc < igual)) {
            if (!t.mid(i, (pyc < 0 ? t.size() : pyc) - i).trimmed().isEmpty())
                throw EDatabaseError(QStringLiteral("La cadena de conexión no es válida."));
            if (pyc < 0)
                break;
            i = pyc + 1;
            continue;
        }
        const QString clave = normalizarClave(t.mid(i, igual - i));
        i = igual + 1;
        while (i < t.size() && t[i].isSpace())
            ++i;
        QString valor;
        if (i < t.size() && (t[i] == u'\'' || t[i] == u'"')) {
            valor = leerEntreComillas(t, i);
            // After the closing quote only blanks may come before the ";", so 'abc'x is rejected
            // instead of being cut to abc.
            while (i < t.size() && t[i] != u';') {
                if (!t[i].isSpace())
                    throw EDatabaseError(QStringLiteral("La cadena de conexión no es válida."));
                ++i;
            }
        } else {
            // An unquoted value runs to the next ";". A further "=" stays part of it:
            // "Password=a=b" gives a=b.
            const int fin = t.indexOf(u';', i);
            valor = t.mid(i, (fin < 0 ? t.size() : fin) - i).trimmed();
            i = fin < 0 ? t.size() : fin;
        }
        // Steps over the ";". At the end of the text this leaves `i` one past the size, which ends
        // the loop just the same.
        ++i;
        if (!clave.isEmpty())
            r.append({clave, valor});
    }
    return r;
}

// Other words, "no" and "false" among them, count as false.
bool esVerdadero(const QString& v)
{
    const QString s = v.trimmed().toLower();
    return s == u"sspi" || s == u"true" || s == u"yes";
}

// ODBC value in braces. Microsoft's driver reads "}}" as one "}". FreeTDS closes the
// value at the first "}" followed by ";" (or the end) and keeps "}}" as it stands, so
// there the value goes in unchanged and one holding "};" cannot be written at all.
QString llaves(const QString& valor, bool freeTds)
{
    // For a}b this writes {a}}b}; the FreeTDS branch below writes {a}b}.
    if (!freeTds)
        return u'{' + QString(valor).replace(u'}', QStringLiteral("}}")) + u'}';
    if (valor.contains(QStringLiteral("};")))
        throw EDatabaseError(
            QStringLiteral("Un valor de la cadena de conexión contiene \"};\", que el controlador FreeTDS no admite."));
    return u'{' + valor + u'}';
}

// End (inclusive) of a braced value starting at `i`: the farther of the two drivers'
// readings, so that masking never leaves a piece of it visible.
int finLlaves(const QString& t, int i)
{
    // Microsoft's reading: "}}" is an escaped brace and a single "}" ends the value. In {a}};b} it
    // ends at the last brace, while the FreeTDS reading below stops at the second one, before the
    // ";"; the farther end is the one returned.
    int ms = i + 1;
    while (ms < t.size()) {
        if (t[ms] == u'}') {
            if (ms + 1 < t.size() && t[ms + 1] == u'}') {
                ms += 2;
                continue;
            }
            break;
        }
        ++ms;
    }
    int tds = i + 1;
    while (tds < t.size() && !(t[tds] == u'}' && (tds + 1 == t.size() || t[tds + 1] == u';')))
        ++tds;
    // In an unclosed value both scans can run past the text, so the end is held to the last
    // character.
    return qMin<int>(qMax(ms, tds), t.size() - 1);
}

// Appends the section names of an odbcinst.ini file, which are the driver names. The [ODBC]
// section holds general settings and is left out. A file that cannot be opened adds nothing.
void leerDrivers(const QString& ruta, QStringList& r)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    static const QRegularExpression seccion(QStringLiteral("^\\s*\\[([^\\]]+)\\]"));
    while (!in.atEnd()) {
        const auto m = seccion.match(in.readLine());
        if (m.hasMatch() && m.captured(1).trimmed().compare(u"ODBC", Qt::CaseInsensitive) != 0)
            r.append(m.captured(1).trimmed());
    }
}

}  // namespace

// Unknown keys are ignored. The data source is kept whole in `origen` until the provider is known,
// because its meaning depends on the engine.
CadenaConexion CadenaConexion::analizar(const QString& texto)
{
    CadenaConexion c;
    QString proveedor, origen;
    for (const auto& [clave, valor] : pares(texto)) {
        if (clave == u"provider")
            proveedor = valor;
        else if (clave == u"data source" || clave == u"server" || clave == u"address" || clave == u"addr" ||
                 clave == u"network address")
            origen = valor;
        else if (clave == u"initial catalog" || clave == u"database")
            c.baseDatos_ = valor;
        else if (clave == u"user id" || clave == u"uid" || clave == u"user")
            c.usuario_ = valor;
        else if (clave == u"password" || clave == u"pwd")
            c.clave_ = valor;
        else if (clave == u"integrated security" || clave == u"trusted_connection")
            c.seguridadIntegrada_ = esVerdadero(valor);
    }
    const QString p = proveedor.trimmed().toLower();
    if (p.isEmpty())
        throw EDatabaseError(QStringLiteral("La cadena de conexión no indica el proveedor (Provider)."));
    // For SQLite the data source is a file path, so it must not go through the splitting at ","
    // and "\" below.
    if (p == u"sqlite") {
        c.motor_ = Motor::SQLite;
        c.archivo_ = origen;
        if (c.archivo_.isEmpty())
            throw EDatabaseError(QStringLiteral("La cadena de conexión SQLite no indica el archivo (Data Source)."));
        return c;
    }
    // Prefixes are compared so that a versioned name such as "SQLOLEDB.1" is accepted.
    if (!p.startsWith(u"sqloledb") && !p.startsWith(u"sqlncli") && !p.startsWith(u"msoledbsql"))
        throw EDatabaseError(QStringLiteral("Proveedor de base de datos no admitido: '%1'.").arg(proveedor));
    c.motor_ = Motor::SqlServer;
    QString servidor = origen;
    // The port is cut off first, since it comes after the instance: "host\inst,1433" gives port
    // 1433, then instance inst, then server host.
    const int coma = servidor.indexOf(u',');
    if (coma >= 0) {
        c.puerto_ = servidor.mid(coma + 1).trimmed();
        servidor = servidor.left(coma);
    }
    const int barra = servidor.indexOf(u'\\');
    if (barra >= 0) {
        c.instancia_ = servidor.mid(barra + 1).trimmed();
        servidor = servidor.left(barra);
    }
    c.servidor_ = servidor.trimmed();
    // "(local)" and "." are the Windows client's names for this machine.
    if (c.servidor_ == u"." || c.servidor_.compare(u"(local)", Qt::CaseInsensitive) == 0)
        c.servidor_ = QStringLiteral("localhost");
    if (c.servidor_.isEmpty())
        throw EDatabaseError(QStringLiteral("La cadena de conexión no indica el servidor (Data Source)."));
    // odbc writes the port without braces, so only digits may pass. A comma with nothing after it
    // is rejected too.
    static const QRegularExpression soloDigitos(QStringLiteral("^[0-9]{1,5}$"));
    if (coma >= 0 && !soloDigitos.match(c.puerto_).hasMatch())
        throw EDatabaseError(QStringLiteral("El puerto del servidor no es válido: '%1'.").arg(c.puerto_));
    return c;
}

QString CadenaConexion::odbc(const QStringList& drivers) const
{
    QString driver;
    // The outer order is that of kDriversMicrosoft, so version 18 wins over 17 wherever they stand
    // in `drivers`.
    for (const QString& d : kDriversMicrosoft)
        if (driver.isEmpty() && drivers.contains(d, Qt::CaseInsensitive))
            driver = d;
    const bool freeTds = driver.isEmpty();
    if (freeTds) {
        if (!drivers.contains(kDriverFreeTds, Qt::CaseInsensitive))
            throw EDatabaseError(QStringLiteral("No hay un controlador ODBC para SQL Server instalado (ODBC Driver 18 "
                                                "o 17 for SQL Server, o FreeTDS)."));
        driver = kDriverFreeTds;
        if (seguridadIntegrada_)
            throw EDatabaseError(QStringLiteral(
                "La seguridad integrada de Windows (Integrated Security=SSPI) necesita el controlador ODBC de "
                "Microsoft; con FreeTDS la cadena de conexión debe indicar usuario y contraseña (User ID y "
                "Password)."));
    }
    QString servidor = servidor_;
    if (!instancia_.isEmpty())
        servidor += u'\\' + instancia_;
    // Microsoft's driver takes the port inside SERVER, after a comma; for FreeTDS it goes in a
    // PORT keyword of its own. So host and 1433 give SERVER={host,1433} or
    // SERVER={host};PORT=1433.
    if (!freeTds && !puerto_.isEmpty())
        servidor += u',' + puerto_;
    QString r = QStringLiteral("DRIVER={%1};SERVER=%2").arg(driver, llaves(servidor, freeTds));
    if (freeTds && !puerto_.isEmpty())
        r += QStringLiteral(";PORT=") + puerto_;
    if (!baseDatos_.isEmpty())
        r += QStringLiteral(";DATABASE=") + llaves(baseDatos_, freeTds);
    if (seguridadIntegrada_)
        r += QStringLiteral(";Trusted_Connection=yes");
    else
        r += QStringLiteral(";UID=") + llaves(usuario_, freeTds) + QStringLiteral(";PWD=") + llaves(clave_, freeTds);
    if (freeTds)
        r += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    return r;
}

// The system file comes first, then the user's. A driver listed in both appears twice, which does
// not matter to odbc because it only asks whether a name is present.
QStringList CadenaConexion::driversOdbc()
{
    QStringList r;
    const QString dir = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    leerDrivers(QDir(dir).filePath(qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"))), r);
    leerDrivers(QDir::home().filePath(QStringLiteral(".odbcinst.ini")), r);
    return r;
}

QString CadenaConexion::enmascarar(const QString& texto)
{
    // The key must open the text or follow a ";", so a key that merely ends in "pwd" does not
    // match. Blanks after the "=" belong to the match, which leaves capturedEnd on the value's
    // first character.
    static const QRegularExpression clave(QStringLiteral("(^|;)\\s*(password|pwd)\\s*=\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString t = texto;
    int desde = 0;
    // The match is repeated on the changed text, since each replacement moves what follows it.
    // "UID=u;PWD=abc;DATABASE=d" becomes "UID=u;PWD=****;DATABASE=d".
    for (auto m = clave.match(t, desde); m.hasMatch(); m = clave.match(t, desde)) {
        const int ini = m.capturedEnd();
        int fin;  // exclusive
        if (ini < t.size() && t[ini] == u'{') {
            fin = finLlaves(t, ini) + 1;
        } else if (ini < t.size() && (t[ini] == u'\'' || t[ini] == u'"')) {
            int i = ini;
            try {
                leerEntreComillas(t, i);
            } catch (const EDatabaseError&) {
                // An unclosed quote gives no end to the value, so the rest of the text is masked.
                i = t.size();
            }
            fin = i;
        } else {
            fin = t.indexOf(u';', ini);
            if (fin < 0)
                fin = t.size();
        }
        t.replace(ini, fin - ini, QStringLiteral("****"));
        // Goes on after the four asterisks, at the ";" that the next key needs in order to match.
        desde = ini + 4;
    }
    return t;
}

}  // namespace infra
