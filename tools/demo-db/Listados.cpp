/*
 * Answers three questions about an existing demo file by reading it through a temporary
 * connection. Each public function opens a Lectura, runs one query and turns the rows into a
 * listing, a range or the simulator's XML. They depend on the layout of N_COMP: a letter, four
 * digits for the point of sale and eight for the number, as in "B000100000012". The query is
 * declared after its Lectura, so it is destroyed first and the connection can be removed.
 */
#include "Listados.h"

#include "Errores.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace demodb {

namespace {

// A read-only connection of its own, removed with the object.
class Lectura {
public:
    explicit Lectura(const QString& archivo)
        : nombre_(QStringLiteral("demodb-lectura-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Checked before addDatabase, so a wrong path is reported by name and leaves no connection
        // registered.
        if (!QFileInfo(archivo).isFile())
            throw EDemoDb(QStringLiteral("No existe la base de datos %1.").arg(archivo));
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db_.setDatabaseName(archivo);
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db_.open())
            throw EDemoDb(QStringLiteral("No se pudo abrir %1: %2").arg(archivo, db_.lastError().text()));
    }
    ~Lectura()
    {
        db_.close();
        // Qt wants no live copy of a connection when it is removed by name, so the member is
        // emptied before removeDatabase.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    Lectura(const Lectura&) = delete;
    Lectura& operator=(const Lectura&) = delete;

    QSqlQuery consultar(const QString& sql)
    {
        QSqlQuery q(db_);
        // Must precede exec. The rows are read once from first to last, so Qt need not cache them.
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw EDemoDb(QStringLiteral("No se pudo leer %1: %2").arg(db_.databaseName(), q.lastError().text()));
        return q;
    }

private:
    QString nombre_;
    QSqlDatabase db_;
};

QString fecha(const QString& iso)
{
    // Text in another format, including an empty one, gives an invalid date and becomes an empty
    // string.
    const QDateTime d = QDateTime::fromString(iso, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString estado(const QString& codigo)
{
    if (codigo == QLatin1String("A"))
        return QStringLiteral("Autorizado");
    if (codigo == QLatin1String("R"))
        return QStringLiteral("Rechazado");
    if (codigo.isEmpty() || codigo == QLatin1String("P"))
        return QStringLiteral("Pendiente");
    // An unknown code is shown as it is stored, so it remains visible in the listing.
    return codigo;
}

// The authority's voucher type of a suite type and letter; 0 when it has none.
int tipoAfip(const QString& tComp, QChar letra)
{
    const int base = tComp == QLatin1String("FAC")   ? 1
                     : tComp == QLatin1String("N/D") ? 2
                     : tComp == QLatin1String("N/C") ? 3
                                                     : 0;
    if (base == 0)
        return 0;
    // Letter A takes the base number and B adds five, so a credit note B gives 3 + 5 = 8. Other
    // letters give 0, which estadoSimulador skips.
    return letra == QLatin1Char('A') ? base : letra == QLatin1Char('B') ? base + 5 : 0;
}

}  // namespace

QString listarComprobantes(const QString& archivo)
{
    Lectura l(archivo);
    // Sorting by characters 2 to 5 first puts the point of sale ahead of the letter. The inner
    // join leaves out vouchers without a row in gva12de.
    QSqlQuery q = l.consultar(
        QStringLiteral("SELECT gva12.T_COMP, gva12.N_COMP, gva12.FECHA_EMIS, coalesce(gva12de.ESTADO_DE, ''), "
                       "coalesce(gva12.CAICAE, ''), coalesce(gva12.CAICAE_VTO, '') "
                       "FROM gva12 JOIN gva12de ON (gva12.T_COMP = gva12de.T_COMP AND gva12.N_COMP = gva12de.N_COMP) "
                       "ORDER BY substr(gva12.N_COMP, 2, 4), gva12.N_COMP, gva12.T_COMP"));
    const QString plantilla = QStringLiteral("%1  %2  %3  %4  %5  %6");
    QStringList lineas;
    lineas << QStringLiteral("Comprobantes electrónicos") << QString();
    lineas << plantilla.arg(QStringLiteral("Tipo"), QStringLiteral("Número       "), QStringLiteral("Fecha     "),
                            QStringLiteral("Estado").leftJustified(10), QStringLiteral("C.A.E.").leftJustified(14),
                            QStringLiteral("Vto. C.A.E."));
    int cantidad = 0;
    while (q.next()) {
        // The six-argument arg fills the places in one pass, so a "%" in the data does no harm.
        // The widths match the headings above, and trimmed drops the padding left at the end when
        // there is no CAE.
        lineas << plantilla
                      .arg(q.value(0).toString().leftJustified(4), q.value(1).toString().leftJustified(13),
                           fecha(q.value(2).toString()).leftJustified(10),
                           estado(q.value(3).toString()).leftJustified(10), q.value(4).toString().leftJustified(14),
                           // A voucher without a CAE keeps the null date there.
                           q.value(4).toString().isEmpty() ? QString() : fecha(q.value(5).toString()))
                      .trimmed();
        ++cantidad;
    }
    lineas << QString()
           << (cantidad == 1 ? QStringLiteral("1 comprobante.") : QStringLiteral("%1 comprobantes.").arg(cantidad));
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

RangoPendiente rangoPendiente(const QString& archivo)
{
    Lectura l(archivo);
    // Rejected vouchers count as pending here. The first five characters hold the letter and the
    // point of sale, so letters A and B form separate groups. Within a group the numbers have
    // equal length, and comparing them as text gives numeric order.
    QSqlQuery q = l.consultar(
        QStringLiteral("SELECT gva12.T_COMP, min(gva12.N_COMP), max(gva12.N_COMP) "
                       "FROM gva12 JOIN gva12de ON (gva12.T_COMP = gva12de.T_COMP AND gva12.N_COMP = gva12de.N_COMP) "
                       "WHERE gva12de.ESTADO_DE IN ('P','R','') "
                       "GROUP BY gva12.T_COMP, substr(gva12.N_COMP, 1, 5) "
                       "ORDER BY count(*) DESC, gva12.T_COMP, min(gva12.N_COMP) LIMIT 1"));
    RangoPendiente r;
    if (q.next())
        r = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return r;
}

QString estadoSimulador(const QString& archivo)
{
    Lectura l(archivo);
    QSqlQuery q = l.consultar(QStringLiteral("SELECT T_COMP, N_COMP FROM gva12 WHERE coalesce(CAICAE, '') <> ''"));
    QMap<std::pair<int, int>, qint64> ultimos;  // (point of sale, type) -> number
    while (q.next()) {
        // "A000300000125" splits into letter A, point of sale 3 and number 125. An invoice with
        // that number updates the entry (3, 1).
        const QString nComp = q.value(1).toString();
        const int tipo = tipoAfip(q.value(0).toString(), nComp.isEmpty() ? QChar() : nComp[0]);
        bool okPunto = false, okNumero = false;
        const int punto = nComp.mid(1, 4).toInt(&okPunto);
        const qint64 numero = nComp.mid(5).toLongLong(&okNumero);
        // Rows that do not fit the layout or have no authority type are left out before the map is
        // touched, so they create no entry.
        if (tipo == 0 || !okPunto || !okNumero || nComp.size() != 13)
            continue;
        // A new entry starts at 0, so the first number read replaces it. The map is sorted by key,
        // which gives the output a fixed order.
        qint64& ultimo = ultimos[{punto, tipo}];
        ultimo = std::max(ultimo, numero);
    }
    QString xml = QStringLiteral("<afipSim>");
    for (auto it = ultimos.cbegin(); it != ultimos.cend(); ++it)
        xml += QStringLiteral("<ultimo ptoVta=\"%1\" cbteTipo=\"%2\" nro=\"%3\" fecha=\"\"/>")
                   .arg(it.key().first)
                   .arg(it.key().second)
                   .arg(it.value());
    return xml + QStringLiteral("</afipSim>\n");
}

}  // namespace demodb
