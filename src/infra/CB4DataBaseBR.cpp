/*
 * Keeps a process-wide registry of database objects found by name and ties each one to its
 * connection, its usage notifier and the tables attached to it. Tables attach and detach
 * themselves and report their writes, so that a rollback can refresh those affected. Tables are
 * not owned: closing the database closes them, and destroying it detaches them.
 */
#include "infra/CB4DataBaseBR.h"

#include "infra/CB4TableBR.h"
#include "infra/Excepciones.h"
#include "infra/SentenciasTabla.h"

#include <QSqlQuery>

namespace infra {

namespace {

// A function-local static exists by the first use, even when a database object is built during
// static initialisation.
QList<TCB4DataBaseBR*>& bases()
{
    static QList<TCB4DataBaseBR*> lista;
    return lista;
}

}  // namespace

TCB4DataBaseBR::TCB4DataBaseBR() { bases().append(this); }

TCB4DataBaseBR::~TCB4DataBaseBR()
{
    // Each table copies the database name while it can still be read. baseDestruida does not call
    // soltar, so the list stays unchanged during the loop.
    for (TCB4TableBR* t : tablas_)
        t->baseDestruida();
    bases().removeAll(this);
    notificador_.reset();
}

const QString& TCB4DataBaseBR::consultaTablasGrandes()
{
    static const QString texto = QStringLiteral(
        " SELECT rows AS cantidad, UPPER(sysobjects.name) AS DynamicTable  FROM sysindexes JOIN sysobjects ON "
        "(sysindexes.id=sysobjects.id)  WHERE (indid < 2) AND type ='U' AND rows > 500 ORDER BY sysobjects.name");
    return texto;
}

void TCB4DataBaseBR::setDatabaseName(const QString& nombre)
{
    if (nombre.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("El nombre de base de datos '%1' es inválido").arg(nombre));
    // The same name in other capitals only updates the spelling; no duplicate search is needed.
    if (nombre.compare(nombre_, Qt::CaseInsensitive) == 0) {
        nombre_ = nombre;
        return;
    }
    for (const TCB4DataBaseBR* b : bases())
        if (b != this && b->nombre_.compare(nombre, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Nombre la base '%1' duplicado").arg(nombre));
    nombre_ = nombre;
}

TCB4DataBaseBR* TCB4DataBaseBR::buscar(const QString& nombre)
{
    for (TCB4DataBaseBR* b : bases())
        if (!nombre.trimmed().isEmpty() && b->nombre_.compare(nombre.trimmed(), Qt::CaseInsensitive) == 0)
            return b;
    throw EDatabaseError(QStringLiteral("Unknown database name %1").arg(nombre));
}

void TCB4DataBaseBR::open()
{
    conexion_.abrir(cadena_);
    try {
        leerTablasGrandes();
        if (conexion_.motor() == Motor::SqlServer) {
            // The notifier object is kept after close() and reused by later openings.
            if (!notificador_)
                notificador_ = std::make_unique<TUseTables>();
            notificador_->conectar(cadena_);
        }
    } catch (...) {
        // A failure after connecting closes the connection again, so isOpen() does not report a
        // half-prepared database.
        conexion_.cerrar();
        throw;
    }
}

void TCB4DataBaseBR::close()
{
    // Tables go first, because they report their closing to the notifier only while the database
    // is open.
    for (TCB4TableBR* t : tablas_)
        t->close();
    conexion_.cerrar();
    registradas_.clear();
    escritas_.clear();
}

void TCB4DataBaseBR::leerTablasGrandes()
{
    grandes_.clear();
    if (conexion_.motor() == Motor::SqlServer) {
        QSqlQuery q = conexion_.consultar(consultaTablasGrandes());
        while (q.next())
            grandes_.append(q.value(1).toString().trimmed().toUpper());
        return;
    }
    // SQLite keeps no row counts: count them.
    QStringList tablas;
    QSqlQuery q = conexion_.consultar(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (q.next())
        tablas.append(q.value(0).toString());
    for (const QString& t : tablas) {
        QString conteo;
        try {
            conteo = SentenciasTabla::conteo(t);
        } catch (const EDatabaseError&) {
            continue;  // a name our statements could not use anyway
        }
        QSqlQuery c = conexion_.consultar(conteo);
        // 500 rows is not large, 501 is.
        if (c.next() && c.value(0).toLongLong() > 500)
            grandes_.append(t.toUpper());
    }
}

bool TCB4DataBaseBR::esTablaGrande(const QString& tabla) const { return grandes_.contains(tabla.trimmed().toUpper()); }

void TCB4DataBaseBR::IniciarTransaccion()
{
    conexion_.iniciarTransaccion();
    registradas_.clear();
    escritas_.clear();
}

void TCB4DataBaseBR::ConfirmarTransaccion()
{
    conexion_.confirmarTransaccion();
    registradas_.clear();
    escritas_.clear();
}

void TCB4DataBaseBR::DeshacerTransaccion()
{
    conexion_.deshacerTransaccion();
    // The tables are picked before the lists are emptied and refreshed after the rollback, so they
    // read the restored rows.
    QList<TCB4TableBR*> refrescar;
    for (TCB4TableBR* t : tablas_)
        if (escritas_.contains(t) || registradas_.contains(t->TableName(), Qt::CaseInsensitive))
            refrescar.append(t);
    registradas_.clear();
    escritas_.clear();
    for (TCB4TableBR* t : refrescar)
        if (t->isOpen() && t->state() == EstadoTabla::Consulta && !t->eof())
            t->Refrescar();
}

void TCB4DataBaseBR::RegistrarTabla(const QString& tabla)
{
    if (!isOpen())
        throw EDatabaseError(QStringLiteral("La base de datos %1 no está conectada.").arg(nombre_));
    if (!registradas_.contains(tabla, Qt::CaseInsensitive))
        registradas_.append(tabla);
}

void TCB4DataBaseBR::adjuntar(TCB4TableBR* tabla)
{
    if (!tablas_.contains(tabla))
        tablas_.append(tabla);
}

void TCB4DataBaseBR::soltar(TCB4TableBR* tabla)
{
    // Removed from both lists, so no pointer to a destroyed table remains.
    tablas_.removeAll(tabla);
    escritas_.removeAll(tabla);
}

void TCB4DataBaseBR::marcarEscrita(TCB4TableBR* tabla)
{
    // Outside a transaction there is nothing to roll back, so nothing is noted.
    if (enTransaccion() && !escritas_.contains(tabla))
        escritas_.append(tabla);
}

}  // namespace infra
