#include "InstalacionPrueba.h"

#include "DemoDb.h"
#include "log/IniText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace startuptest {

namespace {

// Runs `trabajo` on a connection of its own to `archivo`.
template <class F>
void conBase(const QString& archivo, F trabajo)
{
    const QString nombre = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        trabajo(db);
    }
    QSqlDatabase::removeDatabase(nombre);
}

}  // namespace

InstalacionPrueba::InstalacionPrueba(instalacion::OpcionesDemo opciones)
{
    demodb::crearDemoSqlite(base(), true);
    // The data check compares the first four characters without dots.
    ejecutar(QStringLiteral("UPDATE Version SET VERSION = '8801'"));
    opciones.carpeta = dir_.filePath(QStringLiteral("instalacion"));
    opciones.baseSqlite = base();
    demo_ = instalacion::PrepararDemo(opciones);
}

QStringList InstalacionPrueba::argumentos(const QString& proceso, const QStringList& resto) const
{
    return QStringList{QString(), QString(), demo_.usuario, demo_.empresa, proceso} + resto;
}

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
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
    });
}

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

}  // namespace startuptest
