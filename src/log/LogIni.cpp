/*
 * Creates and upgrades the log's INI file. PrepararLogIni is the way in: it builds a missing file
 * from the help and default blocks, adds whichever of the two an existing file lacks, and returns
 * the parsed settings. The help is laid out line by line at a fixed width, with a type table drawn
 * from the LogType functions, so a new type shows up there by itself. Both blocks end in a line
 * break, which lets them be placed in front of one another or of older content.
 */
#include "log/LogIni.h"

#include "log/LogType.h"
#include "log/NvApplication.h"

#include <QFileInfo>

namespace logfile {

namespace {

// Full width of a help line, borders included: 3 characters for ";* ", 75 - 5 = 70 for the text
// and 2 for " *".
constexpr int kAncho = 75;
const QString kFinLinea = QStringLiteral("\r\n");
const QString kGlobal = QStringLiteral("GLOBAL");
const QString kAyuda = QStringLiteral("LogFileHelp");

// leftJustified pads but does not cut, so a text over 70 characters would push the right border
// out of line.
QString lineaAyuda(const QString& texto)
{
    return QStringLiteral(";* ") + texto.leftJustified(kAncho - 5) + QStringLiteral(" *") + kFinLinea;
}

// The columns take 15 + 10 + 12 + 9 = 46 characters, which fits the 70 of a help line as long as
// no cell outgrows its column.
QString filaTipos(const QString& nombre, const QString& etiqueta, const QString& binario, const QString& decimal)
{
    return lineaAyuda(nombre.leftJustified(15) + etiqueta.leftJustified(10) + binario.rightJustified(12) +
                      decimal.rightJustified(9));
}

QString tablaTipos()
{
    QString tabla = filaTipos(QStringLiteral("Tipo"), QStringLiteral("Etiqueta"), QStringLiteral("Binario"),
                              QStringLiteral("Decimal"));
    for (int i = 0; i < kCantidadTiposLog; ++i) {
        const auto tipo = static_cast<TLogType>(i);
        const int bit = BitNivel(tipo);
        const QString etiqueta = Etiqueta(tipo).isEmpty() ? QStringLiteral("(vacía)") : Etiqueta(tipo);
        // Twelve digits are enough for the highest bit, 2048 = 100000000000; ltAudit, with bit 4,
        // shows as 000000000100.
        tabla += filaTipos(NombreTipo(tipo), etiqueta, QString::number(bit, 2).rightJustified(12, QLatin1Char('0')),
                           QString::number(bit));
    }
    return tabla + lineaAyuda(QStringLiteral("Un tipo con bit 0 se escribe siempre."));
}

// The file is rewritten only after a successful read: without the old text, the write would leave
// the new block alone in place of the user's settings.
void anteponer(const QString& ruta, const QString& texto)
{
    bool leido = false;
    const QString anterior = readTextFile(ruta, &leido);
    if (leido)
        writeTextFile(ruta, texto + anterior);
}

}  // namespace

QString BloqueAyuda()
{
    const QString marco = QLatin1Char(';') + QString(kAncho - 1, QLatin1Char('*')) + kFinLinea;
    QString b = QLatin1Char('[') + kAyuda + QLatin1Char(']') + kFinLinea + marco;
    // Converting from UTF-8 before padding makes an accented letter count as one character, which
    // keeps the right border aligned.
    for (const char* texto : {
             "LOG.INI: CONFIGURACIÓN DEL ARCHIVO DE LOG",
             "",
             "Este archivo se crea automáticamente la primera vez que un programa",
             "escribe en el log, con esta ayuda y la configuración por defecto.",
             "",
             "La sección [GLOBAL] tiene la configuración de todos los mensajes.",
             "Una sección con el nombre de un programa (sin extensión) la",
             "especializa para ese programa, y una sección con el nombre del",
             "programa seguido de \"_\" y un identificador la especializa aún más.",
             "Una clave que falta en una sección existente toma su valor por",
             "defecto. Los cambios rigen desde la próxima ejecución del programa.",
             "",
             "CLAVES (valor por defecto entre paréntesis)",
             "Debug_Activo (1): 1 escribe, 0 no escribe nada.",
             "Archivo_Texto_Nivel (1): nivel del archivo de texto (suma de bits).",
             "Archivo_Texto_Mostrar_Usuario (0): 1 agrega el usuario de Windows.",
             "Archivo_Texto_Tamaño_Maximo (1024): tamaño máximo en KB; al",
             "  superarlo el archivo se renombra a .bak; 0 o menos no limita.",
             "Archivo_Texto_Directorio: directorio del archivo de texto.",
             "Archivo_Texto_Nombre: nombre del archivo de texto (sin valor, el del",
             "  programa con extensión .log).",
             "Archivo_Texto_Identacion (vacío): texto de cada nivel de",
             "  identación; se quitan las comillas dobles.",
             "Visor_Sucesos_Nivel (2048): nivel del visor de sucesos.",
             "Visor_Sucesos_Mostrar_Usuario (0): 1 agrega el usuario de Windows.",
             "Visor_Sucesos_Origen (vacío): origen de los sucesos.",
             "",
             "TIPOS DE MENSAJE",
         })
        b += lineaAyuda(QString::fromUtf8(texto));
    b += tablaTipos();
    // With level 12 = 4 + 8, NivelAdmite gets 12 & 8 = 8 for ltMsg and lets it through, but 12 & 1
    // = 0 for ltFail and holds it back.
    for (const char* texto : {
             "",
             "EJEMPLO",
             "Archivo_Texto_Nivel = 12 escribe ltAudit (4) y ltMsg (8).",
         })
        b += lineaAyuda(QString::fromUtf8(texto));
    return b + marco;
}

// Building this text also creates the Logs folder, through DirectorioComun; if that fails, the
// directory value is left empty.
QString BloqueConfiguracion(const QString& programa)
{
    const QStringList lineas = {
        QLatin1Char('[') + kGlobal + QLatin1Char(']'),
        QStringLiteral("Debug_Activo=1"),
        QStringLiteral("Archivo_Texto_Nivel=1"),
        QStringLiteral("Archivo_Texto_Mostrar_Usuario=0"),
        QStringLiteral("Archivo_Texto_Tamaño_Maximo=1024"),
        QStringLiteral("Archivo_Texto_Directorio=") + TNvApplication::DirectorioComun(QStringLiteral("Logs")),
        QStringLiteral("Archivo_Texto_Nombre="),
        QStringLiteral("Archivo_Texto_Identacion=\" \""),
        QStringLiteral("Visor_Sucesos_Nivel=0"),
        QStringLiteral("Visor_Sucesos_Mostrar_Usuario=0"),
        QStringLiteral("Visor_Sucesos_Origen=") + programa,
    };
    return lineas.join(kFinLinea) + kFinLinea;
}

IniText PrepararLogIni(const QString& ruta, const QString& programa)
{
    if (!QFileInfo::exists(ruta))
        writeTextFile(ruta, BloqueAyuda() + BloqueConfiguracion(programa));
    // Still missing here means the creation failed, so the caller gets empty settings.
    if (!QFileInfo::exists(ruta))
        return {};

    // A file that cannot be read now is left alone rather than taken for an empty one.
    bool leido = false;
    IniText ini(readTextFile(ruta, &leido));
    if (!leido)
        return {};
    const bool global = ini.hasSection(kGlobal);
    const bool ayuda = ini.hasSection(kAyuda);
    if (global && !ayuda) {
        // The help holds nothing but comment lines, so the settings already read stay valid and
        // need no second read.
        anteponer(ruta, BloqueAyuda());
    } else if (ayuda && !global) {
        // This run keeps the settings as read; the new GLOBAL takes effect at the next one.
        IniText sinAyuda = ini;
        // The old help goes out of the copy so that the rewritten file carries one help block,
        // followed by the new GLOBAL and then the remaining sections.
        sinAyuda.removeSection(kAyuda);
        writeTextFile(ruta, BloqueAyuda() + BloqueConfiguracion(programa) + sinAyuda.text());
    } else if (!global && !ayuda) {
        anteponer(ruta, BloqueAyuda() + BloqueConfiguracion(programa));
        // Read again so that the GLOBAL just added already applies to this run.
        ini = IniText(readTextFile(ruta));
    }
    return ini;
}

}  // namespace logfile
