/*
 * Turns one list of demo rows into either a SQLite database or a SQL Server script, and prints the
 * vouchers of such a database that still await authorization. Both outputs start from
 * contenidoDemo and differ in how a value leaves its variant: aVariant binds it to a prepared
 * INSERT, while literalSqlServer spells it as SQL text. The path of the background picture is
 * worked out from the output file's path, because the rows store it. The tables must exist before
 * the rows go in, so the schema comes first in both outputs. Failures surface as EDemoDb
 * exceptions carrying the file, table or database error.
 */
#include "DemoDb.h"

#include "ArchivoNuevo.h"
#include "infra/Dialecto.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace demodb {

namespace {

// A QSQLITE connection of its own, removed when it goes out of scope.
class Conexion {
public:
    // The random suffix keeps connection names distinct, since Qt registers them globally and
    // adding a name again replaces the earlier connection.
    Conexion(const QString& archivo, bool soloLectura)
        : nombre_(QStringLiteral("demodb-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db_.setDatabaseName(archivo);
        // Connect options take effect only when set before open().
        if (soloLectura)
            db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db_.open())
            throw EDemoDb(QStringLiteral("No se pudo abrir %1: %2").arg(archivo, db_.lastError().text()));
    }
    ~Conexion()
    {
        db_.close();
        // The member must drop its handle before removeDatabase, which otherwise finds the
        // connection still in use. Queries built on db() must be gone by then too.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    QSqlDatabase& db() { return db_; }

private:
    QString nombre_;
    QSqlDatabase db_;
};

// A null QString would be bound as NULL; texts of the content are never NULL.
QString noNulo(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// An amount is bound as its decimal text, so no double rounds it on the way to SQLite. The final
// return yields an invalid QVariant, which binds as NULL.
QVariant aVariant(const Valor& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return noNulo(*s);
    if (const auto* n = std::get_if<qint64>(&v))
        return QVariant(qlonglong(*n));
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->texto;
    if (const auto* f = std::get_if<QDateTime>(&v))
        return fechaSqlite(*f);
    return QVariant();
}

QString literalSqlServer(const Valor& v)
{
    // The images' CP850 bytes 0x80..0x9F reach the varchar columns as the Windows-1252
    // characters of those bytes; no other text holds such codes.
    if (const auto* s = std::get_if<QString>(&v))
        return infra::Dialecto::texto(infra::DialectoSqlServer::textoAnsi(*s));
    if (const auto* n = std::get_if<qint64>(&v))
        return QString::number(*n);
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->texto;
    // In a Qt format a doubled quote prints one quote and 'T' prints a plain T, so the result
    // brings its own SQL quotes: '2024-05-03T14:30:00'. SQL Server reads this form alike under any
    // language or DATEFORMAT setting.
    if (const auto* f = std::get_if<QDateTime>(&v))
        return f->toString(QStringLiteral("''yyyy-MM-dd'T'HH:mm:ss''"));
    return QStringLiteral("NULL");
}

// Names follow the order of fila.campos, the same order in which both callers emit the values; the
// two lists match by position alone.
QString columnas(const Fila& fila)
{
    QStringList nombres;
    for (const auto& campo : fila.campos)
        nombres << campo.first;
    return nombres.join(QStringLiteral(", "));
}

void escribirTexto(const QString& archivo, const QByteArray& contenido)
{
    // QSaveFile writes to a temporary file and renames it on commit(). A short write skips the
    // commit, so a file already at that path stays as it was.
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size() || !f.commit())
        throw EDemoDb(QStringLiteral("No se pudo escribir %1: %2").arg(archivo, f.errorString()));
}

}  // namespace

// The path is absolute because it is stored in the data, where a relative one would depend on the
// reader's working directory. Outputs in the same folder share one picture.
QString rutaImagenFondo(const QString& archivo)
{
    return QFileInfo(archivo).absoluteDir().absoluteFilePath(QString::fromLatin1(kNombreImagenFondo));
}

void escribirImagenFondo(const QString& ruta)
{
    // A pale A4 page at 96 dpi with a frame and a band behind the letter box.
    QImage imagen(794, 1123, QImage::Format_RGB32);
    // A new QImage holds uninitialized pixels, so the fill has to come before any drawing.
    imagen.fill(QColor(0xFC, 0xFC, 0xF7));
    {
        // The inner block ends the painter before the image is saved.
        QPainter pintor(&imagen);
        pintor.setPen(QPen(QColor(0xC8, 0xD6, 0xE5), 3));
        pintor.drawRect(31, 31, 731, 1060);
        // The band is centred: 372 plus half of 50 is 397, half the 794-pixel width.
        pintor.fillRect(372, 40, 50, 100, QColor(0xEE, 0xF2, 0xF7));
    }
    if (!imagen.save(ruta, "PNG"))
        throw EDemoDb(QStringLiteral("No se pudo escribir la imagen de fondo %1.").arg(ruta));
}

// Either all rows are stored or, when one fails, the rollback leaves none. The connection must
// have no transaction open, as SQLite does not nest them. Each row needs at least one field,
// because an empty column list is not valid SQL.
void cargarFilas(QSqlDatabase& db, const QList<Fila>& filas)
{
    if (!db.transaction())
        throw EDemoDb(QStringLiteral("No se pudo iniciar la transacción: %1").arg(db.lastError().text()));
    QSqlQuery q(db);
    QString preparada;
    for (const Fila& fila : filas) {
        const QString texto = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(fila.tabla, columnas(fila),
                                       QStringList(fila.campos.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // The statement is prepared again only when table or columns differ from the previous row:
        // rows of tables A, A, B prepare twice, but A, B, A three times. Keeping rows of one shape
        // together makes the load faster.
        if (texto != preparada) {
            q.prepare(texto);
            preparada = texto;
        }
        for (int i = 0; i < fila.campos.size(); ++i)
            q.bindValue(i, aVariant(fila.campos[i].second));
        if (!q.exec()) {
            const QString error = q.lastError().text();
            db.rollback();
            throw EDemoDb(QStringLiteral("No se pudo insertar en %1: %2").arg(fila.tabla, error));
        }
    }
    if (!db.commit())
        throw EDemoDb(QStringLiteral("No se pudo confirmar la carga: %1").arg(db.lastError().text()));
}

void cargarDemo(QSqlDatabase& db, const QString& imagenFondo, const QDate& hoy)
{
    cargarFilas(db, contenidoDemo(imagenFondo, hoy));
}

void crearDemoSqlite(const QString& archivo, bool reemplazar, const QDate& hoy)
{
    ArchivoNuevo nuevo(archivo, reemplazar);
    const QString fondo = rutaImagenFondo(archivo);
    escribirImagenFondo(fondo);
    {
        // The block closes the connection before confirmar() puts the finished file in place. An
        // exception in here skips confirmar().
        Conexion conexion(nuevo.temporal(), false);
        crearEsquema(conexion.db());
        cargarDemo(conexion.db(), fondo, hoy);
    }
    nuevo.confirmar();
}

QString scriptSqlServer(const QString& imagenFondo, const QDate& hoy)
{
    QStringList lineas;
    lineas << QStringLiteral("-- Demo company database of the electronic-voucher administration.")
           << QStringLiteral("-- Run on an empty database, for instance: sqlcmd -S SERVER -d EMPRESA -f 65001 -i FILE")
           << QStringLiteral("SET NOCOUNT ON;") << QStringLiteral("GO") << QString();
    // Dropping CR first keeps the final CR LF join from doubling it. The GO that follows ends the
    // batch, so the tables exist when the inserts are compiled.
    lineas << esquemaSqlServer().remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    lineas << QStringLiteral("GO") << QString() << QStringLiteral("BEGIN TRANSACTION;");
    for (const Fila& fila : contenidoDemo(imagenFondo, hoy)) {
        QStringList valores;
        for (const auto& campo : fila.campos)
            valores << literalSqlServer(campo.second);
        // The three-argument arg() substitutes in a single pass, so a stored text containing "%2"
        // is left untouched.
        lineas << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                      .arg(fila.tabla, columnas(fila), valores.join(QStringLiteral(", ")));
    }
    lineas << QStringLiteral("COMMIT;") << QStringLiteral("GO") << QString();
    // Stored texts keep their own CR LF; the script's lines use the same ending.
    return lineas.join(QStringLiteral("\r\n"));
}

void escribirScriptSqlServer(const QString& archivo, const QDate& hoy)
{
    const QString fondo = rutaImagenFondo(archivo);
    // The UTF-8 byte order mark lets tools that look for it recognize the encoding of the accented
    // texts.
    const QByteArray bom("\xEF\xBB\xBF");
    escribirTexto(archivo, bom + scriptSqlServer(fondo, hoy).toUtf8());
    escribirImagenFondo(fondo);
}

QString listarPendientes(const QString& archivo)
{
    if (!QFileInfo(archivo).isFile())
        throw EDemoDb(QStringLiteral("No existe la base de datos %1.").arg(archivo));
    Conexion conexion(archivo, true);
    // Declared after the connection, the query is destroyed before it, as Conexion's destructor
    // requires.
    QSqlQuery q(conexion.db());
    q.setForwardOnly(true);
    // Code 000000 takes its name from gva38, the others from gva14; the left joins keep a voucher
    // that lacks either row. A NULL ESTADO_DE matches nothing in the IN list, so those vouchers
    // stay out. Sorting starts with characters 2 to 5 of the number, so "B0001..." comes before
    // "A0002...".
    const QString consulta =
        QStringLiteral("SELECT gva12.T_COMP, gva12.N_COMP, gva12.FECHA_EMIS, "
                       "CASE gva12.COD_CLIENT WHEN '000000' THEN gva38.RAZON_SOCI ELSE gva14.RAZON_SOCI END, "
                       "gva12.IMPORTE, gva12de.ESTADO_DE "
                       "FROM gva12 "
                       "JOIN gva12de ON (gva12.T_COMP = gva12de.T_COMP AND gva12.N_COMP = gva12de.N_COMP) "
                       "LEFT JOIN gva14 ON (gva12.COD_CLIENT = gva14.COD_CLIENT) "
                       "LEFT JOIN gva38 ON (gva12.T_COMP = gva38.T_COMP AND gva12.N_COMP = gva38.N_COMP) "
                       "WHERE gva12de.ESTADO_DE IN ('P','R','') "
                       "ORDER BY substr(gva12.N_COMP, 2, 4), gva12.N_COMP, gva12.T_COMP");
    if (!q.exec(consulta))
        throw EDemoDb(QStringLiteral("No se pudo leer %1: %2").arg(archivo, q.lastError().text()));

    // A fixed locale gives the same listing on every machine: 12100.5 prints as 12,100.50.
    const QLocale formato(QLocale::English, QLocale::UnitedStates);
    const QString plantilla = QStringLiteral("%1  %2  %3  %4  %5  %6");
    QStringList lineas;
    lineas << QStringLiteral("Comprobantes electrónicos pendientes de autorización") << QString();
    lineas << plantilla.arg(QStringLiteral("Tipo"), QStringLiteral("Número       "), QStringLiteral("Fecha     "),
                            QStringLiteral("Cliente").leftJustified(30), QStringLiteral("Total").rightJustified(14),
                            QStringLiteral("Estado"));
    int cantidad = 0;
    while (q.next()) {
        // The pattern must match the text fechaSqlite stores; a value that does not parse leaves
        // the date column empty.
        const QDateTime emision = QDateTime::fromString(q.value(2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Both 'P' and the empty state are shown as Pendiente.
        const QString estado = q.value(5).toString().startsWith(QLatin1Char('R')) ? QStringLiteral("Rechazado")
                                                                                  : QStringLiteral("Pendiente");
        // Widths repeat those of the heading: 4, 13, 10, 30 and 14. Only the name is cut, at 30
        // characters; other longer values would push the columns after them to the right.
        lineas << plantilla.arg(q.value(0).toString().leftJustified(4), q.value(1).toString().leftJustified(13),
                                emision.toString(QStringLiteral("dd/MM/yyyy")),
                                q.value(3).toString().left(30).leftJustified(30),
                                formato.toString(q.value(4).toDouble(), 'f', 2).rightJustified(14), estado);
        ++cantidad;
    }
    lineas << QString()
           << (cantidad == 1 ? QStringLiteral("1 comprobante pendiente.")
                             : QStringLiteral("%1 comprobantes pendientes.").arg(cantidad));
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace demodb
