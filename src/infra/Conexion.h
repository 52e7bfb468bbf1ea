#pragma once

#include "infra/CadenaConexion.h"
#include "infra/Dialecto.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

class QSqlError;

namespace infra {

// One database connection over QSqlDatabase, opened from the suite's connection text.
// Engine errors become exceptions: on SQL Server an EOleException with the source
// "Microsoft OLE DB Provider for SQL Server", the OLE DB code the error stands for (see
// codigoOleDb) and the engine's error number; on SQLite an EDatabaseError. No message
// carries the password.
class Conexion {
public:
    Conexion();
    ~Conexion();
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // Opens (closing first when open) and runs the dialect's start statements.
    void abrir(const QString& cadenaConexion);
    void cerrar();
    bool abierta() const;

    Motor motor() const;
    // The dialect of the last text opened (SQLite before any).
    const Dialecto& dialecto() const { return *dialecto_; }
    const QString& cadenaConexion() const { return cadena_; }
    QSqlDatabase baseDatos() const;

    // A query left open to be read in parts (a long list shown before it is all read) is read
    // to its end by `terminar` before the connection runs anything else: some drivers take one
    // statement at a time, and whoever runs one expects the whole list. Replaces the one left
    // before, which must be done by then.
    void dejarLectura(std::function<void()> terminar) { lectura_ = std::move(terminar); }
    void terminarLectura();

    // Runs a statement and gives the rows it affected.
    int ejecutar(const QString& sql);
    // Runs a query; the result is positioned before its first row.
    QSqlQuery consultar(const QString& sql, bool altaPrecision = false);
    // Every row of a query run with `valores` bound to its "?" placeholders, in high precision.
    // For a query run once per row of a long list: it is prepared once and kept until the
    // connection closes.
    QList<QVariantList> consultarPreparada(const QString& sql, const QVariantList& valores);

    void iniciarTransaccion();
    void confirmarTransaccion();
    void deshacerTransaccion();
    bool enTransaccion() const { return enTransaccion_; }

    // The error as the exception the program raises.
    [[noreturn]] void lanzar(const QSqlError& error) const;

    // OLE DB result code for a SQL Server error, from its native number or SQLSTATE:
    // 0x80040E2F integrity and duplicate keys (515, 547, 2601, 2627; SQLSTATE 23xxx),
    // 0x80040E07 conversions and out-of-range dates (241, 242, 245, 8114, 8115, 295, 296,
    // 220, 232, 517; 22xxx), 0x80004005 login, missing server or database and deadlock
    // (18456, 4060, 1205, FreeTDS 20002..20020; 08xxx, 28xxx, 40001), 0x80040E14 the rest.
    static qint64 codigoOleDb(const QString& sqlState, int nativo);

    // How long a statement waits for a lock another connection holds before it fails with
    // EBaseBloqueada; taken by the connections opened afterwards.
    static int SegundosEspera();
    static void setSegundosEspera(int segundos);

private:
    [[noreturn]] void lanzar(const QString& mensaje, qint64 codigo, int nativo) const;
    QString limpiar(QString mensaje) const;

    QString nombre_;
    QString cadena_;
    QString clave_;  // only to keep it out of messages
    std::unique_ptr<Dialecto> dialecto_;
    std::map<QString, std::unique_ptr<QSqlQuery>> preparadas_;
    bool enTransaccion_ = false;
    std::function<void()> lectura_;
};

}  // namespace infra
