/*
 * Generates a database of any size by streaming computed vouchers straight into SQLite, one at a
 * time, so memory does not grow with their number. Each voucher is derived from its index alone
 * plus a counter per book, which makes two runs with the same arguments and day produce the same
 * vouchers. Tables come first, then reference rows, vouchers and indexes, all into a temporary
 * file that takes its final name once the connection is closed.
 */
#include "BaseGrande.h"

#include "ArchivoNuevo.h"
#include "DemoDb.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>

namespace demodb {

namespace {

// The raw SQLite API: Qt's per-value conversions cost more than the inserts themselves.
class Base {
public:
    explicit Base(const QString& archivo)
    {
        if (sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            fallar(QStringLiteral("No se pudo crear %1").arg(archivo));
    }
    ~Base()
    {
        // Statements go before the connection, since sqlite3_close refuses to close while any of
        // them is still alive.
        for (sqlite3_stmt* s : std::as_const(sentencias_))
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // A copy would finalize the same statements and close the same connection twice.
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    void ejecutar(const QString& sql)
    {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fallar(QStringLiteral("No se pudo ejecutar %1").arg(sql.left(40).simplified()));
    }

    void insertar(const Fila& fila)
    {
        sqlite3_stmt* s = sentencia(fila);
        // SQLite numbers parameters from 1, while the fields start at 0.
        for (int i = 0; i < fila.campos.size(); ++i)
            enlazar(s, i + 1, fila.campos[i].second);
        if (sqlite3_step(s) != SQLITE_DONE)
            fallar(QStringLiteral("No se pudo insertar en %1").arg(fila.tabla));
        // Makes the cached statement ready for the next row. Old bindings survive a reset, but
        // every parameter is bound again before the next step.
        sqlite3_reset(s);
    }

private:
    [[noreturn]] void fallar(const QString& que)
    {
        throw EDemoDb(QStringLiteral("%1: %2").arg(que, QString::fromUtf8(sqlite3_errmsg(db_))));
    }

    // Every row of a table comes with the same columns, so the table names its statement.
    sqlite3_stmt* sentencia(const Fila& fila)
    {
        // A reference into the hash: a new table gets a null entry, and the prepare below writes
        // the statement directly into it. Nothing may be inserted into the hash while the
        // reference is in use.
        sqlite3_stmt*& s = sentencias_[fila.tabla];
        if (!s) {
            QStringList nombres;
            for (const auto& campo : fila.campos)
                nombres << campo.first;
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(fila.tabla, nombres.join(QStringLiteral(", ")),
                                         QStringList(nombres.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
                fallar(QStringLiteral("No se pudo preparar la carga de %1").arg(fila.tabla));
        }
        return s;
    }

    static void enlazarTexto(sqlite3_stmt* s, int i, const QString& texto)
    {
        const QByteArray utf8 = texto.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the buffer is gone when this
        // function returns and the statement runs later.
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

    static void enlazar(sqlite3_stmt* s, int i, const Valor& v)
    {
        // Decimals are bound as their text, so no amount passes through floating point here. A
        // value with none of these types becomes NULL.
        if (const auto* t = std::get_if<QString>(&v))
            enlazarTexto(s, i, *t);
        else if (const auto* n = std::get_if<qint64>(&v))
            sqlite3_bind_int64(s, i, *n);
        else if (const auto* d = std::get_if<Decimal>(&v))
            enlazarTexto(s, i, d->texto);
        else if (const auto* f = std::get_if<QDateTime>(&v))
            enlazarTexto(s, i, fechaSqlite(*f));
        else
            sqlite3_bind_null(s, i);
    }

    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> sentencias_;
};

}  // namespace

int pendientesBaseGrande(int comprobantes)
{
    // One in 2000, but at least one: 1000000 vouchers give 500 and 1999 give 1. Zero is handled
    // apart, because clamp needs a lower limit no greater than the upper one.
    return comprobantes <= 0 ? 0 : std::clamp(comprobantes / 2000, 1, comprobantes);
}

void crearBaseGrande(const QString& archivo, int comprobantes, bool reemplazar, const QDate& hoy)
{
    crearBaseGrande(archivo, comprobantes, pendientesBaseGrande(comprobantes), reemplazar, hoy);
}

void crearBaseGrande(const QString& archivo, int comprobantes, int pendientes, bool reemplazar, const QDate& hoy)
{
    if (comprobantes < 1)
        throw EDemoDb(QStringLiteral("La cantidad de comprobantes debe ser mayor que cero."));
    if (pendientes < 0 || pendientes > comprobantes)
        throw EDemoDb(QStringLiteral("La cantidad de pendientes debe estar entre 0 y %1.").arg(comprobantes));
    // Created before the background image is written, so a refused destination raises its
    // exception without leaving an image behind.
    ArchivoNuevo nuevo(archivo, reemplazar);
    const QString fondo = rutaImagenFondo(archivo);
    escribirImagenFondo(fondo);
    {
        // The inner block closes the connection at its end, which must happen before confirmar()
        // renames the file.
        Base base(nuevo.temporal());
        // Nothing to protect while the file is being built: it only takes its place when complete.
        base.ejecutar(
            QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;"));
        // Indexes are built once the rows are in: one sorted pass instead of a million lookups.
        QStringList indices;
        for (const QString& sentencia : sentencias(esquemaSqlite())) {
            if (sentencia.contains(QLatin1String(" INDEX ")))
                indices << sentencia;
            else
                base.ejecutar(sentencia);
        }
        // One transaction around all the rows, instead of a separate commit for each insert.
        base.ejecutar(QStringLiteral("BEGIN"));
        for (const Fila& fila : filasReferencia(fondo))
            base.insertar(fila);

        const QList<Cliente> clientes = clientesDemo();
        const int primeroPendiente = comprobantes - pendientes;
        const QString vendedores[] = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
        QHash<int, qint64> ultimos;
        const QDate inicio = hoy.addDays(-730);
        for (int i = 0; i < comprobantes; ++i) {
            Comprobante c;
            c.cliente = clientes[i % clientes.size()];
            c.letra = recibeLetraA(c.cliente.condicionIva) ? QLatin1Char('A') : QLatin1Char('B');
            // In each ten vouchers, seven are invoices, one is a debit note and two are credit
            // notes. The branch changes after every ten, so 0 to 9 belong to branch 1 and 10 to 19
            // to branch 2.
            const int clase = i % 10;
            c.tComp = clase < 7 ? QStringLiteral("FAC") : clase == 7 ? QStringLiteral("N/D") : QStringLiteral("N/C");
            c.sucursal = 1 + (i / 10) % 2;
            c.talonario = talonarioDemo(c.sucursal, claseTalonario(c.tComp), c.letra);
            // A book not seen before starts from 0 in the hash, so its first voucher is number 1.
            c.numero = ++ultimos[c.talonario];
            // Spreads the vouchers evenly in date order: with 1000000 of them, number 500000 falls
            // on day 365 and the last on day 729. The 64-bit product keeps larger counts from
            // overflowing.
            c.emision = medianoche(inicio.addDays(qint64(i) * 730 / comprobantes));
            c.vendedor = vendedores[i % 3];
            c.items = {
                {QStringLiteral("Servicio técnico"), 1 + i % 5, 10000 + (qint64(i) * 7919) % 2000000, kAlicuota21}};
            c.vencimientos = {c.emision.date().addDays(30)};
            // A sending time between 9:00:00 and 16:59:59, as 28800 seconds are eight hours.
            const QDateTime envio = c.emision.addSecs(9 * 3600 + i % 28800);
            if (i < primeroPendiente) {
                c.estado = QStringLiteral("A");
                c.lote = numeroLote(envio);
                // Adding the index keeps the codes distinct and 14 digits long.
                c.cae = QString::number(71000000000000 + i);
                c.vtoCae = c.emision.date().addDays(10);
                c.cantImp = 1;
                c.filler = QStringLiteral("  ") + c.emision.date().addDays(1).toString(QStringLiteral("yyMMdd"));
            } else {
                switch ((i - primeroPendiente) % 3) {
                case 0:
                    c.estado = QString();
                    break;
                case 1:
                    c.estado = QStringLiteral("P");
                    c.lote = numeroLote(envio);
                    break;
                default:
                    c.estado = QStringLiteral("R");
                    c.lote = numeroLote(envio);
                    c.motivo = QStringLiteral(
                        "10016: El número o fecha del comprobante no se corresponde con el próximo a autorizar.");
                }
            }
            for (const Fila& fila : filasComprobante(c, i >= primeroPendiente))
                base.insertar(fila);
        }
        // Still inside the transaction, so rows and indexes are committed together.
        for (const QString& indice : std::as_const(indices))
            base.ejecutar(indice);
        base.ejecutar(QStringLiteral("COMMIT"));
    }
    nuevo.confirmar();
}

}  // namespace demodb
