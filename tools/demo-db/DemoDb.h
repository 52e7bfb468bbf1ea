#pragma once

// Demo company databases: the suite tables with invented, consistent Argentine data.
//
// Every operation raises demodb::EDemoDb (an infra::Exception) with a Spanish message
// on failure; creating over an existing file without permission raises EArchivoExistente.

#include "BaseGrande.h"
#include "Contenido.h"
#include "Errores.h"
#include "Esquema.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace demodb {

// Name of the background picture written next to a demo database or script; the
// book "Factura A electrónica Suc. 1" stores its absolute path in gva43.di_img_typ.
inline constexpr char kNombreImagenFondo[] = "fondo_factura_a.png";
QString rutaImagenFondo(const QString& archivo);
// Writes the small background picture (PNG) at `ruta`.
void escribirImagenFondo(const QString& ruta);

// Inserts rows through an open SQLite connection, in one transaction.
void cargarFilas(QSqlDatabase& db, const QList<Fila>& filas);
// Loads the demo content into a database that holds the empty schema.
void cargarDemo(QSqlDatabase& db, const QString& imagenFondo, const QDate& hoy = QDate::currentDate());

// Creates the demo SQLite file with its background picture beside it. An existing
// file is kept unless `reemplazar`; it is only replaced once the new one is complete.
void crearDemoSqlite(const QString& archivo, bool reemplazar, const QDate& hoy = QDate::currentDate());

// The SQL Server script: the DDL followed by the demo rows as INSERT statements.
QString scriptSqlServer(const QString& imagenFondo, const QDate& hoy = QDate::currentDate());
// Writes the script (UTF-8, CR LF) and the background picture beside it.
void escribirScriptSqlServer(const QString& archivo, const QDate& hoy = QDate::currentDate());

// The pending vouchers of a demo file as an aligned listing with a heading and a count.
QString listarPendientes(const QString& archivo);

}  // namespace demodb
