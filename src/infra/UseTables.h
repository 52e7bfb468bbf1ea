#pragma once

#include "infra/Conexion.h"

#include <QString>

namespace infra {

// Announces to the suite's other processes which tables this process uses, through the
// stored procedures "sp_OpenShared" and "sp_Close" on a second connection of its own.
// That connection keeps a transaction open for its whole life; destroying the notifier
// rolls it back. SQL Server only.
class TUseTables {
public:
    TUseTables();
    ~TUseTables();
    TUseTables(const TUseTables&) = delete;
    TUseTables& operator=(const TUseTables&) = delete;

    // Opens the notifier's connection unless it is open already; line breaks of the text
    // are dropped first. Raises "No hay ConnectionString definido." for an empty text.
    void conectar(const QString& cadenaConexion);
    bool conectado() const { return conexion_.abierta(); }
    const QString& identificador() const { return id_; }  // a new GUID per notifier

    void abrirTabla(const QString& tabla, const QString& idTabla);
    void cerrarTabla(const QString& tabla, const QString& idTabla);

    // The statements of the notifier's connection: its isolation, run once as it opens, and
    // the batches that call each procedure with the process, the table and its id bound in
    // that order ("close first" after them on opening) and select its return value.
    static QString sentenciaAislamiento();
    static QString sentenciaAbrirTabla();
    static QString sentenciaCerrarTabla();

private:
    static QString sentenciaLlamada(const QString& procedimiento, bool cerrarPrimero);
    int llamar(const QString& sql, const QString& tabla, const QString& idTabla, bool cerrarPrimero);
    void comprobar(const QString& tabla) const;

    Conexion conexion_;
    QString id_;
};

}  // namespace infra
