/*
 * Writes the SQL fragments that differ between SQL Server and SQLite, and sorts the columns and
 * values read back into one set of kinds. Dialecto::crear picks the class for an engine, and the
 * rest goes through its virtual methods. On SQLite, preparar has to run on a connection before a
 * statement built with fechaYymmdd, which calls a function registered there. campos gives each
 * column a TipoCampo, from the driver's types on SQL Server and from the declared types on SQLite,
 * and leerValor converts a value by that kind. The dialects have no fields; the SQLite leerValor
 * keeps a per-thread store of parsed dates.
 */
#include "infra/Dialecto.h"

#include "infra/Excepciones.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace infra {

namespace {

// ODBC SQL types that QODBC leaves in QSqlField::typeID().
constexpr int kSqlNumeric = 2;
constexpr int kSqlDecimal = 3;
constexpr int kSqlLongVarchar = -1;
constexpr int kSqlWLongVarchar = -10;

// Windows-1252 0x80..0x9F; drivers hand the five undefined codes over as U+0081, U+008D,
// U+008F, U+0090 and U+009D.
constexpr char16_t kAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString sqlServerFechaHora(const QDateTime& dt, bool siempreHora)
{
    const QTime h = dt.time();
    QString r = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    // With siempreHora false, midnight is dropped: 15/01/2024 00:00 gives '15/01/2024'; with it
    // true, '15/01/2024 00:00:00'. Milliseconds are written when they are not zero.
    if (siempreHora || h != QTime(0, 0))
        r += h.toString(h.msec() ? QStringLiteral(" HH:mm:ss.zzz") : QStringLiteral(" HH:mm:ss"));
    return Dialecto::texto(r);
}

QString isoFechaHora(const QDateTime& dt)
{
    const QTime h = dt.time();
    return Dialecto::texto(
        dt.toString(h.msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// T-SQL LEN: characters without the trailing blanks; NULL stays NULL.
void sqliteLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is asked for before its size: the first call may convert the value to UTF-8, and
    // the size must be that of the converted text.
    const auto* s = sqlite3_value_text(argv[0]);
    int n = sqlite3_value_bytes(argv[0]);
    while (n > 0 && s[n - 1] == ' ')
        --n;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped. "año" with two
    // trailing blanks is 6 bytes, 4 once trimmed, and counts 3.
    sqlite3_int64 caracteres = 0;
    for (int i = 0; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++caracteres;
    sqlite3_result_int64(ctx, caracteres);
}

// "yymmdd" cast to datetime as SQL Server does it (years below 50 are 20xx); a blank
// or unreadable text gives 1 January 1900, SQL Server's date for a blank.
void sqliteFechaYymmdd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]))
            .trimmed();
    // Stays as the result unless six digits form a real date: "991231" gives 1999-12-31, while
    // "240230" keeps 1 January 1900.
    QDate d(1900, 1, 1);
    bool ok = s.size() == 6;
    // isDigit also accepts digits of other scripts, so the code limit keeps this to ASCII 0 to 9.
    for (const QChar c : s)
        ok = ok && c.isDigit() && c.unicode() < 128;
    if (ok) {
        const int yy = s.left(2).toInt();
        const QDate leida(yy < 50 ? 2000 + yy : 1900 + yy, s.mid(2, 2).toInt(), s.mid(4, 2).toInt());
        if (leida.isValid())
            d = leida;
    }
    const QByteArray r = d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because r is destroyed on return.
    sqlite3_result_text(ctx, r.constData(), r.size(), SQLITE_TRANSIENT);
}

// Matches by substring, so sizes and prefixes do not matter: "VARCHAR(20)" is caught by CHAR and
// "DECIMAL(10,2)" by DEC. The first match wins, which makes the order of the tests part of the
// result.
TipoCampo tipoDeclarado(const QString& declarado)
{
    const QString t = declarado.trimmed().toUpper();
    if (t.contains(u"BIT") || t.contains(u"BOOL"))
        return TipoCampo::Logico;
    if (t.contains(u"INT"))
        return TipoCampo::Entero;
    // Has to come before DATE and TIME, since "DATETIME" contains both and "TIMESTAMP" contains
    // TIME.
    if (t.contains(u"DATETIME") || t.contains(u"TIMESTAMP"))
        return TipoCampo::FechaHora;
    if (t.contains(u"DATE"))
        return TipoCampo::Fecha;
    if (t.contains(u"TIME"))
        return TipoCampo::Hora;
    if (t.contains(u"CHAR"))
        return TipoCampo::Texto;
    if (t.contains(u"TEXT") || t.contains(u"CLOB") || t.contains(u"MEMO"))
        return TipoCampo::Memo;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB") || t.contains(u"DEC") ||
        t.contains(u"NUMERIC") || t.contains(u"MONEY"))
        return TipoCampo::Decimal;
    if (t.contains(u"BLOB") || t.contains(u"BINARY") || t.contains(u"IMAGE"))
        return TipoCampo::Binario;
    // An undeclared type, such as that of a computed column, arrives empty and ends here too.
    return TipoCampo::Texto;
}

}  // namespace

std::unique_ptr<Dialecto> Dialecto::crear(Motor motor)
{
    if (motor == Motor::SqlServer)
        return std::make_unique<DialectoSqlServer>();
    return std::make_unique<DialectoSQLite>();
}

QString Dialecto::texto(const QString& valor)
{
    return u'\'' + QString(valor).replace(u'\'', QStringLiteral("''")) + u'\'';
}

void Dialecto::preparar(QSqlDatabase&) const {}

// A typed null becomes a plain empty QVariant, and a logical column becomes a real bool even when
// the driver gives it as a number. Other kinds pass through unchanged.
QVariant Dialecto::leerValor(const QVariant& valor, TipoCampo tipo) const
{
    if (valor.isNull())
        return QVariant();
    if (tipo == TipoCampo::Logico)
        return valor.toBool();
    return valor;
}

// --- SQL Server

QString DialectoSqlServer::fecha(const QDate& d) const { return texto(d.toString(QStringLiteral("dd/MM/yyyy"))); }

QString DialectoSqlServer::fechaHora(const QDateTime& dt) const { return sqlServerFechaHora(dt, false); }

QString DialectoSqlServer::fechaHoraBusqueda(const QDateTime& dt) const { return sqlServerFechaHora(dt, true); }

// The bytes 0A FF give 0x0aff, without quotes; no bytes give a bare 0x, which T-SQL reads as an
// empty binary.
QString DialectoSqlServer::binario(const QByteArray& datos) const
{
    return QStringLiteral("0x") + QString::fromLatin1(datos.toHex());
}

// The expression is pasted as it stands, so it must already be SQL: a column name, or a literal
// that went through texto().
QString DialectoSqlServer::fechaYymmdd(const QString& expresion) const
{
    return QStringLiteral("Cast (") + expresion + QStringLiteral(" as datetime)");
}

// Undoes the driver's code page conversion one character at a time. Codes below 0x80 are the same
// in both and are skipped.
QString DialectoSqlServer::textoOem(const QString& leido) const
{
    QString r = leido;
    for (QChar& c : r) {
        if (c.unicode() < 0x80)
            continue;
        // The position in the table gives the byte: U+201A is at index 2 and becomes U+0082. A
        // character not found stays as it is, which is right for U+00A0 to U+00FF, where the code
        // already equals the byte.
        const auto* hallado = std::find(std::begin(kAnsi80), std::end(kAnsi80), c.unicode());
        if (hallado != std::end(kAnsi80))
            c = QChar(char16_t(0x80 + (hallado - std::begin(kAnsi80))));
    }
    return r;
}

QString DialectoSqlServer::textoAnsi(const QString& bytes)
{
    QString r = bytes;
    // The range test also keeps the index within the 32 entries. U+0082 becomes U+201A, the
    // reverse of textoOem.
    for (QChar& c : r)
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            c = QChar(kAnsi80[c.unicode() - 0x80]);
    return r;
}

QString DialectoSqlServer::siNulo(const QString& a, const QString& b) const
{
    return QStringLiteral("isnull (") + a + u',' + b + u')';
}

// Works from the record alone; the connection and the table name are not used.
QList<CampoTabla> DialectoSqlServer::campos(const QSqlDatabase&, const QString&, const QSqlRecord& registro) const
{
    QList<CampoTabla> r;
    for (int i = 0; i < registro.count(); ++i) {
        const QSqlField f = registro.field(i);
        // Starts as Otro, which is what a driver type missing from the switch keeps.
        CampoTabla c{f.name(), TipoCampo::Otro, f.isAutoValue()};
        switch (f.metaType().id()) {
        case QMetaType::QString:
            // A decimal can arrive as a string to keep its digits, so the ODBC type is tested
            // before the length. Otherwise a long type, a length over 8000 or one that is not
            // positive means a memo.
            if (f.typeID() == kSqlDecimal || f.typeID() == kSqlNumeric)
                c.tipo = TipoCampo::Decimal;
            else if (f.typeID() == kSqlLongVarchar || f.typeID() == kSqlWLongVarchar || f.length() > 8000 ||
                     f.length() <= 0)
                c.tipo = TipoCampo::Memo;
            else
                c.tipo = TipoCampo::Texto;
            break;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Char:
        case QMetaType::UChar:
            c.tipo = TipoCampo::Entero;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            c.tipo = TipoCampo::Decimal;
            break;
        case QMetaType::Bool:
            c.tipo = TipoCampo::Logico;
            break;
        case QMetaType::QDate:
            c.tipo = TipoCampo::Fecha;
            break;
        case QMetaType::QTime:
            c.tipo = TipoCampo::Hora;
            break;
        case QMetaType::QDateTime:
            c.tipo = TipoCampo::FechaHora;
            break;
        case QMetaType::QByteArray:
            c.tipo = TipoCampo::Binario;
            break;
        default:
            break;
        }
        r.append(c);
    }
    return r;
}

// --- SQLite

QString DialectoSQLite::fecha(const QDate& d) const { return texto(d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))); }

QString DialectoSQLite::fechaHora(const QDateTime& dt) const { return isoFechaHora(dt); }

QString DialectoSQLite::fechaHoraBusqueda(const QDateTime& dt) const { return isoFechaHora(dt); }

// The bytes 0A FF give X'0aff', SQLite's blob literal.
QString DialectoSQLite::binario(const QByteArray& datos) const
{
    return QStringLiteral("X'") + QString::fromLatin1(datos.toHex()) + u'\'';
}

// fecha_yymmdd exists just on connections that went through preparar; on another one the statement
// fails.
QString DialectoSQLite::fechaYymmdd(const QString& expresion) const
{
    return QStringLiteral("fecha_yymmdd(") + expresion + u')';
}

QString DialectoSQLite::siNulo(const QString& a, const QString& b) const
{
    return QStringLiteral("ifnull(") + a + u',' + b + u')';
}

// SQLite functions belong to one connection, so each newly opened one needs this call.
void DialectoSQLite::preparar(QSqlDatabase& db) const
{
    // The handle comes as a QVariant, and its type name is checked before the cast below, which
    // would otherwise read some other value as a pointer.
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || std::strcmp(h.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("La conexión SQLite no ofrece su manejador."));
    sqlite3* s = *static_cast<sqlite3* const*>(h.constData());
    // SQLITE_DETERMINISTIC promises the same result for the same argument, which lets SQLite save
    // repeated calls.
    constexpr int kOpciones = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function_v2(s, "len", 1, kOpciones, nullptr, sqliteLen, nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function_v2(s, "fecha_yymmdd", 1, kOpciones, nullptr, sqliteFechaYymmdd, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(s)));
}

QList<CampoTabla> DialectoSQLite::campos(const QSqlDatabase& db, const QString& tabla, const QSqlRecord& registro) const
{
    // Declared types decide the kind: SQLite keeps dates as text.
    struct Columna {
        QString tipo;
        // Position in the primary key counted from 1, or 0 for a column outside it.
        int pk = 0;
    };
    QHash<QString, Columna> columnas;
    int clavesPrimarias = 0;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(") + texto(tabla) + u')')) {
        while (q.next()) {
            // In a table_info row, 1 is the name, 2 the declared type and 5 the key position.
            // Names are stored in lower case because SQLite ignores case in them.
            columnas.insert(q.value(1).toString().toLower(), {q.value(2).toString(), q.value(5).toInt()});
            if (q.value(5).toInt() > 0)
                ++clavesPrimarias;
        }
    }
    QList<CampoTabla> r;
    for (int i = 0; i < registro.count(); ++i) {
        const QString nombre = registro.fieldName(i);
        // A column the table does not declare gets the default Columna: no type and no key.
        const Columna c = columnas.value(nombre.toLower());
        // Only a lone INTEGER PRIMARY KEY is the row number that SQLite assigns itself.
        const bool rowid =
            c.pk > 0 && clavesPrimarias == 1 && c.tipo.trimmed().compare(u"INTEGER", Qt::CaseInsensitive) == 0;
        r.append({nombre, tipoDeclarado(c.tipo), rowid});
    }
    return r;
}

QVariant DialectoSQLite::leerValor(const QVariant& valor, TipoCampo tipo) const
{
    if (valor.isNull())
        return QVariant();
    // Just the date and time kinds need parsing from text here.
    if (tipo != TipoCampo::Fecha && tipo != TipoCampo::FechaHora && tipo != TipoCampo::Hora)
        return Dialecto::leerValor(valor, tipo);
    const QString s = valor.toString().trimmed();
    // A blank date is treated as a null, not as an unreadable value.
    if (s.isEmpty())
        return QVariant();
    if (tipo == TipoCampo::Hora)
        return QTime::fromString(s, Qt::ISODateWithMs);
    // A local time costs a look at the time zone each; a list of many rows repeats few dates.
    thread_local QHash<QString, QDateTime> leidas;
    // Unreadable texts are stored too, as invalid dates, so they are not parsed again.
    auto hallada = leidas.constFind(s);
    if (hallada == leidas.cend()) {
        // "2024-01-15 10:30:00" becomes the ISO form with a T. If that cannot be read, the text is
        // tried as a date alone, at midnight.
        QDateTime dt = QDateTime::fromString(QString(s).replace(u' ', u'T'), Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
        // Keeps the store bounded. It is emptied before the insert, so the new iterator stays
        // valid.
        if (leidas.size() >= 4096)
            leidas.clear();
        hallada = leidas.insert(s, dt);
    }
    const QDateTime dt = *hallada;
    // An unreadable date goes back as stored, so the caller still gets its text.
    if (!dt.isValid())
        return valor;
    return tipo == TipoCampo::Fecha ? QVariant(dt.date()) : QVariant(dt);
}

}  // namespace infra
