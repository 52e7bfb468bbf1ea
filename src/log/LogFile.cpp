/*
 * Keeps the one log of the process and sends each entry to a text writer and a view writer,
 * according to what each admits. The free functions take the lock, get the object from Log(),
 * which creates it on first use, and pass the entry on. The first write loads the settings from
 * "Log.Ini", section by section from general to specific. Failures while writing come back as
 * false, so that logging does not interrupt the work being logged.
 */
#include "log/LogFile.h"

#include "infra/Excepciones.h"
#include "log/IniText.h"
#include "log/LogIni.h"
#include "log/NvApplication.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace logfile {

namespace {

// `creado` tells "not tried yet" from "tried, and there is no log", which a null `log` alone could
// not.
struct Global {
    bool creado = false;
    std::unique_ptr<TLogFile> log;
};

// The emission writes from its own thread while a CAE run writes from the window's.
std::recursive_mutex& cerrojo()
{
    // Recursive because Escribir holds it while it calls Log(), which locks it again; a plain
    // mutex would block there.
    static std::recursive_mutex m;
    return m;
}

Global& global()
{
    static Global g;
    return g;
}

// An empty or non-numeric text, such as "12a", gives the default.
int entero(const QString& valor, int porDefecto)
{
    bool ok = false;
    const int n = valor.toInt(&ok);
    return ok ? n : porDefecto;
}

QString soloNombre(const QString& ruta)
{
    static const QRegularExpression separador(QStringLiteral("[/\\\\]"));
    return ruta.section(separador, -1);
}

}  // namespace

// Members are initialised in the order the class declares them, so the names must be declared
// ahead of the writers that receive them.
TLogFile::TLogFile(const QString& rutaEjecutable)
    : rutaEjecutable_(rutaEjecutable), nombreEjecutable_(QFileInfo(rutaEjecutable).fileName()),
      nombrePrograma_(CambiarExtension(nombreEjecutable_, QString())), viewWriter_(nombrePrograma_, rutaEjecutable_),
      textWriter_(nombreEjecutable_)
{}

std::unique_ptr<TLogFile> TLogFile::Crear(const QString& rutaEjecutable)
{
    // Hosted by the COM surrogate, the log would belong to every component it runs.
    if (QFileInfo(rutaEjecutable).fileName().toLower() == QStringLiteral("dllhost.exe"))
        return nullptr;
    return std::make_unique<TLogFile>(rutaEjecutable);
}

void TLogFile::ReiniciarParaPruebas()
{
    const std::lock_guard<std::recursive_mutex> bloqueo(cerrojo());
    global() = Global();
}

bool TLogFile::Escribir(TLogType tipo, const QString& texto)
{
    try {
        if (necesitaConfiguracion_) {
            // Cleared before the read: if that throws, this entry returns false and later ones go
            // on with the settings as they stand, without reading again.
            necesitaConfiguracion_ = false;
            LeerConfiguracion();
        }
        if (!activo_)
            return false;
        bool escrito = false;
        if (textWriter_.Admite(tipo))
            escrito = textWriter_.Escribir(tipo, texto);
        if (viewWriter_.Admite(tipo))
            escrito = viewWriter_.Escribir(tipo, texto);
        return escrito;
    } catch (...) {
        return false;
    }
}

// With the text "Alta" and an EOleException whose message is "x", the entry reads "Alta(Excepción:
// EOleException - x)".
bool TLogFile::EscribirExcepcion(TLogType tipo, const QString& texto, const std::exception& e)
{
    const auto* propia = dynamic_cast<const infra::Exception*>(&e);
    const QString clase = propia ? propia->className() : QStringLiteral("Exception");
    return Escribir(tipo, texto + QStringLiteral("(Excepción: ") + clase + QStringLiteral(" - ") + infra::MensajeDe(e) +
                              QLatin1Char(')'));
}

void TLogFile::LeerConfiguracion()
{
    const QString directorio = TNvApplication::DirectorioComun(QString());
    // Without a common directory the defaults stand; no "Log.Ini" lands in the working folder.
    if (directorio.isEmpty())
        return;
    const IniText ini = PrepararLogIni(directorio + QStringLiteral("Log.Ini"), nombrePrograma_);
    Aplicar(ini, QStringLiteral("GLOBAL"), true);
    Aplicar(ini, nombrePrograma_, false);
    Aplicar(ini, nombrePrograma_ + QLatin1Char('_') + idProceso_, false);
}

void TLogFile::Aplicar(const IniText& ini, const QString& seccion, bool esGlobal)
{
    const auto valor = [&](const char* clave) { return ini.value(seccion, QString::fromUtf8(clave)); };
    // An existing section resets the levels and the size, even for keys it lacks: a size of 2048
    // from GLOBAL returns to 1024 if the program's section omits it. Directory and file name keep
    // their earlier value instead.
    if (ini.hasSection(seccion)) {
        TPropertyTextWriter& texto = textWriter_.Propiedades();
        texto.Level = entero(valor("Archivo_Texto_Nivel"), 1);
        texto.OSCurrentUser = valor("Archivo_Texto_Mostrar_Usuario") == QStringLiteral("1");
        texto.MaxSize = entero(valor("Archivo_Texto_Tamaño_Maximo"), 1024);
        const QString directorio = valor("Archivo_Texto_Directorio");
        if (!directorio.isEmpty())
            texto.Path = directorio.endsWith(QLatin1Char('/')) ? directorio : directorio + QLatin1Char('/');
        const QString nombre = valor("Archivo_Texto_Nombre");
        if (!nombre.isEmpty())
            texto.FileName = nombre;
        // value() trims its result, so an indentation made of blanks has to be written between
        // quotes, which are removed here.
        texto.Tabs = valor("Archivo_Texto_Identacion").remove(QLatin1Char('"'));
        texto.ShowProcessName = esGlobal && !nombre.isEmpty();

        TPropertyViewWriter& visor = viewWriter_.Propiedades();
        visor.Level = entero(valor("Visor_Sucesos_Nivel"), 2048);
        visor.OSCurrentUser = valor("Visor_Sucesos_Mostrar_Usuario") == QStringLiteral("1");
        visor.Source = valor("Visor_Sucesos_Origen");

        // Drops a folder written into the name, with either slash: "logs\a.log" becomes "a.log".
        texto.FileName = soloNombre(texto.FileName);
    }
    activo_ = entero(valor("Debug_Activo"), 1) != 0;
}

TLogFile* Log()
{
    const std::lock_guard<std::recursive_mutex> bloqueo(cerrojo());
    Global& g = global();
    if (!g.creado) {
        // Set before the attempt, so that a null result from Crear is remembered and not tried
        // again on each entry.
        g.creado = true;
        g.log = TLogFile::Crear(TNvApplication::RutaEjecutable());
    }
    return g.log.get();
}

bool Escribir(TLogType tipo, const QString& texto)
{
    // Held for the whole write, so that two threads cannot mix their entries and
    // ReiniciarParaPruebas cannot destroy the log in the middle of one.
    const std::lock_guard<std::recursive_mutex> bloqueo(cerrojo());
    TLogFile* log = Log();
    return log && log->Escribir(tipo, texto);
}

bool EscribirExcepcion(TLogType tipo, const QString& texto, const std::exception& e)
{
    const std::lock_guard<std::recursive_mutex> bloqueo(cerrojo());
    TLogFile* log = Log();
    return log && log->EscribirExcepcion(tipo, texto, e);
}

}  // namespace logfile
