// fear-acceso: key files, protected texts and a ready-to-run local installation.
//
//   fear-acceso clave ARCHIVO_CLAVE
//   fear-acceso proteger ARCHIVO_CLAVE        (the plain text comes from standard input)
//   fear-acceso demo CARPETA --base ARCHIVO_SQLITE --sistema-lib CARPETA_BIBLIOTECA
//               [--usuario CUENTA] [--empresa NOMBRE] [--clave LLAVE]
//               [--wsaa URL --wsfe URL --ca ARCHIVO --cert ARCHIVO --key ARCHIVO]

#include "Instalacion.h"

#include "platform/CifradoCadenas.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

const char kUso[] = "Uso:\n"
                    "  fear-acceso clave ARCHIVO_CLAVE\n"
                    "  fear-acceso proteger ARCHIVO_CLAVE   (lee el texto de la entrada estándar)\n"
                    "  fear-acceso demo CARPETA --base ARCHIVO_SQLITE --sistema-lib CARPETA_BIBLIOTECA\n"
                    "              [--usuario CUENTA] [--empresa NOMBRE] [--clave LLAVE]\n"
                    "              [--wsaa URL --wsfe URL --ca ARCHIVO --cert ARCHIVO --key ARCHIVO]\n";

// The text leaves as UTF-8 bytes whatever the locale of the console. The temporary byte array
// lives until fputs returns, so its pointer stays valid for the call.
void imprimir(FILE* salida, const QString& texto) { std::fputs(texto.toUtf8().constData(), salida); }

// Returns the exit code so callers can write `return uso(...)`. Code 2 means a bad command line,
// while main uses 1 for exceptions. An empty error prints the usage text alone.
int uso(const QString& error)
{
    if (!error.isEmpty())
        imprimir(stderr, error + QLatin1Char('\n'));
    std::fputs(kUso, stderr);
    return 2;
}

int proteger(const QString& archivoClave)
{
    QFile entrada;
    if (!entrada.open(stdin, QIODevice::ReadOnly))
        return uso(QStringLiteral("No fue posible leer la entrada estándar."));
    QByteArray texto = entrada.readAll();
    // One trailing line end belongs to the terminal or to echo, not to the text.
    if (texto.endsWith('\n'))
        texto.chop(1);
    // Checked after the line feed because a CRLF ending leaves the CR last only once the LF is
    // gone: "abc\r\n" becomes "abc\r", then "abc". At most one line end goes, so "abc\n\n" keeps
    // its first "\n".
    if (texto.endsWith('\r'))
        texto.chop(1);
    imprimir(stdout, platform::Proteger(QString::fromUtf8(texto), archivoClave) + QLatin1Char('\n'));
    return 0;
}

int demo(const QStringList& args)
{
    instalacion::OpcionesDemo o;
    // value() yields an empty string when the argument is absent, so no size check is needed. A
    // leading "--" means the folder was left out, as in `demo --base x.db`.
    o.carpeta = args.value(2);
    if (o.carpeta.isEmpty() || o.carpeta.startsWith(QLatin1String("--")))
        return uso(QStringLiteral("Falta la carpeta de la instalación."));
    // The pointers lead into `o`, so the loop below writes straight into the options. Fields whose
    // option is not given keep the defaults of OpcionesDemo, such as "DEMO" for the company.
    const QList<std::pair<const char*, QString*>> opciones = {
        {"--base", &o.baseSqlite},  {"--sistema-lib", &o.directorioBiblioteca},
        {"--usuario", &o.usuario},  {"--empresa", &o.empresa},
        {"--clave", &o.clave},      {"--wsaa", &o.urlWsaa},
        {"--wsfe", &o.urlWsfe},     {"--ca", &o.autoridad},
        {"--cert", &o.certificado}, {"--key", &o.clavePrivada}};
    // Arguments 0 to 2 are the program, the command and the folder. Each pass consumes a name and
    // its value: with `--base` at 3, `++i` reads the value at 4 and the next pass starts at 5. A
    // repeated option keeps its last value.
    for (int i = 3; i < args.size(); ++i) {
        QString* destino = nullptr;
        for (const auto& [nombre, valor] : opciones)
            if (args[i] == QLatin1String(nombre))
                destino = valor;
        if (!destino)
            return uso(QStringLiteral("Opción desconocida: %1.").arg(args[i]));
        if (i + 1 >= args.size())
            return uso(QStringLiteral("Falta el valor de %1.").arg(args[i]));
        *destino = args[++i];
    }
    // Tested after the loop because options may come in any order. An option given with an empty
    // value counts as absent too.
    if (o.baseSqlite.isEmpty() || o.directorioBiblioteca.isEmpty())
        return uso(QStringLiteral("Indique --base y --sistema-lib."));
    // A failure here throws up to main, so the lines below reach standard output only for a
    // finished installation.
    const instalacion::Demo d = instalacion::PrepararDemo(o);
    // name=value lines a script can read back.
    const QList<std::pair<const char*, QString>> salida = {{"FEAR_SETTINGS_DIR", d.settingsDir},
                                                           {"FEAR_COMMON_DATA_DIR", d.commonDataDir},
                                                           {"DIRECTORIO_SISTEMA", d.directorioSistema},
                                                           {"DIRECTORIO_TRABAJO", d.directorioTrabajo},
                                                           {"ARCHIVO_INSTALACION", d.archivoInstalacion},
                                                           {"ARCHIVO_CLAVE", d.archivoClave},
                                                           {"USUARIO", d.usuario},
                                                           {"EMPRESA", d.empresa}};
    for (const auto& [nombre, valor] : salida)
        imprimir(stdout, QLatin1String(nombre) + QLatin1Char('=') + valor + QLatin1Char('\n'));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before arguments() is called.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString orden = args.value(1);
    try {
        // A wrong argument count matches no branch and ends at the usage text below. `demo` takes
        // a variable number and checks its own.
        if (orden == QLatin1String("clave") && args.size() == 3) {
            platform::CrearArchivoClave(args[2]);
            return 0;
        }
        if (orden == QLatin1String("proteger") && args.size() == 3)
            return proteger(args[2]);
        if (orden == QLatin1String("demo"))
            return demo(args);
    } catch (const std::exception& e) {
        imprimir(stderr, QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return 1;
    }
    return uso(QString());
}
