#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace session {

// The vouchers a command line asks to authorize: the type at position 6, the number (or the
// first of a range) at 7, the last of the range at 8.
struct PedidoAutorizacion {
    QString tipo, desde, hasta;
    bool Pedido() const { return !tipo.isEmpty() && !desde.isEmpty(); }
    bool Rango() const { return !hasta.isEmpty(); }
};

// The process's command line as the suite's shell passes it, read in one place: positions 3
// and 4 the logon arguments, 5 the process number, 6 to 8 the vouchers to authorize, and the
// option "/PROCESOLLAMADOR=" anywhere after them.
struct LineaComandos {
    QString logon1, logon2;
    QString proceso;
    PedidoAutorizacion pedido;
    QChar procesoLlamador = QLatin1Char(' ');

    static LineaComandos Leer(const QStringList& argumentos);

    // The process's own, read once from the application's arguments unless the start-up (or a
    // test) set them before; an empty list lets the application's be read again.
    static const LineaComandos& DelProceso();
    static void Establecer(const QStringList& argumentos);
};

}  // namespace session
