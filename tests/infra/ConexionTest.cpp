// The SQLite connection, its registered functions and the database object's bookkeeping.
#include "infra/Conexion.h"
#include "infra/CB4DataBaseBR.h"
#include "infra/CB4TableBR.h"
#include "infra/Excepciones.h"
#include "infra/UseTables.h"
#include "support/Entorno.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using infra::Conexion;
using infra::TCB4DataBaseBR;
using infra::TCB4TableBR;

namespace {

// Gives each test its own empty database file and an open connection to it. Members are destroyed
// in reverse order, so c_ goes before entorno_, whose directory holds the file; keep that
// declaration order.
class SQLiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archivo_ = entorno_.raiz() + QStringLiteral("/empresa.db");
        QFile f(archivo_);
        // The file has to exist first, because Conexion refuses to open a missing one. SQLite
        // accepts a file of zero bytes as an empty database.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        cadena_ = QStringLiteral("Provider=SQLite;Data Source=") + archivo_;
        c_.abrir(cadena_);
    }

    // Returns the first column of the first row. The "<no row>" text keeps an empty result apart
    // from a NULL value, so the isNull() checks cannot pass just because the query found nothing.
    QVariant uno(const QString& sql)
    {
        QSqlQuery q = c_.consultar(sql);
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }

    // Creates a table whose key column is named after it, with ids from 1 to n; for GRANDE the
    // column is ID_GRANDE.
    void crearFilas(const QString& tabla, int n)
    {
        c_.ejecutar(
            QStringLiteral("CREATE TABLE %1 (ID_%1 INT NOT NULL, NOMBRE VARCHAR(10) NOT NULL DEFAULT '')").arg(tabla));
        // One transaction for all rows: with full synchronisation, each insert on its own would
        // wait for the disk.
        c_.iniciarTransaccion();
        for (int i = 1; i <= n; ++i)
            c_.ejecutar(QStringLiteral("INSERT INTO %1 (ID_%1) VALUES (%2)").arg(tabla).arg(i));
        c_.confirmarTransaccion();
    }

    testsupport::EntornoAislado entorno_;
    QString archivo_;
    QString cadena_;
    Conexion c_;
};

TEST_F(SQLiteTest, LenIgnoresTrailingBlanksOnly)
{
    // The length is in characters, not bytes, so 'ñandú ' gives 5. Only spaces are trimmed at the
    // end: in 'a\tb\t' the last tab counts and the result is 4.
    const std::pair<const char*, int> casos[] = {{"'abc'", 3}, {"'abc   '", 3}, {"'  abc'", 5}, {"'   '", 0},
                                                 {"''", 0},    {"'ñandú '", 5}, {"12", 2},      {"'a\tb\t'", 4}};
    for (const auto& [expresion, largo] : casos)
        EXPECT_EQ(uno(QStringLiteral("SELECT len(%1)").arg(QString::fromUtf8(expresion))), largo) << expresion;
    EXPECT_TRUE(uno("SELECT len(NULL)").isNull());
    EXPECT_EQ(uno("SELECT len(substring('  ',1,2))"), 0);
}

TEST_F(SQLiteTest, YymmddCastLikeSqlServer)
{
    // Two-digit years turn at 50: 49 is 2049 and 50 is 1950. Blank, short or impossible dates,
    // such as month 13 in '241340', fall back to 1900-01-01 instead of raising an error.
    const std::pair<const char*, const char*> casos[] = {
        {"'240115'", "2024-01-15 00:00:00"}, {"'991231'", "1999-12-31 00:00:00"}, {"'491231'", "2049-12-31 00:00:00"},
        {"'500101'", "1950-01-01 00:00:00"}, {"'      '", "1900-01-01 00:00:00"}, {"''", "1900-01-01 00:00:00"},
        {"'241340'", "1900-01-01 00:00:00"}, {"'24x115'", "1900-01-01 00:00:00"}, {"'2401'", "1900-01-01 00:00:00"},
    };
    // fechaYymmdd() takes an SQL expression, not a value, which is why the cases carry their own
    // quotes.
    for (const auto& [expresion, fecha] : casos)
        EXPECT_EQ(uno("SELECT " + c_.dialecto().fechaYymmdd(QLatin1String(expresion))).toString(), QLatin1String(fecha))
            << expresion;
    // NULL stays NULL and does not take the 1900 fallback.
    EXPECT_TRUE(uno("SELECT " + c_.dialecto().fechaYymmdd("NULL")).isNull());
}

TEST_F(SQLiteTest, IsnullCannotBeCalledSoTheDialectWritesIfnull)
{
    // SQLite reads ISNULL as its postfix operator: "isnull(" is a syntax error there.
    EXPECT_THROW(c_.consultar("SELECT isnull(NULL, 1)"), infra::EDatabaseError);
    EXPECT_EQ(c_.dialecto().siNulo("a", "b"), "ifnull(a,b)");
    EXPECT_EQ(uno("SELECT " + c_.dialecto().siNulo("NULL", "'x'")).toString(), "x");
    EXPECT_EQ(uno("SELECT " + c_.dialecto().siNulo("'y'", "'x'")).toString(), "y");
    EXPECT_EQ(c_.dialecto().concatenar(), "||");
    EXPECT_EQ(c_.dialecto().fecha(QDate(2024, 1, 5)), "'2024-01-05 00:00:00'");
}

TEST_F(SQLiteTest, CommitsAreDurableWithAWriteAheadLog)
{
    // In this mode SQLite syncs the log at each commit only when synchronous is FULL; with NORMAL
    // a power cut could lose the latest commits. The two settings have to be kept together.
    EXPECT_EQ(uno("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(uno("PRAGMA synchronous").toInt(), 2);  // FULL: every commit reaches the disk
}

TEST_F(SQLiteTest, EngineErrorsCarryTheEngineText)
{
    try {
        c_.ejecutar("SELEC 1");
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("syntax error")) << e.what();
    }
    c_.ejecutar("CREATE TABLE T (A INT PRIMARY KEY)");
    // ejecutar() returns the number of rows affected. The update at the end matches nothing and
    // returns 0, which is a normal result and not an error.
    EXPECT_EQ(c_.ejecutar("INSERT INTO T VALUES (1)"), 1);
    try {
        c_.ejecutar("INSERT INTO T VALUES (1)");
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("UNIQUE")) << e.what();
    }
    EXPECT_EQ(c_.ejecutar("UPDATE T SET A = 2 WHERE A = 9"), 0);
}

TEST_F(SQLiteTest, TransactionsCommitAndRollBack)
{
    c_.ejecutar("CREATE TABLE T (A INT)");
    c_.iniciarTransaccion();
    EXPECT_TRUE(c_.enTransaccion());
    // Transactions do not nest. The refused call must leave the first one usable, as the insert
    // and rollback that follow show.
    EXPECT_THROW(c_.iniciarTransaccion(), infra::EDatabaseError);
    c_.ejecutar("INSERT INTO T VALUES (1)");
    c_.deshacerTransaccion();
    EXPECT_EQ(uno("SELECT count(*) FROM T"), 0);
    c_.iniciarTransaccion();
    c_.ejecutar("INSERT INTO T VALUES (1)");
    c_.confirmarTransaccion();
    EXPECT_FALSE(c_.enTransaccion());
    EXPECT_EQ(uno("SELECT count(*) FROM T"), 1);
}

TEST_F(SQLiteTest, AMissingFileIsNotCreated)
{
    Conexion otra;
    const QString falta = entorno_.raiz() + QStringLiteral("/no-existe.db");
    EXPECT_THROW(otra.abrir(QStringLiteral("Provider=SQLite;Data Source=") + falta), infra::EDatabaseError);
    EXPECT_FALSE(QFile::exists(falta));
    EXPECT_FALSE(otra.abierta());
    // After a failed abrir(), using the connection raises the same exception type instead of
    // failing silently.
    EXPECT_THROW(otra.ejecutar("SELECT 1"), infra::EDatabaseError);
}

TEST_F(SQLiteTest, DatabaseNamesAreUniqueInTheProcess)
{
    TCB4DataBaseBR a;
    a.setDatabaseName("Empresa");
    TCB4DataBaseBR b;
    try {
        // Names are compared without regard to case, so this collides with "Empresa". The refused
        // calls leave b unregistered, and it takes a name only further down.
        b.setDatabaseName("EMPRESA");
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nombre la base 'EMPRESA' duplicado"));
    }
    try {
        b.setDatabaseName("  ");
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("El nombre de base de datos '  ' es inválido"));
    }
    try {
        TCB4DataBaseBR::buscar("Sistema");
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown database name Sistema"));
    }
    EXPECT_EQ(TCB4DataBaseBR::buscar("empresa"), &a);

    // A renamed object frees its old name, and its tables follow the new one.
    a.setConnectionString(cadena_);
    c_.ejecutar("CREATE TABLE BRANUM (CANTIDADES INT, IMPORTES INT)");
    c_.ejecutar("INSERT INTO BRANUM VALUES (2, 4)");
    TCB4TableBR t;
    t.setDatabaseName("Empresa");
    t.setTableName("BRANUM");
    // Nothing has opened a yet: opening a table opens the database it names, which the next check
    // confirms.
    t.open();
    EXPECT_TRUE(a.isOpen());
    EXPECT_EQ(t.value("IMPORTES").toInt(), 4);
    // The rename must reach a table that is already open, and must release "Empresa" so that b can
    // take it.
    a.setDatabaseName("Compania");
    EXPECT_EQ(t.databaseName(), "Compania");
    b.setDatabaseName("Empresa");
    TCB4TableBR sinBase;
    // An unknown database name is accepted here and fails only in open(), so tables may be set up
    // before their database exists.
    sinBase.setDatabaseName("Nadie");
    sinBase.setTableName("BRANUM");
    EXPECT_THROW(sinBase.open(), infra::EDatabaseError);
    TCB4TableBR sinTabla(&a);
    try {
        sinTabla.open();
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No hay tabla asignada"));
    }
}

TEST_F(SQLiteTest, LargeTablesComeFromRowCounts)
{
    // The two sizes sit on either side of the limit: 501 rows make a table large, 500 do not. Both
    // tables are filled before base.open(), and the list of large tables is checked right after
    // it.
    crearFilas("GRANDE", 501);
    crearFilas("JUSTA", 500);
    TCB4DataBaseBR base;
    base.setDatabaseName("Empresa");
    base.setConnectionString(cadena_);
    EXPECT_THROW(base.RegistrarTabla("GRANDE"), infra::EDatabaseError);  // not connected
    base.open();
    EXPECT_EQ(base.tablasGrandes(), QStringList{"GRANDE"});
    EXPECT_EQ(base.notificador(), nullptr);

    struct Caso {
        const char* tabla;
        bool soloLectura;
        infra::TipoCursor cursor;
        infra::TipoCursor efectivo;
    };
    using infra::TipoCursor;
    // The cursor becomes Keyset only when the table is large, it is read-only, and ForwardOnly or
    // Dynamic was asked for. A writable table, a Static cursor or a table of 500 rows keeps the
    // requested type. The "grande" row shows that the lookup ignores case.
    const Caso casos[] = {
        {"GRANDE", true, TipoCursor::ForwardOnly, TipoCursor::Keyset},
        {"grande", true, TipoCursor::Dynamic, TipoCursor::Keyset},
        {"GRANDE", false, TipoCursor::ForwardOnly, TipoCursor::ForwardOnly},
        {"GRANDE", true, TipoCursor::Static, TipoCursor::Static},
        {"JUSTA", true, TipoCursor::ForwardOnly, TipoCursor::ForwardOnly},
    };
    for (const Caso& c : casos) {
        TCB4TableBR t(&base);
        t.setTableName(c.tabla);
        t.setReadOnly(c.soloLectura);
        t.setCursorType(c.cursor);
        t.open();
        EXPECT_EQ(t.cursorEfectivo(), c.efectivo) << c.tabla;
        // Changing the cursor type must not alter the row count that callers see.
        EXPECT_EQ(t.recordCount(), QString(c.tabla).toUpper() == "GRANDE" ? 501 : 500);
        if (c.soloLectura) {
            EXPECT_THROW(t.edit(), infra::EDatabaseError);
        }
    }
}

TEST_F(SQLiteTest, AnInsertThatWritesNothingFails)
{
    c_.ejecutar("CREATE TABLE T (ID_T INT NOT NULL, A VARCHAR(5) NOT NULL DEFAULT '')");
    // RAISE(IGNORE) in a BEFORE trigger drops the row without reporting an error. The engine
    // therefore sees a successful statement, and post() has to notice by other means that nothing
    // was written.
    c_.ejecutar("CREATE TRIGGER nada BEFORE INSERT ON T BEGIN SELECT RAISE(IGNORE); END");
    TCB4DataBaseBR base;
    base.setDatabaseName("Empresa");
    base.setConnectionString(cadena_);
    TCB4TableBR t(&base);
    t.setTableName("T");
    t.open();
    base.IniciarTransaccion();
    t.append();
    t.setValue("A", "x");
    try {
        t.post();
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se ha podido insertar el registro."));
    }
    base.DeshacerTransaccion();
    // The table stays in insert mode after the failure, even once the transaction is rolled back,
    // so the record being entered is not taken as saved.
    EXPECT_EQ(t.state(), infra::EstadoTabla::Alta);
}

TEST(UseTables, RefusesWhatItCannotAnnounce)
{
    infra::TUseTables notificador;
    // 32 digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(notificador.identificador().size(), 38);  // {8-4-4-4-12}
    EXPECT_NE(notificador.identificador(), infra::TUseTables().identificador());
    // The cases share one object that never gets connected. A blank table name is reported before
    // the missing notification, so the order of those two checks in abrirTabla() matters.
    const std::pair<std::function<void()>, const char*> casos[] = {
        {[&] { notificador.conectar("\r\n  "); }, "No hay ConnectionString definido."},
        {[&] { notificador.abrirTabla(" ", "1"); }, "No hay tabla asignada"},
        {[&] { notificador.abrirTabla("TRA71", "1"); }, "No hay notificación existente"},
        {[&] { notificador.cerrarTabla("TRA71", "1"); }, "No hay notificación existente"},
    };
    for (const auto& [llamada, mensaje] : casos) {
        try {
            llamada();
            // ADD_FAILURE() records the error and goes on, where FAIL() would leave the test and
            // skip the remaining cases.
            ADD_FAILURE() << mensaje;
        } catch (const infra::EDatabaseError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(mensaje));
        }
    }
    EXPECT_FALSE(notificador.conectado());
}

}  // namespace
