/*
 * Fixes how an exception becomes the text shown to the user. NumeroMensajeExcepcion picks a number
 * from the class, the error code or the message; for errors whose source is SQL Server some codes
 * also go by message fragments, which TraducirErrorSqlServer covers. TranslateExc then gives the
 * row of that number in the installed table, or the exception's own message when there is no
 * number, and writes it to the traces. Most tests are lists of cases run through comprobar, where
 * 0 means that no number applies.
 */
#include "infra/TraduccionErrores.h"
#include "infra/Excepciones.h"
#include "infra/TablaMensajes.h"
#include "support/EntornoTrazas.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

using namespace infra;

namespace {

// The message fragments are looked at when the source is exactly this text, upper and lower case
// included.
const QString kSqlServer = QStringLiteral("Microsoft OLE DB Provider for SQL Server");

// An error whose class name is whatever the case needs.
class ClaseNombrada : public Exception {
public:
    ClaseNombrada(QString nombre, QString mensaje = QStringLiteral("mensaje propio"))
        : Exception(std::move(mensaje)), nombre_(std::move(nombre))
    {}
    // The translation asks for this name, so one C++ class can take the place of many that have no
    // type of their own here.
    QString className() const override { return nombre_; }

private:
    QString nombre_;
};

// A descendant of an I/O error with a name of its own.
class EInOutErrorPropio : public EInOutError {
public:
    using EInOutError::EInOutError;
    // The name is in no list, yet code 5 must still give 68: I/O errors are recognised by their
    // type, so their descendants count too.
    QString className() const override { return QStringLiteral("EInOutErrorPropio"); }
};

// The pointer keeps the exception whole; a copy into std::exception would lose the derived type,
// the code and the name that decide the number. The description is not owned, so it must outlive
// the case, as a literal does.
struct Caso {
    const char* descripcion;
    std::shared_ptr<const std::exception> excepcion;
    int numero;
};

// The object is built with its real type and then seen through the base, which suits classes with
// different constructor arguments.
template <typename E, typename... Args>
std::shared_ptr<const std::exception> crear(Args&&... args)
{
    return std::make_shared<E>(std::forward<Args>(args)...);
}

void comprobar(const std::vector<Caso>& casos)
{
    // Each case is checked even after another fails, and the trace adds its description to the
    // failure. The pointer is followed without a test, so a case must hold an exception.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descripcion);
        EXPECT_EQ(NumeroMensajeExcepcion(*c.excepcion), c.numero);
    }
}

// Puts the code first, while the exception takes the message first. The code has 64 bits, so
// 0x80040E23 arrives as a positive number and its negative 32-bit form can be given as well.
std::shared_ptr<const std::exception> ole(qint64 codigo, const char* mensaje = "error",
                                          const QString& origen = kSqlServer)
{
    return crear<EOleException>(QString::fromUtf8(mensaje), codigo, origen);
}

}  // namespace

TEST(NumeroMensajeExcepcion, ErroresDeEntradaSalidaPorCodigo)
{
    // Seven codes have a number of their own, and any other, 0 included, gives the general 3.
    comprobar({
        {"2", crear<EInOutError>(QStringLiteral("x"), 2), 65},
        {"3", crear<EInOutError>(QStringLiteral("x"), 3), 66},
        {"4", crear<EInOutError>(QStringLiteral("x"), 4), 67},
        {"5", crear<EInOutError>(QStringLiteral("x"), 5), 68},
        {"100", crear<EInOutError>(QStringLiteral("x"), 100), 69},
        {"101", crear<EInOutError>(QStringLiteral("x"), 101), 70},
        {"106", crear<EInOutError>(QStringLiteral("x"), 106), 71},
        {"32, any other code", crear<EInOutError>(QStringLiteral("x"), 32), 3},
        {"0", crear<EInOutError>(QStringLiteral("x"), 0), 3},
        {"descendant with its own name", crear<EInOutErrorPropio>(QStringLiteral("x"), 5), 68},
    });
}

TEST(NumeroMensajeExcepcion, OleExceptionPorCodigoTablaA)
{
    // These codes count whatever the source, as the case from another provider shows. The value
    // 0xF3329D23 and -214786781 are the same 32 bits read without and with sign, so both give 125.
    // A code outside the table gives 62, the general number of this class.
    std::vector<Caso> casos = {
        {"0x80040E23", ole(0x80040E23), 148},
        {"0x80040E31", ole(0x80040E31), 147},
        {"0x80040E37", ole(0x80040E37), 146},
        {"0x80040E38", ole(0x80040E38), 145},
        {"0x80040E4D", ole(0x80040E4D), 144},
        {"0x80071500", ole(0x80071500), 115},
        {"0x80071501", ole(0x80071501), 117},
        {"0x800A0BCD", ole(0x800A0BCD), 143},
        {"0x800A0CC1", ole(0x800A0CC1), 142},
        {"0x800A0E7A", ole(0x800A0E7A), 174},
        {"0x800A1002", ole(0x800A1002), 124},
        {"0x800A1003", ole(0x800A1003), 109},
        {"0x800A1004", ole(0x800A1004), 110},
        {"0x800A1005", ole(0x800A1005), 112},
        {"0x800A1006", ole(0x800A1006), 111},
        {"0x800A1007", ole(0x800A1007), 119},
        {"0x800A1008", ole(0x800A1008), 122},
        {"0x800A1009", ole(0x800A1009), 108},
        {"0x800A1010", ole(0x800A1010), 114},
        {"0x800A1011", ole(0x800A1011), 107},
        {"0x800A1012", ole(0x800A1012), 121},
        {"0x800A1013", ole(0x800A1013), 120},
        {"0x800A1014", ole(0x800A1014), 116},
        {"0x800A1015", ole(0x800A1015), 118},
        {"0x800A1016", ole(0x800A1016), 113},
        {"0x800A10FF", ole(0x800A10FF), 123},
        {"0xF3329D23", ole(0xF3329D23), 125},
        {"-214786781", ole(-214786781), 125},
        {"3001", ole(3001), 76},
        {"3021", ole(3021), 77},
        {"3219", ole(3219), 78},
        {"3246", ole(3246), 79},
        {"3251", ole(3251), 80},
        {"3265", ole(3265), 81},
        {"3367", ole(3367), 82},
        {"3420", ole(3420), 83},
        {"3421", ole(3421), 84},
        {"3715", ole(3715), 95},
        {"3716", ole(3716), 96},
        {"3714 is not in the table", ole(3714), 62},
        {"unknown code", ole(0x80040E99), 62},
        {"another provider's table code", ole(3001, "x", "Otro"), 76},
    };
    // This stretch is consecutive on both sides, from 3704 with 85 to 3713 with 94. The next code,
    // 3714, has no entry and 3715 goes on with 95.
    for (int codigo = 3704; codigo <= 3713; ++codigo)
        casos.push_back({"3704 to 3713", ole(codigo), 85 + codigo - 3704});
    comprobar(casos);
}

TEST(NumeroMensajeExcepcion, CodigosSqlSoloParaElProveedorDeSqlServer)
{
    // A known text does not help when the source is another provider, nor does the right source
    // without a known text: both end in 62. The signed codes are the same 32 bits as 0x80040E14
    // and 0x80004005, so the code must be compared in a form that accepts both.
    comprobar({
        {"0x80040E14 from another provider", ole(0x80040E14, "Incorrect syntax near 'x'", "SQLite"), 62},
        {"0x80004005 from another provider", ole(0x80004005, "Cannot open database requested in login", "Otro"), 62},
        {"0x80040E14 without a known fragment", ole(0x80040E14, "otro error"), 62},
        {"0x80040E07 without the date text", ole(0x80040E07, "otro error"), 62},
        {"0x80040E14 as a signed code", ole(-2147217900, "Incorrect syntax near 'x'"), 151},
        {"0x80004005 as a signed code", ole(-2147467259, "Cannot open database requested in login"), 160},
    });
}

TEST(TraducirErrorSqlServer, FragmentosDelMensaje)
{
    struct CasoSql {
        qint64 codigo;
        const char* mensaje;
        // Zero means that no fragment fits; the caller then goes on to its general number.
        int numero;
    };
    // The texts with two fragments show the order of the tests: 159 gives way to 160, and 160 to
    // 257, even when the deadlock text comes first. A code outside those handled, such as
    // 0x80040E23, gives 0 however well known its text is.
    std::vector<CasoSql> casos = {
        {0x80040E07,
         "The conversion of a char data type to a datetime data type resulted in an out-of-range datetime value.", 256},
        {0x80040E07, "Invalid column name 'x'.", 0},
        // 0x80004005: every test runs and the later match wins, whatever the order in the text.
        {0x80004005, "[DBNMPNTW]Specified SQL server not found.", 159},
        {0x80004005, "Cannot open database requested in login 'x'.", 160},
        {0x80004005,
         "Transaction (Process ID 52) was deadlocked on lock resources with another process and has been chosen "
         "as the deadlock victim. Rerun the transaction.",
         257},
        {0x80004005, "Cannot open database requested in login. [DBNMPNTW]Specified SQL server not found.", 160},
        {0x80004005,
         "was deadlocked on lock resources with another process and has been chosen as the deadlock victim. "
         "Rerun the transaction. Cannot open database requested in login",
         257},
        {0x80004005, "cannot open database requested in login", 160},
        {0x80004005, "Login failed for user 'x'.", 0},
        {0x80040E23, "Cannot insert duplicate key row in object", 0},
    };
    // Here the first match wins, the opposite of 0x80004005: a text with both the invalid column,
    // 154, and the NULL value, 149, gives 149 although the column comes first in it. The fragments
    // are parts of the message, so object names around them do not matter.
    const std::pair<const char*, int> fragmentos[] = {
        {"Cannot insert the value NULL into column 'x'", 149},
        {"Cannot insert duplicate key row in object 'gva12'", 150},
        {"Incorrect syntax near 'FROM'.", 151},
        {"Distributed transaction completed.", 152},
        {"A column insert or update conflicts with a rule imposed by a previous CREATE RULE statement.", 153},
        {"Invalid column name 'x'.", 154},
        {"UPDATE statement conflicted with COLUMN FOREIGN KEY constraint", 155},
        {"INSERT statement conflicted with COLUMN FOREIGN KEY constraint", 156},
        {"DELETE statement conflicted with COLUMN REFERENCE constraint", 157},
        {"Violation of PRIMARY KEY constraint 'PK_x'.", 158},
        {"Violation of UNIQUE KEY constraint 'UQ_x'.", 161},
        {"incorrect SYNTAX near 'x'", 151},                                          // case is ignored
        {"Invalid column name 'x'. Cannot insert the value NULL into column", 149},  // list order wins
        {"Line 1: some other error", 0},
    };
    // Both codes share the same fragments, so each of the 14 texts is tried twice.
    for (const qint64 codigo : {qint64(0x80040E14), qint64(0x80040E2F)})
        for (const auto& [mensaje, numero] : fragmentos)
            casos.push_back({codigo, mensaje, numero});

    for (const CasoSql& c : casos) {
        SCOPED_TRACE(c.mensaje);
        const EOleException e(QString::fromUtf8(c.mensaje), c.codigo, kSqlServer);
        EXPECT_EQ(TraducirErrorSqlServer(e), c.numero);
        // Only the case of the source changes. The fragments ignore case but the source does not,
        // so the same error now gives 0.
        const EOleException otro(QString::fromUtf8(c.mensaje), c.codigo, kSqlServer.toLower());
        EXPECT_EQ(TraducirErrorSqlServer(otro), 0) << "the source is compared exactly";
    }
}

TEST(NumeroMensajeExcepcion, OleSysErrorCodeBaseYGraficos)
{
    // Each class has its special cases and one general number: 61 for OLE system errors, 255 for
    // CodeBase codes outside the table and 49 for graphics. The graphic error is told apart by its
    // text, not by a code.
    std::vector<Caso> casos = {
        {"OLE 0x800706BA", crear<EOleSysError>(QStringLiteral("x"), 0x800706BA), 164},
        {"OLE 8204", crear<EOleSysError>(QStringLiteral("x"), 8204), 126},
        {"OLE 454412", crear<EOleSysError>(QStringLiteral("x"), 454412), 126},
        {"OLE other", crear<EOleSysError>(QStringLiteral("x"), 0x80070005), 61},
        {"CodeBase other", crear<ECodeBase>(QStringLiteral("x"), -9999), 255},
        {"CodeBase 0", crear<ECodeBase>(QStringLiteral("x"), 0), 255},
        {"graphic clipboard", crear<EInvalidGraphic>(QStringLiteral("Unsupported clipboard format")), 133},
        {"graphic other", crear<EInvalidGraphic>(QStringLiteral("Unknown picture file extension")), 49},
    };
    // The numbers follow the list from 176 to 253 but leave out 208, between -425 and -440. Code
    // 20 shares 201 with -340; the other codes have a number each. The steps between codes are
    // uneven, so the pairs are written out and not calculated.
    const std::pair<int, int> tablaB[] = {
        {20, 201},    {-10, 176},   {-20, 177},   {-30, 178},   {-40, 179},   {-50, 180},   {-60, 181},   {-61, 182},
        {-62, 183},   {-63, 184},   {-64, 185},   {-69, 186},   {-70, 187},   {-80, 188},   {-90, 189},   {-110, 190},
        {-120, 191},  {-200, 192},  {-210, 193},  {-220, 194},  {-230, 195},  {-240, 196},  {-250, 197},  {-300, 198},
        {-310, 199},  {-330, 200},  {-340, 201},  {-350, 202},  {-400, 203},  {-410, 204},  {-420, 205},  {-422, 206},
        {-425, 207},  {-440, 209},  {-450, 210},  {-460, 211},  {-470, 212},  {-480, 213},  {-490, 214},  {-500, 215},
        {-510, 216},  {-610, 217},  {-620, 218},  {-630, 219},  {-710, 220},  {-720, 221},  {-730, 222},  {-910, 223},
        {-920, 224},  {-930, 225},  {-935, 226},  {-940, 227},  {-950, 228},  {-960, 229},  {-970, 230},  {-1110, 231},
        {-1120, 232}, {-1200, 233}, {-1210, 234}, {-1220, 235}, {-1230, 236}, {-1240, 237}, {-1300, 238}, {-1310, 239},
        {-1312, 240}, {-1330, 241}, {-1340, 242}, {-1350, 243}, {-1360, 244}, {-1370, 245}, {-1380, 246}, {-1400, 247},
        {-1410, 248}, {-1420, 249}, {-1430, 250}, {-2100, 251}, {-2110, 252}, {-2120, 253},
    };
    // These cases share a description, so a failure is found by the number it expected.
    for (const auto& [codigo, numero] : tablaB)
        casos.push_back({"CodeBase table B", crear<ECodeBase>(QStringLiteral("x"), codigo), numero});
    comprobar(casos);
}

TEST(NumeroMensajeExcepcion, DatabaseErrorPorTextoDelMensaje)
{
    const auto db = [](const char* mensaje) { return crear<EDatabaseError>(QString::fromUtf8(mensaje)); };
    // The duplicate key text ignores case, while the next two rules need it exact and otherwise
    // end in the general 127. The rules are tried in order: a message with both "must have a
    // value" and "is not a valid" gives 132, not 175. The last case has just the name of the
    // class, not its type, and still follows these rules.
    comprobar({
        {"duplicate key", db("Cannot insert duplicate key row in object 'gva12' with unique index 'x'."), 150},
        {"duplicate key, any case", db("CANNOT INSERT DUPLICATE KEY ROW IN OBJECT 'gva12'"), 150},
        {"not a valid", db("'31/02/2024' is not a valid date"), 132},
        {"not a valid, other case", db("'x' IS NOT A VALID date"), 127},
        {"must have a value", db("Field 'T_COMP' must have a value"), 175},
        {"must have a value, other case", db("Field 'T_COMP' MUST HAVE A VALUE"), 127},
        {"values changed, Spanish", db("No se pudo actualizar: algunos valores han cambiado"), 145},
        {"values changed, English", db("Row cannot be located for updating. Some values may have been changed"), 145},
        {"first rule wins", db("Field must have a value: 'x' is not a valid integer"), 132},
        {"any other", db("Dataset not in edit or insert mode"), 127},
        {"named class, matched by name",
         crear<ClaseNombrada>(QStringLiteral("EDatabaseError"), QStringLiteral("is not a valid")), 132},
    });
}

TEST(NumeroMensajeExcepcion, ClasesDeLaTablaC)
{
    // These names go in through ClaseNombrada, without a code and with a message that fits no
    // rule, so the name alone decides. That is why EOleException gives its general 62 here.
    // Classes that also depend on a code or text, such as EInOutError and EDatabaseError, are
    // tested apart.
    const std::pair<const char*, int> tablaC[] = {
        {"EOutOfMemory", 1},
        {"EOutOfResources", 2},
        {"EComponentError", 4},
        {"EIntError", 5},
        {"EDivByZero", 6},
        {"ERangeError", 7},
        {"EDynArrayRangeError", 8},
        {"EIntOverflow", 9},
        {"EMathError", 10},
        {"EInvalidOp", 11},
        {"EZeroDivide", 12},
        {"EOverflow", 13},
        {"EUnderflow", 14},
        {"EInvalidPointer", 15},
        {"EInvalidCast", 16},
        {"EConvertError", 17},
        {"EAccessViolation", 18},
        {"EPrivilege", 19},
        {"EStackOverflow", 20},
        {"EControlC", 21},
        {"EVariantError", 22},
        {"EPropReadOnly", 23},
        {"EPropWriteOnly", 24},
        {"EExternalException", 25},
        {"EAssertionFailed", 26},
        {"EAbstractError", 27},
        {"EIntfCastError", 28},
        {"EInvalidContainer", 29},
        {"EInvalidInsert", 30},
        {"EPackageError", 31},
        {"EWin32Error", 32},
        {"EStreamError", 33},
        {"EFCreateError", 34},
        {"EFOpenError", 35},
        {"EFilerError", 36},
        {"EReadError", 37},
        {"EWriteError", 38},
        {"EClassNotFound", 39},
        {"EMethodNotFound", 40},
        {"EInvalidImage", 41},
        {"EResNotFound", 42},
        {"EListError", 43},
        {"EBitsError", 44},
        {"EStringListError", 45},
        {"EParserError", 46},
        {"EInvalidOperation", 47},
        {"EThread", 48},
        {"EInvalidGraphicOperation", 50},
        {"EPrinter", 51},
        {"EMenuError", 52},
        {"EDBEditError", 53},
        {"ENoResultSet", 54},
        {"ETreeViewError", 55},
        {"EDateTimeError", 56},
        {"ERegistryException", 57},
        {"EPropertyError", 58},
        {"EInvalidGridOperation", 59},
        {"EOleError", 60},
        {"EOleException", 62},
        {"EOleCtrlError", 63},
        {"EInvalidArgument", 64},
        {"EDSWriter", 72},
        {"ESocketError", 73},
        {"ESocketConnectionError", 74},
        {"EInterpreterError", 75},
        {"EUpdateError", 128},
        {"EOleRegistrationError", 129},
        {"EPropertyConvertError", 130},
        {"ESafecallException", 131},
    };
    std::vector<Caso> casos;
    // The description is the name itself, so a failure tells which entry broke.
    for (const auto& [nombre, numero] : tablaC)
        casos.push_back({nombre, crear<ClaseNombrada>(QString::fromLatin1(nombre)), numero});

    const QString m = QStringLiteral("mensaje");
    // The name ignores case but must be complete: EConvertErrorPropio gives 0, although it begins
    // like a known one. A std::bad_alloc counts as EOutOfMemory. EQuil uses its code when its
    // message is blank, spaces included; with a message the answer is 0, so that the message
    // itself is shown.
    casos.insert(casos.end(),
                 {
                     {"name in lower case", crear<ClaseNombrada>(QStringLiteral("econverterror")), 17},
                     {"name not in the table", crear<ClaseNombrada>(QStringLiteral("EConvertErrorPropio")), 0},
                     {"EOutOfMemory", crear<EOutOfMemory>(m), 1},
                     {"EConvertError", crear<EConvertError>(m), 17},
                     {"EAccessViolation", crear<EAccessViolation>(m), 18},
                     {"EStreamError", crear<EStreamError>(m), 33},
                     {"EFCreateError", crear<EFCreateError>(m), 34},
                     {"EFOpenError", crear<EFOpenError>(m), 35},
                     {"EReadError", crear<EReadError>(m), 37},
                     {"EWriteError", crear<EWriteError>(m), 38},
                     {"EListError", crear<EListError>(m), 43},
                     {"EInvalidOperation", crear<EInvalidOperation>(m), 47},
                     {"EPrinter", crear<EPrinter>(m), 51},
                     {"EInvalidArgument", crear<EInvalidArgument>(m), 64},
                     {"ESocketError", crear<ESocketError>(m), 73},
                     {"std::bad_alloc", std::make_shared<std::bad_alloc>(), 1},
                     {"std::runtime_error", std::make_shared<std::runtime_error>("x"), 0},
                     {"Exception", crear<Exception>(m), 0},
                     {"EQuil with a message", crear<EQuil>(m, 150), 0},
                     {"EQuil with a blank message", crear<EQuil>(QStringLiteral("  "), 150), 150},
                     {"EQuil blank without code", crear<EQuil>(QString()), 0},
                 });
    comprobar(casos);
}

// Expected texts come from the same installed table that TranslateExc reads, so rewording a row
// does not break these cases. The helper reads the file on each call and throws when a number
// finds neither its row nor the fallback.
class TranslateExcTest : public ::testing::Test {
protected:
    // The text of row `numero` of the table shipped next to this program.
    static QString texto(int numero) { return TablaMensajes::leer(RutaTablaMensajes()).mensaje(numero); }

    EntornoTrazas trazas_;
};

TEST_F(TranslateExcTest, TextoDeLaTablaODelMensajePropio)
{
    struct CasoTexto {
        const char* descripcion;
        std::shared_ptr<const std::exception> excepcion;
        QString esperado;
    };
    // Covers both ways out. A number gives its row, or the fallback when the row is missing: 999
    // goes to row 0 and 5000 to row 1000. Without a number the exception's own message comes back,
    // and if that is blank, row 0 does, so the user does not see an empty text.
    const CasoTexto casos[] = {
        {"I/O code 32", crear<EInOutError>(QStringLiteral("I/O error 32"), 32), texto(3)},
        {"other provider 0x80040E14", ole(0x80040E14, "Incorrect syntax near 'x'", "SQLite"), texto(62)},
        {"duplicate key as OLE error", ole(0x80040E2F, "Cannot insert duplicate key row in object 'gva12'"),
         texto(150)},
        {"duplicate key as database error",
         crear<EDatabaseError>(QStringLiteral("Cannot insert duplicate key row in object 'gva12'")), texto(150)},
        {"EQuil with a message", crear<EQuil>(QStringLiteral("Falta el C.U.I.T. de la empresa"), 150),
         QStringLiteral("Falta el C.U.I.T. de la empresa")},
        {"EQuil with a blank message", crear<EQuil>(QStringLiteral(" "), 150), texto(150)},
        {"number without row below 1000", crear<EQuil>(QString(), 999), texto(0)},
        {"number without row from 1000", crear<EQuil>(QString(), 5000), texto(1000)},
        {"EQuil blank without code", crear<EQuil>(QString()), texto(0)},
        {"blank message of a class without number", crear<ClaseNombrada>(QStringLiteral("EAbort"), QString()),
         texto(0)},
        {"std::bad_alloc", std::make_shared<std::bad_alloc>(), texto(1)},
        {"std::runtime_error", std::make_shared<std::runtime_error>("falló la lectura"),
         QStringLiteral("falló la lectura")},
        {"class not in table C", crear<ClaseNombrada>(QStringLiteral("EAbort"), QStringLiteral("Operación abortada")),
         QStringLiteral("Operación abortada")},
    };
    for (const CasoTexto& c : casos) {
        SCOPED_TRACE(c.descripcion);
        EXPECT_EQ(TranslateExc(*c.excepcion), c.esperado);
    }
    // The cases above compare the table with itself; this written text ties one of its rows to a
    // known wording.
    EXPECT_EQ(texto(150), QStringLiteral("Ya existe un registro con la misma clave."));
    // If both fallback rows had the same text, the cases 999 and 5000 could not tell which one was
    // used.
    EXPECT_NE(texto(0), texto(1000));
}

TEST_F(TranslateExcTest, EscribeAmbasTrazasConElMensaje)
{
    const QString filtrada = trazas_.carpeta(QStringLiteral("filtrada"));
    const QString depuracion = trazas_.carpeta(QStringLiteral("depuracion"));
    // The middle argument is the filter of the first trace. Left empty, it lets the line through,
    // so both folders must receive it.
    trazas_.configurar(filtrada, QString(), depuracion);

    TranslateExc(EQuil(QStringLiteral("Sin conexión")));

    for (const QString& carpeta : {filtrada, depuracion}) {
        const QStringList lineas = EntornoTrazas::lineas(carpeta);
        // The size must be certain before first() is called, because that call needs a list that
        // is not empty. ASSERT ends the test here if it is.
        ASSERT_EQ(lineas.size(), 1) << carpeta.toStdString();
        // Just the end of the line is compared: the name of the function and the message, whatever
        // goes before them.
        EXPECT_TRUE(lineas.first().endsWith(QStringLiteral(";TranslateExc;Sin conexión")));
    }
}

TEST_F(TranslateExcTest, ConFiltroSoloEscribeLaTrazaDeDepuracion)
{
    const QString filtrada = trazas_.carpeta(QStringLiteral("filtrada"));
    const QString depuracion = trazas_.carpeta(QStringLiteral("depuracion"));
    // With this filter the same call is left out of the first trace, while the debug trace takes
    // no notice of it and still gets its line.
    trazas_.configurar(filtrada, QStringLiteral("TI"), depuracion);

    TranslateExc(EQuil(QStringLiteral("Sin conexión")));

    EXPECT_TRUE(EntornoTrazas::lineas(filtrada).isEmpty());
    EXPECT_EQ(EntornoTrazas::lineas(depuracion).size(), 1);
}
