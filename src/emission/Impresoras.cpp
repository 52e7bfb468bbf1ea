/*
 * Lists the system's print queues and finds the one that a stored destination names.
 * ColasSistema() asks the function kept in fuente(), or CUPS when that is empty, and the
 * one-argument FindPrinterByPort() searches a fresh list on each call. The search goes from the
 * most exact match to the loosest, so the order of its loops decides which queue wins.
 */
#include "emission/Impresoras.h"

#include "platform/Ajustes.h"

#include "platform/SettingsStore.h"

#include <QPrinter>
#include <QUrl>

#include <cups/cups.h>

#include <memory>

namespace emission {

namespace {

FuenteColas& fuente()
{
    static FuenteColas f;
    return f;
}

bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString ultimoComponente(const QString& nombre)
{
    // lastIndexOf gives -1 for a separator that is absent, so a text with none of them comes back
    // whole: "\\srv\hp" gives "hp" and "hp" stays "hp".
    const qsizetype corte = std::max({nombre.lastIndexOf(QLatin1Char('\\')), nombre.lastIndexOf(QLatin1Char(':')),
                                      nombre.lastIndexOf(QLatin1Char('/'))});
    return nombre.mid(corte + 1);
}

QString opcion(const cups_dest_t& d, const char* nombre)
{
    return QString::fromUtf8(cupsGetOption(nombre, d.num_options, d.options));
}

}  // namespace

QList<ColaImpresion> ColasCups()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QList<ColaImpresion> colas;
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        // An instance is a saved set of options for a queue that is also listed without one;
        // keeping it would repeat the queue's name.
        if (d.instance)
            continue;
        ColaImpresion c;
        c.nombre = QString::fromUtf8(d.name);
        c.puerto = opcion(d, "device-uri");
        c.compartida = opcion(d, "printer-is-shared") == QLatin1String("true");
        const QUrl uri(opcion(d, "printer-uri-supported"));
        const bool remota = !c.puerto.isEmpty()
                                ? false
                                : (uri.isValid() && !uri.host().isEmpty() && uri.host() != QLatin1String("localhost"));
        if (remota) {
            c.local = false;
            c.servidor = uri.host();
            c.recurso = ultimoComponente(uri.path());
        } else {
            c.recurso = c.compartida ? c.nombre : QString();
        }
        colas.append(c);
    }
    // The strings of d belong to dests, so they are freed only after their copies are in colas.
    cupsFreeDests(n, dests);
    return colas;
}

void EstablecerFuenteColas(FuenteColas f) { fuente() = std::move(f); }

QList<ColaImpresion> ColasSistema() { return fuente() ? fuente()() : ColasCups(); }

QStringList NombresImpresoras()
{
    QStringList nombres;
    for (const ColaImpresion& c : ColasSistema())
        nombres << c.nombre;
    return nombres;
}

QPrinter& ImpresoraSistema()
{
    static std::unique_ptr<QPrinter> impresora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *impresora;
}

QString FindPrinterByPort(const QString& nombre) { return FindPrinterByPort(nombre, ColasSistema()); }

QString FindPrinterByPort(const QString& nombre, const QList<ColaImpresion>& colas)
{
    const QString f = ultimoComponente(nombre);
    for (const ColaImpresion& c : colas)
        if (c.local && !c.puerto.isEmpty() && igual(c.puerto, nombre))
            return c.nombre;
    // Here a queue on a captured LPT port is found by the network path of the capture, and a local
    // queue by its bare name.
    for (const ColaImpresion& c : colas)
        if (c.local && ((!c.puerto.isEmpty() && igual(ResolveLptPort(c.puerto), nombre)) || igual(c.nombre, f)))
            return c.nombre;
    for (const ColaImpresion& c : colas)
        if ((c.local || c.compartida) && (igual(c.nombre, f) || (!c.recurso.isEmpty() && igual(c.recurso, f))))
            return c.nombre;
    for (const ColaImpresion& c : colas) {
        if (c.local)
            continue;
        // For server "srv" and share "hp" this matches "srv\hp", "srv/hp" and "\\srv\hp".
        const QString ruta = c.servidor + QLatin1Char('\\') + c.recurso;
        if (igual(c.nombre, nombre) || igual(ruta, nombre) ||
            igual(c.servidor + QLatin1Char('/') + c.recurso, nombre) || igual(QStringLiteral("\\\\") + ruta, nombre))
            return c.nombre;
    }
    return QString();
}

QString ResolveLptPort(const QString& puerto)
{
    if (!puerto.toUpper().startsWith(QLatin1String("LPT")))
        return puerto;
    const QString capturado = platform::ajustes::PuertoCapturado(puerto);
    return capturado.isEmpty() ? puerto : capturado;
}

}  // namespace emission
