/*
 * Owns one named Qt SQL connection, to SQLite or to SQL Server over ODBC, and turns driver errors
 * into the suite's exceptions. abrir parses the text, picks the dialect, opens the database and
 * runs the session's start-up statements; the other calls get their handle through baseDatos,
 * which raises when the connection is closed. A list still being read in parts leaves a callback
 * in lectura_, and terminarLectura runs it before another statement, a new transaction or the
 * closing. Prepared statements are cached by their text until cerrar. Messages pass through
 * limpiar, so passwords are masked before they reach an exception.
 */
#include "infra/Conexion.h"

#include "infra/Excepciones.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <utility>

namespace infra {

namespace {

const QString kFuenteSqlServer = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
// These values do not fit in a 32-bit int without turning negative, hence qint64.
constexpr qint64 kErrorSentencia = 0x80040E14;
constexpr qint64 kErrorIntegridad = 0x80040E2F;
constexpr qint64 kErrorConversion = 0x80040E07;
constexpr qint64 kErrorGeneral = 0x80004005;

constexpr int kSegundosEsperaPorDefecto = 10;
// Shared by all connections. abrir hands it to the database, so a change reaches the connections
// opened after it.
int segundosEspera = kSegundosEsperaPorDefecto;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqlServerLockTimeout = 1222;

// Qt keeps connections in a global registry by name, and adding a name twice replaces the first.
// The atomic counter keeps names distinct across threads too.
QString nuevoNombre()
{
    static QAtomicInteger<quint64> contador;
    return QStringLiteral("fear-db-%1").arg(++contador);
}

}  // namespace

// The SQLite dialect is a starting value, so motor and lanzar have a dialect to ask before the
// first abrir.
Conexion::Conexion() : nombre_(nuevoNombre()), dialecto_(Dialecto::crear(Motor::SQLite)) {}

Conexion::~Conexion()
{
    // Nobody reads a list in parts any more.
    lectura_ = nullptr;
    cerrar();
    QSqlDatabase::removeDatabase(nombre_);
}

// The native number decides first and the SQLSTATE only when the number is not listed: 2627 gives
// the integrity code whatever the state, and 0 with "23000" gives it through class "23". What
// matches nothing counts as a statement error.
qint64 Conexion::codigoOleDb(const QString& sqlState, int nativo)
{
    switch (nativo) {
    case 515:
    case 547:
    case 2601:
    case 2627:
        return kErrorIntegridad;
    case 220:
    case 232:
    case 241:
    case 242:
    case 245:
    case 295:
    case 296:
    case 517:
    case 8114:
    case 8115:
        return kErrorConversion;
    case 1205:
    case 4060:
    case 18456:
        return kErrorGeneral;
    default:
        break;
    }
    if (nativo >= 20002 && nativo <= 20020)  // FreeTDS: server unreachable, connection lost
        return kErrorGeneral;
    const QString clase = sqlState.left(2);
    if (clase == u"23")
        return kErrorIntegridad;
    if (clase == u"22")
        return kErrorConversion;
    if (clase == u"08" || clase == u"28" || sqlState == u"40001")
        return kErrorGeneral;
    return kErrorSentencia;
}

QString Conexion::limpiar(QString mensaje) const
{
    // This finds a password that follows its key; the replacement below finds it standing alone in
    // the message.
    mensaje = CadenaConexion::enmascarar(mensaje);
    // A password too short to search for safely is never echoed by the drivers anyway.
    if (clave_.size() >= 4)
        mensaje.replace(clave_, QStringLiteral("****"));
    return mensaje;
}

void Conexion::lanzar(const QString& mensaje, qint64 codigo, int nativo) const
{
    if (dialecto_->motor() == Motor::SqlServer)
        throw EOleException(limpiar(mensaje), codigo, kFuenteSqlServer, nativo);
    throw EDatabaseError(limpiar(mensaje));
}

int Conexion::SegundosEspera() { return segundosEspera; }

// Zero or a negative number restores the default of 10 seconds.
void Conexion::setSegundosEspera(int segundos) { segundosEspera = segundos > 0 ? segundos : kSegundosEsperaPorDefecto; }

void Conexion::lanzar(const QSqlError& error) const
{
    bool esNumero = false;
    const int motivo = error.nativeErrorCode().toInt(&esNumero);
    // SQLite's extended codes keep the primary one in the low byte: 261 & 0xff is 5, busy. SQL
    // Server's number is compared whole. A lock gets its own exception, before the general
    // mapping, so callers can tell a wait that ran out from a failed statement.
    const bool bloqueada = esNumero && (dialecto_->motor() == Motor::SqlServer
                                            ? motivo == kSqlServerLockTimeout
                                            : (motivo & 0xff) == kSqliteBusy || (motivo & 0xff) == kSqliteLocked);
    if (bloqueada)
        throw EBaseBloqueada(segundosEspera);
    QString texto = error.databaseText().trimmed();
    if (texto.isEmpty())
        texto = error.driverText().trimmed();
    const QString nativo = error.nativeErrorCode();
    bool numerico = false;
    const int numero = nativo.toInt(&numerico);
    // A native code that is not a number is taken as the SQLSTATE, and the number then goes on as
    // 0.
    const QString sqlState = numerico ? QString() : nativo;
    const qint64 codigo =
        error.type() == QSqlError::ConnectionError ? kErrorGeneral : codigoOleDb(sqlState, numerico ? numero : 0);
    lanzar(texto, codigo, numerico ? numero : 0);
}

void Conexion::abrir(const QString& cadenaConexion)
{
    // The old connection goes first, so a malformed text leaves this object closed.
    cerrar();
    const CadenaConexion c = CadenaConexion::analizar(cadenaConexion);
    cadena_ = cadenaConexion;
    // Kept before anything is opened, because limpiar needs it to mask the driver's own messages.
    clave_ = c.clave();
    dialecto_ = Dialecto::crear(c.motor());
    QSqlDatabase db;
    if (c.motor() == Motor::SQLite) {
        // Opening a missing file would create an empty database instead of failing.
        if (!QFileInfo(c.archivo()).isFile())
            throw EDatabaseError(QStringLiteral("No existe la base de datos '%1'.").arg(c.archivo()));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db.setDatabaseName(c.archivo());
        // Must be set before open. Qt takes milliseconds, so 10 seconds become 10000.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(segundosEspera * 1000));
    } else {
        const QString odbc = c.odbc(CadenaConexion::driversOdbc());
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nombre_);
        db.setDatabaseName(odbc);
    }
    if (!db.isValid())
        lanzar(QStringLiteral("No se encuentra el controlador Qt de la base de datos."), kErrorGeneral, 0);
    if (!db.open()) {
        // The error is copied and the handle dropped before removeDatabase, which expects no live
        // copies of the connection. It is raised again as a ConnectionError so that it maps to the
        // general code whatever the native number.
        const QSqlError e = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
        lanzar(QSqlError(e.driverText(), e.databaseText(), QSqlError::ConnectionError, e.nativeErrorCode()));
    }
    try {
        // These steps need the database already open, as ejecutar goes through baseDatos. If one
        // fails, the connection is closed and the error goes on to the caller.
        dialecto_->preparar(db);
        for (const QString& s : dialecto_->sentenciasInicio())
            ejecutar(s);
        // The counterpart of SQLite's busy time-out, also in milliseconds.
        if (dialecto_->motor() == Motor::SqlServer)
            ejecutar(QStringLiteral("SET LOCK_TIMEOUT %1").arg(segundosEspera * 1000));
    } catch (...) {
        cerrar();
        throw;
    }
}

void Conexion::cerrar()
{
    // A list read in parts takes its last rows before its query goes.
    terminarLectura();
    // A statement outliving its connection would keep the driver's handle.
    preparadas_.clear();
    if (QSqlDatabase::contains(nombre_)) {
        {
            // The handle lives in its own block so that it is gone before removeDatabase. The
            // false keeps Qt from opening a closed connection just to look it up.
            QSqlDatabase db = QSqlDatabase::database(nombre_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre_);
    }
    enTransaccion_ = false;
}

bool Conexion::abierta() const
{
    return QSqlDatabase::contains(nombre_) && QSqlDatabase::database(nombre_, false).isOpen();
}

Motor Conexion::motor() const { return dialecto_->motor(); }

void Conexion::terminarLectura()
{
    // The callback is taken out of lectura_ before it runs, so a statement issued from inside it
    // finds nothing pending and does not call it again.
    if (const std::function<void()> terminar = std::exchange(lectura_, nullptr))
        terminar();
}

QSqlDatabase Conexion::baseDatos() const
{
    if (!abierta())
        throw EDatabaseError(QStringLiteral("La conexión con la base de datos no está abierta."));
    return QSqlDatabase::database(nombre_, false);
}

int Conexion::ejecutar(const QString& sql)
{
    terminarLectura();
    QSqlQuery q(baseDatos());
    if (!q.exec(sql))
        lanzar(q.lastError());
    return q.numRowsAffected();
}

QSqlQuery Conexion::consultar(const QString& sql, bool altaPrecision)
{
    terminarLectura();
    QSqlQuery q(baseDatos());
    // Rows can only be walked forward, once, which spares Qt from caching them.
    q.setForwardOnly(true);
    if (altaPrecision)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        lanzar(q.lastError());
    return q;
}

QList<QVariantList> Conexion::consultarPreparada(const QString& sql, const QVariantList& valores)
{
    terminarLectura();
    // The lookup creates an empty entry for a new text. If prepare fails the entry is erased, so
    // the next call prepares again; the error is copied beforehand and `q` is not used after the
    // erase.
    std::unique_ptr<QSqlQuery>& q = preparadas_[sql];
    if (!q) {
        auto nueva = std::make_unique<QSqlQuery>(baseDatos());
        nueva->setForwardOnly(true);
        nueva->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!nueva->prepare(sql)) {
            const QSqlError error = nueva->lastError();
            preparadas_.erase(sql);
            lanzar(error);
        }
        q = std::move(nueva);
    }
    // Values are bound by position, so they must follow the order of the placeholders in `sql`.
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores[i]);
    if (!q->exec())
        lanzar(q->lastError());
    QList<QVariantList> filas;
    const int columnas = q->record().count();
    while (q->next()) {
        QVariantList fila;
        for (int i = 0; i < columnas; ++i)
            fila << q->value(i);
        filas << fila;
    }
    // SQLite keeps the read lock of a statement that is not reset.
    q->finish();
    return filas;
}

void Conexion::iniciarTransaccion()
{
    terminarLectura();
    QSqlDatabase db = baseDatos();
    // Transactions do not nest: a second start raises and leaves the first one running.
    if (enTransaccion_)
        lanzar(QSqlError(QString(), QStringLiteral("Ya hay una transacción en curso.")));
    if (dialecto_->motor() == Motor::SQLite) {
        // A deferred transaction that reads first cannot wait for another writer when it
        // comes to write: SQLite refuses it at once. This one takes the write lock up front,
        // waiting the busy time-out for it.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            lanzar(q.lastError());
    } else if (!db.transaction()) {
        lanzar(db.lastError());
    }
    enTransaccion_ = true;
}

void Conexion::confirmarTransaccion()
{
    QSqlDatabase db = baseDatos();
    // A failed commit leaves enTransaccion_ set, so the transaction still counts as open and can
    // be rolled back.
    if (!db.commit())
        lanzar(db.lastError());
    enTransaccion_ = false;
}

void Conexion::deshacerTransaccion()
{
    QSqlDatabase db = baseDatos();
    // Cleared before the rollback, so even a failed one does not block the next
    // iniciarTransaccion.
    enTransaccion_ = false;
    if (!db.rollback())
        lanzar(db.lastError());
}

}  // namespace infra
