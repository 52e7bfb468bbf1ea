#pragma once

#include "infra/CadenaConexion.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSqlDatabase;
class QSqlRecord;

namespace infra {

// Kinds of column the statements tell apart.
enum class TipoCampo { Texto, Memo, Entero, Decimal, Logico, Fecha, Hora, FechaHora, Binario, Otro };

struct CampoTabla {
    QString nombre;
    TipoCampo tipo = TipoCampo::Texto;
    bool autoValor = false;  // the engine numbers it by itself
};

// The one place where the statements of the two engines differ. The SQL Server side
// gives the suite's texts as they stand; the SQLite side gives equivalent ones.
// Values are never pasted raw: texts go through texto(), dates through fecha().
class Dialecto {
public:
    virtual ~Dialecto() = default;
    static std::unique_ptr<Dialecto> crear(Motor motor);

    virtual Motor motor() const = 0;

    // 'text' with every single quote doubled (the same in both engines).
    static QString texto(const QString& valor);
    // A date literal as the statements write it: '15/01/2024' (the connection runs
    // "Set DateFormat dmy") or '2024-01-15 00:00:00', SQLite's stored form.
    virtual QString fecha(const QDate& d) const = 0;
    // A date-time value in a statement; SQL Server leaves out a midnight time.
    virtual QString fechaHora(const QDateTime& dt) const = 0;
    // A date-time in a search condition, always with its time: 'dd/mm/yyyy hh:nn:ss'.
    virtual QString fechaHoraBusqueda(const QDateTime& dt) const = 0;
    virtual QString binario(const QByteArray& datos) const = 0;

    // The string concatenation operator: "+" or "||".
    virtual QString concatenar() const = 0;
    // A "yymmdd" text turned into a date: "Cast (X as datetime)"; blank gives 1 January 1900.
    virtual QString fechaYymmdd(const QString& expresion) const = 0;
    // The server's current date and time.
    virtual QString fechaActual() const = 0;
    // "isnull (a,b)". SQLite reads ISNULL as its postfix operator, so a function of that
    // name cannot be called there: its dialect writes ifnull.
    virtual QString siNulo(const QString& a, const QString& b) const = 0;
    // The start of a DELETE: SQL Server's " DELETE " needs FROM on SQLite.
    virtual QString borrar() const = 0;
    // Table hint that keeps others from reading the same new identity in a transaction.
    virtual QString bloqueoActualizacion() const = 0;

    // Statements every new connection runs.
    virtual QStringList sentenciasInicio() const = 0;
    // Adds what the engine lacks to a newly opened connection.
    virtual void preparar(QSqlDatabase& db) const;

    // The columns of `registro`, the result of "SELECT * FROM tabla".
    virtual QList<CampoTabla> campos(const QSqlDatabase& db, const QString& tabla,
                                     const QSqlRecord& registro) const = 0;
    // A value as read, in the type its kind stands for (null when empty).
    virtual QVariant leerValor(const QVariant& valor, TipoCampo tipo) const;
    // A column written in the OEM code page (the voucher images) as this connection hands it
    // over, back to one character per stored byte (U+0000..U+00FF). SQLite keeps the bytes so.
    virtual QString textoOem(const QString& leido) const { return leido; }
};

class DialectoSqlServer : public Dialecto {
public:
    Motor motor() const override { return Motor::SqlServer; }
    QString fecha(const QDate& d) const override;
    QString fechaHora(const QDateTime& dt) const override;
    QString fechaHoraBusqueda(const QDateTime& dt) const override;
    QString binario(const QByteArray& datos) const override;
    QString concatenar() const override { return QStringLiteral("+"); }
    QString fechaYymmdd(const QString& expresion) const override;
    QString fechaActual() const override { return QStringLiteral("getdate()"); }
    QString siNulo(const QString& a, const QString& b) const override;
    QString borrar() const override { return QStringLiteral(" DELETE "); }
    QString bloqueoActualizacion() const override { return QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)"); }
    QStringList sentenciasInicio() const override { return {QStringLiteral("Set DateFormat dmy")}; }
    QList<CampoTabla> campos(const QSqlDatabase& db, const QString& tabla, const QSqlRecord& registro) const override;
    // The driver reads the bytes through the connection's Windows-1252 code page.
    QString textoOem(const QString& leido) const override;
    // The other way: bytes as the Windows-1252 text that stores them (a script's literals).
    static QString textoAnsi(const QString& bytes);
};

// Registers on each connection: len (trailing blanks ignored) and fecha_yymmdd.
class DialectoSQLite : public Dialecto {
public:
    Motor motor() const override { return Motor::SQLite; }
    QString fecha(const QDate& d) const override;
    QString fechaHora(const QDateTime& dt) const override;
    QString fechaHoraBusqueda(const QDateTime& dt) const override;
    QString binario(const QByteArray& datos) const override;
    QString concatenar() const override { return QStringLiteral("||"); }
    QString fechaYymmdd(const QString& expresion) const override;
    QString fechaActual() const override { return QStringLiteral("datetime('now','localtime')"); }
    QString siNulo(const QString& a, const QString& b) const override;
    QString borrar() const override { return QStringLiteral(" DELETE FROM "); }
    QString bloqueoActualizacion() const override { return QString(); }
    // A write-ahead log keeps every commit durable (synchronous FULL) with one flush per
    // commit instead of the rollback journal's several.
    QStringList sentenciasInicio() const override
    {
        return {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA synchronous = FULL")};
    }
    void preparar(QSqlDatabase& db) const override;
    QList<CampoTabla> campos(const QSqlDatabase& db, const QString& tabla, const QSqlRecord& registro) const override;
    QVariant leerValor(const QVariant& valor, TipoCampo tipo) const override;
};

}  // namespace infra
