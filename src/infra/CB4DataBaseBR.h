#pragma once

#include "infra/Conexion.h"
#include "infra/UseTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace infra {

class TCB4TableBR;

// The suite's database object: a connection known in the process by its DatabaseName,
// through which suite tables (TCB4TableBR) find it.
class TCB4DataBaseBR {
public:
    TCB4DataBaseBR();
    ~TCB4DataBaseBR();
    TCB4DataBaseBR(const TCB4DataBaseBR&) = delete;
    TCB4DataBaseBR& operator=(const TCB4DataBaseBR&) = delete;

    const QString& DatabaseName() const { return nombre_; }
    // Raises "El nombre de base de datos '%s' es inválido" for a blank name and
    // "Nombre la base '%s' duplicado" for a name another object of the process has.
    void setDatabaseName(const QString& nombre);
    const QString& connectionString() const { return cadena_; }
    void setConnectionString(const QString& cadena) { cadena_ = cadena; }

    // Connects: opens the connection, reads the large tables and, on SQL Server, starts
    // the usage notifier and runs "Set DateFormat dmy".
    void open();
    void close();
    bool isOpen() const { return conexion_.abierta(); }

    void IniciarTransaccion();
    void ConfirmarTransaccion();
    // Rolls back and refreshes the open tables written inside the transaction.
    void DeshacerTransaccion();
    bool enTransaccion() const { return conexion_.enTransaccion(); }
    void RegistrarTabla(const QString& tabla);
    const QStringList& tablasRegistradas() const { return registradas_; }

    // Upper-case names of the tables with more than 500 rows, read when connecting.
    const QStringList& tablasGrandes() const { return grandes_; }
    bool esTablaGrande(const QString& tabla) const;

    Conexion& conexion() { return conexion_; }
    TUseTables* notificador() { return notificador_.get(); }  // null on SQLite

    // The object of the process with that name; raises "Unknown database name %s".
    static TCB4DataBaseBR* buscar(const QString& nombre);
    static const QString& consultaTablasGrandes();

private:
    friend class TCB4TableBR;
    void adjuntar(TCB4TableBR* tabla);
    void soltar(TCB4TableBR* tabla);
    void marcarEscrita(TCB4TableBR* tabla);
    void leerTablasGrandes();

    QString nombre_;
    QString cadena_;
    Conexion conexion_;
    std::unique_ptr<TUseTables> notificador_;
    QStringList registradas_;
    QStringList grandes_;
    QList<TCB4TableBR*> tablas_;
    QList<TCB4TableBR*> escritas_;
};

}  // namespace infra
