#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

namespace emission {

// One print queue as CUPS lists it. A local queue has the device URI of its port;
// a queue of another server (a printer connection) has that server and the queue's
// name there (its share).
struct ColaImpresion {
    QString nombre;
    QString puerto;    // device URI, e.g. "usb://HP/LaserJet" or "socket://10.0.0.5"
    QString servidor;  // host of a remote queue
    QString recurso;   // the queue's name on its server
    bool local = true;
    bool compartida = false;
};

// The system's queues; replaceable so that tests use a fixture list.
using FuenteColas = std::function<QList<ColaImpresion>()>;
QList<ColaImpresion> ColasCups();
void EstablecerFuenteColas(FuenteColas fuente);  // empty: back to CUPS
QList<ColaImpresion> ColasSistema();
QStringList NombresImpresoras();

// The printer that the process prints on, created on first use on the default queue.
QPrinter& ImpresoraSistema();

// The queue that a stored destination names: a queue, a device URI, a captured LPT
// port, or a "server\share" or "server/share" of a printer connection. Empty when
// nothing matches. Comparisons ignore case.
QString FindPrinterByPort(const QString& nombre);
QString FindPrinterByPort(const QString& nombre, const QList<ColaImpresion>& colas);

// The network path an "LPTn" port is captured to (value "RemotePath" of the user's key
// "Network\LPTn" in the settings store), or the port itself.
QString ResolveLptPort(const QString& puerto);

}  // namespace emission
