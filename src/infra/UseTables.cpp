/*
 * Reports to the database server which tables this process uses, through stored procedures.
 * conectar must come first: it opens the connection, sets the isolation level and starts the
 * transaction in which later calls run. abrirTabla and cerrarTabla both pass through comprobar and
 * then llamar, and raise EDatabaseError when the procedure returns anything but 0.
 */
#include "infra/UseTables.h"

#include "infra/Excepciones.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace infra {

TUseTables::TUseTables() : id_(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()) {}

TUseTables::~TUseTables()
{
    if (!conexion_.abierta())
        return;
    // A destructor must not let an exception out, as that would end the program, so a failed
    // rollback is absorbed and the connection is still closed below.
    try {
        conexion_.deshacerTransaccion();
    } catch (const Exception&) {
        // Closing the connection ends the transaction anyway.
    }
    conexion_.cerrar();
}

void TUseTables::conectar(const QString& cadenaConexion)
{
    if (conexion_.abierta())
        return;
    QString cadena = cadenaConexion;
    cadena.remove(u'\r').remove(u'\n');
    if (cadena.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No hay ConnectionString definido."));
    conexion_.abrir(cadena);
    // The isolation level is set before the transaction begins, so that the whole transaction runs
    // under it.
    conexion_.ejecutar(sentenciaAislamiento());
    conexion_.iniciarTransaccion();
}

void TUseTables::comprobar(const QString& tabla) const
{
    if (tabla.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No hay tabla asignada"));
    if (!conectado())
        throw EDatabaseError(QStringLiteral("No hay notificación existente"));
}

QString TUseTables::sentenciaAislamiento()
{
    return QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
}

QString TUseTables::sentenciaAbrirTabla() { return sentenciaLlamada(QStringLiteral("sp_OpenShared"), true); }

QString TUseTables::sentenciaCerrarTabla() { return sentenciaLlamada(QStringLiteral("sp_Close"), false); }

QString TUseTables::sentenciaLlamada(const QString& procedimiento, bool cerrarPrimero)
{
    // Named parameters, so their order in the procedure does not matter.
    QString sql = QStringLiteral("SET NOCOUNT ON; DECLARE @r int; EXEC @r = ") + procedimiento +
                  QStringLiteral(" @ProcessID = ?, @TableName = ?, @TableID = ?");
    if (cerrarPrimero)
        sql += QStringLiteral(", @CloseFirst = ?");
    return sql + QStringLiteral("; SELECT @r");
}

int TUseTables::llamar(const QString& sql, const QString& tabla, const QString& idTabla, bool cerrarPrimero)
{
    QSqlQuery q(conexion_.baseDatos());
    bool ok = q.prepare(sql);
    q.addBindValue(id_);
    q.addBindValue(tabla.trimmed().toUpper());
    q.addBindValue(idTabla);
    // The flag must agree with the one that built `sql`: opening has four placeholders and closing
    // three, and values are bound by position.
    if (cerrarPrimero)
        q.addBindValue(QStringLiteral("0"));
    ok = ok && q.exec();
    if (!ok)
        throw EDatabaseError(QStringLiteral("Se produjo un error al conectarse al servidor de base de datos."));
    // Stays -1 when no row comes back, which the callers treat as a failure because it is not 0.
    int resultado = -1;
    // A procedure may return result sets of its own before the final SELECT @r. Walking through
    // them all leaves the last value read: a first set with 7 followed by @r = 0 gives 0.
    do {
        if (q.isSelect() && q.next())
            resultado = q.value(0).toInt();
    } while (q.nextResult());
    return resultado;
}

void TUseTables::abrirTabla(const QString& tabla, const QString& idTabla)
{
    comprobar(tabla);
    if (llamar(sentenciaAbrirTabla(), tabla, idTabla, true) != 0)
        throw EDatabaseError(QStringLiteral("No fue posible realizar la lectura  para la tabla ") + tabla);
}

void TUseTables::cerrarTabla(const QString& tabla, const QString& idTabla)
{
    comprobar(tabla);
    if (llamar(sentenciaCerrarTabla(), tabla, idTabla, false) != 0)
        throw EDatabaseError(QStringLiteral("No fue posible liberar la tabla ") + tabla);
}

}  // namespace infra
