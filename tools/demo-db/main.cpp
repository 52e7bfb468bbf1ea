// demo-db: creates the demo company database.
//
//   demo-db --sqlite FILE [--replace]
//   demo-db --sqlite FILE --list-pending
//   demo-db --sqlite FILE --list-vouchers
//   demo-db --sqlite FILE --pending-range
//   demo-db --sqlite FILE --afip-state
//   demo-db --sqlite FILE --large N [--replace]
//   demo-db --sqlserver-script FILE

#include "DemoDb.h"
#include "Listados.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Plain ASCII, so main can convert it with fromLatin1.
const char kUso[] = "Uso:\n"
                    "  demo-db --sqlite ARCHIVO [--replace]\n"
                    "  demo-db --sqlite ARCHIVO --list-pending\n"
                    "  demo-db --sqlite ARCHIVO --list-vouchers\n"
                    "  demo-db --sqlite ARCHIVO --pending-range\n"
                    "  demo-db --sqlite ARCHIVO --afip-state\n"
                    "  demo-db --sqlite ARCHIVO --large N [--replace]\n"
                    "  demo-db --sqlserver-script ARCHIVO\n";

// What the command line asks for. After leer succeeds, exactly one of sqlite and script is filled,
// and at most one kind of listing is chosen.
struct Opciones {
    QString sqlite;
    QString script;
    bool reemplazar = false;
    bool listar = false;
    // --list-vouchers, --pending-range, --afip-state: read-only listings of an existing file.
    QString lectura;
    // Zero means that --large was not given, since leer refuses values below 1.
    int grande = 0;
};

// Writes UTF-8 whatever the locale is. fputs takes the text literally, so a "%" in a file name is
// printed as such.
void imprimir(FILE* salida, const QString& texto) { std::fputs(texto.toUtf8().constData(), salida); }

// Returns the options, or an error text in `error`.
Opciones leer(const QStringList& args, QString& error)
{
    Opciones o;
    bool conGrande = false;
    // Starts at 1 to skip the program name and stops at the first error, which is the one
    // reported.
    for (int i = 1; i < args.size() && error.isEmpty(); ++i) {
        const QString& a = args[i];
        const bool conValor =
            a == QLatin1String("--sqlite") || a == QLatin1String("--sqlserver-script") || a == QLatin1String("--large");
        // Tested before the branches below, since they step to args[++i] without looking at the
        // size again.
        if (conValor && i + 1 >= args.size()) {
            error = QStringLiteral("Falta el valor de %1.").arg(a);
            break;
        }
        if (a == QLatin1String("--sqlite"))
            o.sqlite = args[++i];
        else if (a == QLatin1String("--sqlserver-script"))
            o.script = args[++i];
        else if (a == QLatin1String("--large")) {
            bool ok = false;
            o.grande = args[++i].toInt(&ok);
            // Records that the option was present, which the combination checks at the end ask
            // about.
            conGrande = true;
            if (!ok || o.grande < 1)
                error = QStringLiteral("La cantidad de --large debe ser un número mayor que cero: %1.").arg(args[i]);
        } else if (a == QLatin1String("--replace"))
            o.reemplazar = true;
        else if (a == QLatin1String("--list-pending"))
            o.listar = true;
        else if (a == QLatin1String("--list-vouchers") || a == QLatin1String("--pending-range") ||
                 a == QLatin1String("--afip-state")) {
            // A second listing option is an error even when it repeats the first, because a run
            // prints a single listing.
            if (!o.lectura.isEmpty())
                error = QStringLiteral("%1 no admite otras opciones.").arg(a);
            o.lectura = a;
        } else
            error = QStringLiteral("Opción desconocida: %1.").arg(a);
    }
    // An error from the loop comes first; the combination checks would overwrite its text.
    if (!error.isEmpty())
        return o;
    // The two tests are equal when both files are missing or both are given, and either case is
    // refused. The chain that follows assumes exactly one of them and rejects the options that do
    // not go with the chosen mode.
    if (o.sqlite.isEmpty() == o.script.isEmpty())
        error = QStringLiteral("Indique --sqlite o --sqlserver-script.");
    else if (!o.script.isEmpty() && (o.reemplazar || o.listar || conGrande))
        error = QStringLiteral("--sqlserver-script no admite otras opciones.");
    else if (!o.script.isEmpty() && !o.lectura.isEmpty())
        error = QStringLiteral("--sqlserver-script no admite otras opciones.");
    else if (o.listar && (o.reemplazar || conGrande || !o.lectura.isEmpty()))
        error = QStringLiteral("--list-pending no admite otras opciones.");
    else if (!o.lectura.isEmpty() && (o.reemplazar || conGrande))
        error = QStringLiteral("%1 no admite otras opciones.").arg(o.lectura);
    return o;
}

}  // namespace

// Exit codes: 0 when the work is done, 1 when it fails and 2 for a wrong command line, which also
// prints the usage. Results go to stdout and errors to stderr, so a script can capture the output
// without mixing them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const Opciones o = leer(app.arguments(), error);
    if (!error.isEmpty()) {
        imprimir(stderr, QStringLiteral("demo-db: %1\n").arg(error));
        imprimir(stderr, QString::fromLatin1(kUso));
        return 2;
    }
    // The order of the branches does not decide between modes, as leer has already refused
    // mixtures. The last branch is what remains: --sqlite alone or with --replace.
    try {
        if (!o.script.isEmpty()) {
            demodb::escribirScriptSqlServer(o.script);
            imprimir(stdout, QStringLiteral("Script de SQL Server escrito en %1\n").arg(o.script));
        } else if (o.listar) {
            imprimir(stdout, demodb::listarPendientes(o.sqlite));
        } else if (o.lectura == QLatin1String("--list-vouchers")) {
            imprimir(stdout, demodb::listarComprobantes(o.sqlite));
        } else if (o.lectura == QLatin1String("--pending-range")) {
            // "TYPE FIRST LAST", or nothing when no voucher is pending.
            const demodb::RangoPendiente r = demodb::rangoPendiente(o.sqlite);
            // An empty type is how rangoPendiente says that nothing is pending; the exit code is
            // still 0.
            if (!r.tComp.isEmpty())
                imprimir(stdout, QStringLiteral("%1 %2 %3\n").arg(r.tComp, r.desde, r.hasta));
        } else if (o.lectura == QLatin1String("--afip-state")) {
            imprimir(stdout, demodb::estadoSimulador(o.sqlite));
        } else if (o.grande > 0) {
            demodb::crearBaseGrande(o.sqlite, o.grande, o.reemplazar);
            imprimir(stdout, QStringLiteral("Base de %1 comprobantes creada en %2\n").arg(o.grande).arg(o.sqlite));
        } else {
            demodb::crearDemoSqlite(o.sqlite, o.reemplazar);
            imprimir(stdout, QStringLiteral("Base de demostración creada en %1\n").arg(o.sqlite));
        }
    } catch (const demodb::EArchivoExistente& e) {
        // This handler must stand before the general one. EArchivoExistente is also an
        // infra::Exception, so in the opposite order it would be caught there and the advice about
        // --replace would be lost.
        imprimir(stderr, QStringLiteral("demo-db: %1 Use --replace para reemplazarlo.\n").arg(e.message()));
        return 1;
    } catch (const infra::Exception& e) {
        imprimir(stderr, QStringLiteral("demo-db: %1\n").arg(e.message()));
        return 1;
    }
    return 0;
}
