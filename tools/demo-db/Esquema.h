#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace demodb {

// The DDL of the suite tables (db/sqlite.sql and db/sqlserver.sql), built into the library.
QString esquemaSqlite();
QString esquemaSqlServer();

// The statements of a DDL script, without comments, split at the semicolons that
// stand outside quoted texts.
QStringList sentencias(const QString& script);

// Creates every table and index on an open SQLite connection, in one transaction.
void crearEsquema(QSqlDatabase& db);

}  // namespace demodb
