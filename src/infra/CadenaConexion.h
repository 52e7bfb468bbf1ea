#pragma once

#include <QString>
#include <QStringList>

namespace infra {

enum class Motor { SqlServer, SQLite };

// The suite's ADO-style connection text ("Provider=SQLOLEDB.1;Data Source=...;Initial
// Catalog=...;User ID=...;Password=..." or "Integrated Security=SSPI"), or
// "Provider=SQLite;Data Source=FILE" for the embedded database.
class CadenaConexion {
public:
    // Raises EDatabaseError for an unknown or missing provider or a malformed text.
    static CadenaConexion analizar(const QString& texto);

    Motor motor() const { return motor_; }
    const QString& servidor() const { return servidor_; }    // host only
    const QString& puerto() const { return puerto_; }        // from "server,port"
    const QString& instancia() const { return instancia_; }  // from "server\instance"
    const QString& baseDatos() const { return baseDatos_; }
    const QString& usuario() const { return usuario_; }
    const QString& clave() const { return clave_; }
    bool seguridadIntegrada() const { return seguridadIntegrada_; }
    const QString& archivo() const { return archivo_; }  // SQLite file

    // ODBC text for the first SQL Server driver of `drivers` that we can use: Microsoft's
    // "ODBC Driver 18 for SQL Server", then 17, else FreeTDS. Every value is braced so
    // none can add a keyword; raises EDatabaseError when no driver fits or a value cannot
    // be written safely for the chosen driver.
    QString odbc(const QStringList& drivers) const;

    // The ODBC drivers that unixODBC lists (odbcinst.ini of ODBCSYSINI/ODBCINSTINI or
    // /etc, and the user's ~/.odbcinst.ini).
    static QStringList driversOdbc();

    // `texto` (ADO or ODBC form) with every password value replaced by "****".
    static QString enmascarar(const QString& texto);

private:
    Motor motor_ = Motor::SQLite;
    QString servidor_, puerto_, instancia_, baseDatos_, usuario_, clave_, archivo_;
    bool seguridadIntegrada_ = false;
};

}  // namespace infra
