/*
 * Builds throwaway installations for the start-up tests: a demo company database in SQLite plus
 * the installation files that point to it. The constructor prepares both, and the other methods
 * then change or query them through short-lived connections. A second station can be made over the
 * same database, with its own folder. The free functions add a simulated AFIP service behind an
 * installation, and the environment for running a program without windows. Failures are thrown as
 * runtime_error, so a broken setup stops the test at once.
 */
#include "InstalacionPrueba.h"

#include "DemoDb.h"
#include "log/IniText.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <stdexcept>

namespace startuptest {

namespace {

// Runs `trabajo` on a connection of its own to `archivo`.
template <class F>
void conBase(const QString& archivo, F trabajo)
{
    // A unique name keeps this connection apart from others, since Qt replaces a connection when
    // its name is added again.
    const QString nombre = QUuid::createUuid().toString();
    {
        // The inner block destroys the handle before removeDatabase runs, because Qt requires that
        // nothing still uses a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        trabajo(db);
    }
    QSqlDatabase::removeDatabase(nombre);
}

}  // namespace

// The empty second argument asks for a database of its own.
InstalacionPrueba::InstalacionPrueba(instalacion::OpcionesDemo opciones) : InstalacionPrueba(std::move(opciones), {}) {}

// The initialiser of base_ uses dir_, so dir_ must be declared before it in the class.
InstalacionPrueba::InstalacionPrueba(instalacion::OpcionesDemo opciones, const QString& baseCompartida)
    : base_(baseCompartida.isEmpty() ? dir_.filePath(QStringLiteral("empresa.db")) : baseCompartida),
      opciones_(std::move(opciones))
{
    // Only the installation that owns the database creates it. A station given a shared one must
    // leave its data and version as they are.
    if (baseCompartida.isEmpty()) {
        demodb::crearDemoSqlite(base(), true);
        // The data check compares the first four characters without dots.
        ejecutar(QStringLiteral("UPDATE Version SET VERSION = '8801'"));
    }
    // Works on a copy, so opciones_ keeps what the caller passed and otraEstacion can hand it on,
    // while each installation gets its own folder.
    instalacion::OpcionesDemo o = opciones_;
    o.carpeta = dir_.filePath(QStringLiteral("instalacion"));
    o.baseSqlite = base();
    demo_ = instalacion::PrepararDemo(o);
}

// The database file stays in the first installation's folder, which must therefore exist for as
// long as the second one uses it.
std::unique_ptr<InstalacionPrueba> InstalacionPrueba::otraEstacion() const
{
    return std::unique_ptr<InstalacionPrueba>(new InstalacionPrueba(opciones_, base()));
}

QStringList InstalacionPrueba::argumentos(const QString& proceso, const QStringList& resto) const
{
    // Once the caller puts the program's name in front, the user is at position 3, the company at
    // 4 and the process number at 5.
    return QStringList{QString(), QString(), demo_.usuario, demo_.empresa, proceso} + resto;
}

// Replaces the value on every line that starts with the name and "=", so a longer name with the
// same beginning is left alone. A name that isn't in the file is not added, and an empty value
// leaves "name=".
void InstalacionPrueba::cambiarInstalacion(const QString& nombre, const QString& valor)
{
    QStringList lineas = logfile::readTextFile(demo_.archivoInstalacion).split(QLatin1Char('\n'));
    for (QString& l : lineas)
        if (l.startsWith(nombre + QLatin1Char('=')))
            l = nombre + QLatin1Char('=') + valor;
    if (!logfile::writeTextFile(demo_.archivoInstalacion, lineas.join(QLatin1Char('\n'))))
        throw std::runtime_error("installation file not written");
}

void InstalacionPrueba::ejecutar(const QString& sql)
{
    conBase(base(), [&](QSqlDatabase& db) {
        // The query lives inside the callback, so it is gone before the connection is removed.
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
    });
}

// Joins the first column of all rows with commas: rows 8800 and 8801 give "8800,8801". No rows and
// a single NULL both give an empty string.
QString InstalacionPrueba::consultar(const QString& sql)
{
    QString valor;
    conBase(base(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        QStringList filas;
        while (q.next())
            filas << q.value(0).toString();
        valor = filas.join(QLatin1Char(','));
    });
    return valor;
}

void InstalacionPrueba::cargarFilas(const QList<demodb::Fila>& filas)
{
    conBase(base(), [&](QSqlDatabase& db) { demodb::cargarFilas(db, filas); });
}

// The order is fixed by what each step needs: the simulator takes the key folder and the state
// file, and the installation takes the simulator's addresses.
InstalacionConSimulador InstalarConSimulador(const QString& carpeta, const QString& estadoAfip,
                                             const std::vector<std::string>& opcionesSimulador)
{
    QString cuit;
    // Keeps just the digits, since toLongLong returns 0 for text with hyphens: "30-1" becomes 301.
    for (const QChar c : demodb::empresaDemo().cuit)
        if (c.isDigit())
            cuit += c;
    const std::string pki = (carpeta + QStringLiteral("/pki")).toStdString();
    authtest::crearPki(pki, cuit.toLongLong());
    InstalacionConSimulador r;
    r.estado = carpeta + QStringLiteral("/afip.xml");
    if (!logfile::writeTextFile(r.estado, estadoAfip))
        throw std::runtime_error("simulator state not written");
    r.sim = std::make_unique<authtest::SimuladorAfip>(pki, r.estado.toStdString(), opcionesSimulador);
    instalacion::OpcionesDemo o;
    o.directorioBiblioteca = QStringLiteral(AUTHLIB_DIR);
    o.urlWsaa = QString::fromStdString(r.sim->urlWsaa());
    o.urlWsfe = QString::fromStdString(r.sim->urlWsfe());
    o.autoridad = QString::fromStdString(pki + "/ca.pem");
    o.certificado = QString::fromStdString(pki + "/client.pem");
    o.clavePrivada = QString::fromStdString(pki + "/client.key");
    r.inst = std::make_unique<InstalacionPrueba>(o);
    return r;
}

// Starts from the current environment, and each insert replaces a variable of the same name.
QProcessEnvironment EntornoSinVentanas(const QString& settingsDir, const QString& commonDataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FEAR_SIN_VENTANAS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Qt complains on standard error without a runtime folder.
    static QTemporaryDir runtime;
    // Qt also expects this folder to be open to its owner alone. It is static, so all calls share
    // it and it lasts until the process ends, after the environments that name it were handed out.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("FEAR_SETTINGS_DIR"), settingsDir);
    env.insert(QStringLiteral("FEAR_COMMON_DATA_DIR"), commonDataDir);
    return env;
}

}  // namespace startuptest
