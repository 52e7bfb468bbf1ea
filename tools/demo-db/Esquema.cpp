/*
 * Loads the DDL scripts from the Qt resources and builds the SQLite tables from one of them.
 * crearEsquema takes the SQLite text, has sentencias cut it up and runs the pieces in order,
 * because the SQLite driver accepts a single statement per exec. A missing resource or a failing
 * statement ends in EDemoDb.
 */
#include "Esquema.h"

#include "Errores.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace demodb {

namespace {

QString recurso(const QString& nombre)
{
    QFile f(QStringLiteral(":/demodb/") + nombre);
    if (!f.open(QIODevice::ReadOnly))
        throw EDemoDb(QStringLiteral("No se encuentra el esquema %1 incorporado al programa.").arg(nombre));
    return QString::fromUtf8(f.readAll());
}

}  // namespace

QString esquemaSqlite() { return recurso(QStringLiteral("sqlite.sql")); }
QString esquemaSqlServer() { return recurso(QStringLiteral("sqlserver.sql")); }

QStringList sentencias(const QString& script)
{
    QStringList lista;
    QString actual;
    bool enTexto = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!enTexto && c == QLatin1Char('-') && i + 1 < script.size() && script[i + 1] == QLatin1Char('-')) {
            // The scan stops on the line break and the loop's own ++i skips it; the appended one
            // replaces it, so the words around a comment stay apart.
            while (i < script.size() && script[i] != QLatin1Char('\n'))
                ++i;
            actual.append(QLatin1Char('\n'));
            continue;
        }
        // A doubled quote flips the flag twice, so the semicolon in 'it''s; ok' does not split the
        // statement.
        if (c == QLatin1Char('\''))
            enTexto = !enTexto;
        if (!enTexto && c == QLatin1Char(';')) {
            if (!actual.trimmed().isEmpty())
                lista << actual.trimmed();
            actual.clear();
            continue;
        }
        actual.append(c);
    }
    if (!actual.trimmed().isEmpty())
        lista << actual.trimmed();
    return lista;
}

void crearEsquema(QSqlDatabase& db)
{
    if (!db.transaction())
        throw EDemoDb(QStringLiteral("No se pudo iniciar la transacción: %1").arg(db.lastError().text()));
    QSqlQuery q(db);
    for (const QString& sentencia : sentencias(esquemaSqlite())) {
        if (!q.exec(sentencia)) {
            const QString error = q.lastError().text();
            db.rollback();
            // The message names the statement by its text before the first parenthesis.
            throw EDemoDb(QStringLiteral("No se pudo crear el esquema (%1): %2")
                              .arg(sentencia.section(QLatin1Char('('), 0, 0).simplified(), error));
        }
    }
    if (!db.commit())
        throw EDemoDb(QStringLiteral("No se pudo confirmar el esquema: %1").arg(db.lastError().text()));
}

}  // namespace demodb
