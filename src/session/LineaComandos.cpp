/*
 * Turns the process's argument list into a LineaComandos by fixed positions plus one option, and
 * keeps the result for the whole process. DelProceso parses on first use unless Establecer has
 * stored a line before.
 */
#include "session/LineaComandos.h"

#include <QCoreApplication>

#include <optional>

namespace session {

namespace {

std::optional<LineaComandos>& delProceso()
{
    static std::optional<LineaComandos> linea;
    return linea;
}

}  // namespace

LineaComandos LineaComandos::Leer(const QStringList& argumentos)
{
    LineaComandos l;
    // value() gives an empty string for a position beyond the list, so a short command line needs
    // no length check.
    l.logon1 = argumentos.value(3);
    l.logon2 = argumentos.value(4);
    l.proceso = argumentos.value(5);
    l.pedido = {argumentos.value(6), argumentos.value(7), argumentos.value(8)};
    const QString opcion = QStringLiteral("/PROCESOLLAMADOR=");
    for (qsizetype i = 6; i < argumentos.size(); ++i) {
        if (!argumentos[i].toUpper().contains(opcion))
            continue;
        // "/procesollamador=F" gives 'F'. If the option is repeated, the last one counts.
        const QString resto = argumentos[i].mid(opcion.size());
        l.procesoLlamador = resto.isEmpty() ? QLatin1Char(' ') : resto.at(0);
    }
    return l;
}

const LineaComandos& LineaComandos::DelProceso()
{
    if (!delProceso())
        delProceso() = Leer(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList());
    return *delProceso();
}

void LineaComandos::Establecer(const QStringList& argumentos)
{
    // Forgetting the stored line makes the next DelProceso read the application's arguments again.
    if (argumentos.isEmpty())
        delProceso().reset();
    else
        delProceso() = Leer(argumentos);
}

}  // namespace session
