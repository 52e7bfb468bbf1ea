/*
 * Turns a caught exception into the text shown to the user. TranslateExc writes the message to
 * both traces, asks NumeroMensajeExcepcion for a number and reads that number's text from the
 * message table. The number comes from the exception's type or class name, refined by its error
 * code or by fragments of its message; 0 means that no number was found. Some OLE codes need a
 * further step through TraducirErrorSqlServer, which also looks at the provider and the wording.
 */
#include "infra/TraduccionErrores.h"

#include "infra/Excepciones.h"
#include "infra/TablaMensajes.h"
#include "infra/Trazas.h"

#include <QHash>

#include <new>
#include <utility>

namespace infra {

namespace {

// Marks the entries of numeroOleException whose code is too broad to pick a message by itself. It
// is negative so that it cannot be mistaken for a message number, and it never leaves that
// function. A code marked with it also needs a case in TraducirErrorSqlServer, or it would come
// back as 0.
constexpr int kSql = -1;

// Codes are compared as 32-bit HRESULTs, whether they arrive signed or unsigned.
quint32 hresult(qint64 codigo) { return static_cast<quint32>(codigo); }

// Linear search: the first match wins and `otro` stands for a code not listed. Keys are 64-bit so
// that negative codes and large HRESULTs both fit. 0x80004005 is the key 2147500037, so it must
// pass through hresult() first: its signed form, -2147467259, would not match.
int buscar(std::initializer_list<std::pair<qint64, int>> tabla, qint64 codigo, int otro)
{
    for (const auto& [clave, numero] : tabla)
        if (clave == codigo)
            return numero;
    return otro;
}

int numeroEntradaSalida(int codigo)
{
    return buscar({{2, 65}, {3, 66}, {4, 67}, {5, 68}, {100, 69}, {101, 70}, {106, 71}}, codigo, 3);
}

// Resolves the contiguous range by arithmetic, the other codes by table and the kSql entries by
// message text. Only that last step can give 0; NumeroMensajeExcepcion then goes on to the class
// table, which gives 62, the same number as an unlisted code here.
int numeroOleException(const EOleException& e)
{
    const quint32 codigo = hresult(e.errorCode());
    // Ten consecutive codes map to ten consecutive numbers: 3704 gives 85 and 3713 gives 94. 3714
    // is outside the range and has no table entry, so it ends as 62, while 3715 picks up again at
    // 95.
    if (codigo >= 3704 && codigo <= 3713)
        return 85 + static_cast<int>(codigo - 3704);
    const int numero = buscar(
        {
            {0x80004005, kSql}, {0x80040E07, kSql}, {0x80040E14, kSql}, {0x80040E23, 148}, {0x80040E2F, kSql},
            {0x80040E31, 147},  {0x80040E37, 146},  {0x80040E38, 145},  {0x80040E4D, 144}, {0x80071500, 115},
            {0x80071501, 117},  {0x800A0BCD, 143},  {0x800A0CC1, 142},  {0x800A0E7A, 174}, {0x800A1002, 124},
            {0x800A1003, 109},  {0x800A1004, 110},  {0x800A1005, 112},  {0x800A1006, 111}, {0x800A1007, 119},
            {0x800A1008, 122},  {0x800A1009, 108},  {0x800A1010, 114},  {0x800A1011, 107}, {0x800A1012, 121},
            {0x800A1013, 120},  {0x800A1014, 116},  {0x800A1015, 118},  {0x800A1016, 113}, {0x800A10FF, 123},
            {0xF3329D23, 125},  {3001, 76},         {3021, 77},         {3219, 78},        {3246, 79},
            {3251, 80},         {3265, 81},         {3367, 82},         {3420, 83},        {3421, 84},
            {3715, 95},         {3716, 96},
        },
        codigo, 62);
    return numero == kSql ? TraducirErrorSqlServer(e) : numero;
}

int numeroOleSysError(qint64 codigoOriginal)
{
    const quint32 codigo = hresult(codigoOriginal);
    if (codigo == 0x800706BA)
        return 164;
    if (codigo == 8204 || codigo == 454412)
        return 126;
    // Never 0, which matters because EOLESYSERROR has no entry in the class table to fall back on.
    return 61;
}

// Codes are compared with their sign: 20 and -20 are different keys, giving 201 and 177. Two codes
// may share a number, as 20 and -340 do, and an unlisted one gives 255.
int numeroCodeBase(int codigo)
{
    return buscar(
        {
            {20, 201},    {-10, 176},   {-20, 177},   {-30, 178},   {-40, 179},   {-50, 180},   {-60, 181},
            {-61, 182},   {-62, 183},   {-63, 184},   {-64, 185},   {-69, 186},   {-70, 187},   {-80, 188},
            {-90, 189},   {-110, 190},  {-120, 191},  {-200, 192},  {-210, 193},  {-220, 194},  {-230, 195},
            {-240, 196},  {-250, 197},  {-300, 198},  {-310, 199},  {-330, 200},  {-340, 201},  {-350, 202},
            {-400, 203},  {-410, 204},  {-420, 205},  {-422, 206},  {-425, 207},  {-440, 209},  {-450, 210},
            {-460, 211},  {-470, 212},  {-480, 213},  {-490, 214},  {-500, 215},  {-510, 216},  {-610, 217},
            {-620, 218},  {-630, 219},  {-710, 220},  {-720, 221},  {-730, 222},  {-910, 223},  {-920, 224},
            {-930, 225},  {-935, 226},  {-940, 227},  {-950, 228},  {-960, 229},  {-970, 230},  {-1110, 231},
            {-1120, 232}, {-1200, 233}, {-1210, 234}, {-1220, 235}, {-1230, 236}, {-1240, 237}, {-1300, 238},
            {-1310, 239}, {-1312, 240}, {-1330, 241}, {-1340, 242}, {-1350, 243}, {-1360, 244}, {-1370, 245},
            {-1380, 246}, {-1400, 247}, {-1410, 248}, {-1420, 249}, {-1430, 250}, {-2100, 251}, {-2110, 252},
            {-2120, 253},
        },
        codigo, 255);
}

// The tests run in order and the first match decides, so a message with both "is not a valid" and
// "must have a value" gives 132. Only the duplicate-key test ignores case. The final 127 covers
// the remaining texts, so the result is never 0.
int numeroDatabaseError(const QString& mensaje)
{
    if (mensaje.contains(QLatin1String("Cannot insert duplicate key row in object"), Qt::CaseInsensitive))
        return 150;
    if (mensaje.contains(QLatin1String("is not a valid")))
        return 132;
    if (mensaje.contains(QLatin1String("must have a value")))
        return 175;
    if (mensaje.contains(QLatin1String("algunos valores han cambiado")) ||
        mensaje.contains(QLatin1String("values may have been changed")))
        return 145;
    return 127;
}

// Keys are upper case because the lookup upper-cases the class name first; a mixed-case key would
// never be found. EDATABASEERROR needs no entry, as its branch always ends in a number, but
// EOLEEXCEPTION has one because its branch can yield 0.
const QHash<QString, int>& tablaClases()
{
    static const QHash<QString, int> tabla{
        {QStringLiteral("EOUTOFMEMORY"), 1},
        {QStringLiteral("EOUTOFRESOURCES"), 2},
        {QStringLiteral("ECOMPONENTERROR"), 4},
        {QStringLiteral("EINTERROR"), 5},
        {QStringLiteral("EDIVBYZERO"), 6},
        {QStringLiteral("ERANGEERROR"), 7},
        {QStringLiteral("EDYNARRAYRANGEERROR"), 8},
        {QStringLiteral("EINTOVERFLOW"), 9},
        {QStringLiteral("EMATHERROR"), 10},
        {QStringLiteral("EINVALIDOP"), 11},
        {QStringLiteral("EZERODIVIDE"), 12},
        {QStringLiteral("EOVERFLOW"), 13},
        {QStringLiteral("EUNDERFLOW"), 14},
        {QStringLiteral("EINVALIDPOINTER"), 15},
        {QStringLiteral("EINVALIDCAST"), 16},
        {QStringLiteral("ECONVERTERROR"), 17},
        {QStringLiteral("EACCESSVIOLATION"), 18},
        {QStringLiteral("EPRIVILEGE"), 19},
        {QStringLiteral("ESTACKOVERFLOW"), 20},
        {QStringLiteral("ECONTROLC"), 21},
        {QStringLiteral("EVARIANTERROR"), 22},
        {QStringLiteral("EPROPREADONLY"), 23},
        {QStringLiteral("EPROPWRITEONLY"), 24},
        {QStringLiteral("EEXTERNALEXCEPTION"), 25},
        {QStringLiteral("EASSERTIONFAILED"), 26},
        {QStringLiteral("EABSTRACTERROR"), 27},
        {QStringLiteral("EINTFCASTERROR"), 28},
        {QStringLiteral("EINVALIDCONTAINER"), 29},
        {QStringLiteral("EINVALIDINSERT"), 30},
        {QStringLiteral("EPACKAGEERROR"), 31},
        {QStringLiteral("EWIN32ERROR"), 32},
        {QStringLiteral("ESTREAMERROR"), 33},
        {QStringLiteral("EFCREATEERROR"), 34},
        {QStringLiteral("EFOPENERROR"), 35},
        {QStringLiteral("EFILERERROR"), 36},
        {QStringLiteral("EREADERROR"), 37},
        {QStringLiteral("EWRITEERROR"), 38},
        {QStringLiteral("ECLASSNOTFOUND"), 39},
        {QStringLiteral("EMETHODNOTFOUND"), 40},
        {QStringLiteral("EINVALIDIMAGE"), 41},
        {QStringLiteral("ERESNOTFOUND"), 42},
        {QStringLiteral("ELISTERROR"), 43},
        {QStringLiteral("EBITSERROR"), 44},
        {QStringLiteral("ESTRINGLISTERROR"), 45},
        {QStringLiteral("EPARSERERROR"), 46},
        {QStringLiteral("EINVALIDOPERATION"), 47},
        {QStringLiteral("ETHREAD"), 48},
        {QStringLiteral("EINVALIDGRAPHICOPERATION"), 50},
        {QStringLiteral("EPRINTER"), 51},
        {QStringLiteral("EMENUERROR"), 52},
        {QStringLiteral("EDBEDITERROR"), 53},
        {QStringLiteral("ENORESULTSET"), 54},
        {QStringLiteral("ETREEVIEWERROR"), 55},
        {QStringLiteral("EDATETIMEERROR"), 56},
        {QStringLiteral("EREGISTRYEXCEPTION"), 57},
        {QStringLiteral("EPROPERTYERROR"), 58},
        {QStringLiteral("EINVALIDGRIDOPERATION"), 59},
        {QStringLiteral("EOLEERROR"), 60},
        {QStringLiteral("EOLEEXCEPTION"), 62},
        {QStringLiteral("EOLECTRLERROR"), 63},
        {QStringLiteral("EINVALIDARGUMENT"), 64},
        {QStringLiteral("EDSWRITER"), 72},
        {QStringLiteral("ESOCKETERROR"), 73},
        {QStringLiteral("ESOCKETCONNECTIONERROR"), 74},
        {QStringLiteral("EINTERPRETERERROR"), 75},
        {QStringLiteral("EUPDATEERROR"), 128},
        {QStringLiteral("EOLEREGISTRATIONERROR"), 129},
        {QStringLiteral("EPROPERTYCONVERTERROR"), 130},
        {QStringLiteral("ESAFECALLEXCEPTION"), 131},
    };
    return tabla;
}

// Gives the name that the classification runs on. std::bad_alloc is presented as EOutOfMemory so
// that it meets its entry in the class table and gets number 1; other standard exceptions become
// "Exception", which is not listed and so gives 0.
QString nombreClase(const std::exception& e)
{
    if (const auto* propia = dynamic_cast<const Exception*>(&e))
        return propia->className();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

}  // namespace

// Separates broad codes by fragments of the message. The source must equal the provider name
// exactly, case included; for another source the answer is 0, as the fragments are matched against
// SQL Server's English wording.
int TraducirErrorSqlServer(const EOleException& e)
{
    if (e.source() != QLatin1String("Microsoft OLE DB Provider for SQL Server"))
        return 0;
    const QString& mensaje = e.message();
    const auto contiene = [&mensaje](const char* fragmento) {
        return mensaje.contains(QLatin1String(fragmento), Qt::CaseInsensitive);
    };

    switch (hresult(e.errorCode())) {
    case 0x80040E14:
    case 0x80040E2F: {
        // The first match wins here, so the order decides when a text holds two fragments: one
        // with both "INSERT statement conflicted" and "Violation of PRIMARY KEY constraint" gives
        // 156, not 158.
        static const std::pair<const char*, int> fragmentos[] = {
            {"Cannot insert the value NULL into column", 149},
            {"Cannot insert duplicate key row in object", 150},
            {"Incorrect syntax near ", 151},
            {"Distributed transaction completed", 152},
            {"A column insert or update conflicts with a rule imposed by a previous CREATE RULE statement", 153},
            {"Invalid column name", 154},
            {"UPDATE statement conflicted", 155},
            {"INSERT statement conflicted", 156},
            {"DELETE statement conflicted", 157},
            {"Violation of PRIMARY KEY constraint", 158},
            {"Violation of UNIQUE KEY constraint", 161},
        };
        for (const auto& [fragmento, numero] : fragmentos)
            if (contiene(fragmento))
                return numero;
        return 0;
    }
    case 0x80040E07:
        return contiene("The conversion of a char data type to a datetime data type resulted in an "
                        "out-of-range datetime value")
                   ? 256
                   : 0;
    case 0x80004005: {
        // Every test runs; a later match wins.
        int numero = 0;
        if (contiene("[DBNMPNTW]Specified SQL server not found"))
            numero = 159;
        if (contiene("Cannot open database requested in login"))
            numero = 160;
        if (contiene("was deadlocked on lock resources with another process and has been chosen as the "
                     "deadlock victim. Rerun the transaction"))
            numero = 257;
        return numero;
    }
    default:
        return 0;
    }
}

int NumeroMensajeExcepcion(const std::exception& e)
{
    // Tested by type and before the name, so that descendants of EInOutError are caught here too,
    // unlike the classes compared by name below.
    if (const auto* io = dynamic_cast<const EInOutError*>(&e))
        return numeroEntradaSalida(io->errorCode());

    // Exact class names: a descendant with a name of its own is not classified as its base.
    const QString clase = nombreClase(e).toUpper();
    int numero = 0;
    if (clase == QLatin1String("EOLEEXCEPTION")) {
        if (const auto* ole = dynamic_cast<const EOleException*>(&e))
            numero = numeroOleException(*ole);
    } else if (clase == QLatin1String("EOLESYSERROR")) {
        if (const auto* sys = dynamic_cast<const EOleSysError*>(&e))
            numero = numeroOleSysError(sys->errorCode());
    } else if (clase == QLatin1String("ECODEBASE")) {
        if (const auto* cb = dynamic_cast<const ECodeBase*>(&e))
            numero = numeroCodeBase(cb->errorCode());
    } else if (clase == QLatin1String("EDATABASEERROR")) {
        numero = numeroDatabaseError(MensajeDe(e));
    } else if (clase == QLatin1String("EINVALIDGRAPHIC")) {
        numero = MensajeDe(e).contains(QLatin1String("clipboard")) ? 133 : 49;
    }

    // Still 0 means that the branches gave no answer. An EQuil uses its code only when its message
    // is blank: code 300 without text gives 300, but with a text the result is 0 and TranslateExc
    // shows that text. For other classes the table decides, and an unlisted name gives 0.
    if (numero == 0) {
        if (clase == QLatin1String("EQUIL")) {
            const auto* quil = dynamic_cast<const EQuil*>(&e);
            if (quil && quil->message().trimmed().isEmpty())
                numero = quil->errorCode();
        } else {
            numero = tablaClases().value(clase, 0);
        }
    }
    return numero;
}

QString RutaTablaMensajes() { return CarpetaEjecutable() + QStringLiteral("/Quil_msg.atg"); }

QString TranslateExc(const std::exception& e) noexcept
{
    // The function is noexcept, so an exception escaping from the traces or the table would end
    // the program. The catch returns a fixed QStringLiteral instead, which needs no heap memory
    // and so also serves when memory has run out.
    try {
        const QString mensaje = MensajeDe(e);
        // Both traces come before the classification, so they are given the raw message even when
        // the translation later fails or replaces it.
        EscribirLogFiltrado(QStringLiteral("TranslateExc"), mensaje, QString());
        EscribirLogDepuracion(QStringLiteral("TranslateExc"), mensaje);
        const int numero = NumeroMensajeExcepcion(e);
        // An error without number and without text would reach the user as nothing at all:
        // it shows the table's general message instead.
        if (numero == 0 && !mensaje.trimmed().isEmpty())
            return mensaje;
        return LeerMensajeError(RutaTablaMensajes(), numero);
    } catch (...) {
        return QStringLiteral("Falló la creación de la Excepción");
    }
}

}  // namespace infra
