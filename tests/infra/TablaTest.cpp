// Behaviour of the suite table objects on real engines: SQLite always, and SQL Server
// when FEAR_TEST_SQLSERVER holds a connection text for one.
#include "infra/CB4DataBaseBR.h"
#include "infra/CB4TableBR.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "support/Entorno.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using infra::Dialecto;
using infra::Motor;
using infra::TCB4DataBaseBR;
using infra::TCB4TableBR;

namespace {

// Text of the error that post and remove raise when the stored row no longer matches the one the
// table read.
const QString kModificado = QStringLiteral("El registro ha sido modificado por otro proceso.");

// Runs each test once per engine on a new PRUEBA table with rows 1 to 4. The object under test is
// tabla_, working through base_; otra_ is a separate connection to the same database, used to
// change rows behind its back and to see what was really stored.
class MotorTest : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override
    {
        if (GetParam() == Motor::SqlServer) {
            cadena_ = qEnvironmentVariable("FEAR_TEST_SQLSERVER");
            // Skipping inside SetUp returns from it and keeps the test body from running, so
            // nothing works with an empty connection text.
            if (cadena_.isEmpty())
                GTEST_SKIP() << "FEAR_TEST_SQLSERVER not set: SQL Server run skipped";
        } else {
            const QString archivo = entorno_.raiz() + QStringLiteral("/empresa.db");
            QFile f(archivo);
            // Opening for writing empties the file, and SQLite takes an empty file as a new
            // database.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            cadena_ = QStringLiteral("Provider=SQLite;Data Source=") + archivo;
        }
        otra_.abrir(cadena_);
        const bool sqlServer = GetParam() == Motor::SqlServer;
        if (sqlServer) {
            // The server's database outlives the test, so a table left by an earlier run has to go
            // before the CREATE below.
            otra_.ejecutar("IF OBJECT_ID('PRUEBA') IS NOT NULL DROP TABLE PRUEBA");
            // Procedures that do nothing but return 0, created when the database has none of that
            // name and kept afterwards. CREATE PROCEDURE must open its batch, so it goes inside
            // EXEC, with the quotes of its default doubled.
            for (const char* sp : {"sp_OpenShared", "sp_Close"})
                otra_.ejecutar(QStringLiteral("IF OBJECT_ID('%1') IS NULL EXEC('CREATE PROCEDURE %1 @ProcessID "
                                              "varchar(60), @TableName varchar(128), @TableID varchar(20), "
                                              "@CloseFirst varchar(1) = ''0'' AS RETURN 0')")
                                   .arg(QLatin1String(sp)));
        }
        // The default date is written for each engine: SQL Server reads eight digits without
        // separators the same way under any date format setting, while SQLite keeps the text as it
        // is given.
        otra_.ejecutar(
            QStringLiteral("CREATE TABLE PRUEBA (ID_PRUEBA INT NOT NULL PRIMARY KEY, CODIGO VARCHAR(10) NOT NULL "
                           "DEFAULT '', NOMBRE VARCHAR(30) NOT NULL DEFAULT '', FECHA DATETIME NOT NULL DEFAULT %1, "
                           "CANTIDAD INT NOT NULL DEFAULT 0, IMPORTE DECIMAL(22,7) NOT NULL DEFAULT 0, ACTIVO BIT "
                           "NOT NULL DEFAULT 0, NOTAS TEXT NULL)")
                .arg(sqlServer ? "'18000101'" : "'1800-01-01 00:00:00'"));
        // The values make each order different: by CODIGO the rows go 1, 2, 3, by NOMBRE 2, 3, 1
        // and by CANTIDAD 2, 1, 3. Row 4 goes before them in all three.
        insertar(1, "A1", "Zeta", QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5)), 5, "10.5", true);
        insertar(2, "B2", "Alfa", QDateTime(QDate(2023, 6, 1), QTime(0, 0)), 1, "0.25", false);
        insertar(3, "C3", "Mora", QDateTime(QDate(2024, 2, 29), QTime(23, 0)), 8, "1234567.1234567", true);
        otra_.ejecutar("INSERT INTO PRUEBA (ID_PRUEBA) VALUES (4)");  // every column at its default

        base_.setDatabaseName(QStringLiteral("Empresa"));
        base_.setConnectionString(cadena_);
        base_.open();
        // The table is given no pointer to base_; the name they share is what links them here. It
        // stays closed so that a test can choose index and filter before opening.
        tabla_.setDatabaseName(QStringLiteral("Empresa"));
        tabla_.setTableName(QStringLiteral("PRUEBA"));
    }

    const Dialecto& d() const { return otra_.dialecto(); }

    void insertar(int id, const char* codigo, const char* nombre, const QDateTime& fecha, int cantidad,
                  const char* importe, bool activo)
    {
        // Each arg call fills the lowest markers still left, so the calls must follow the order of
        // the columns. The amount comes as text and keeps its digits, as in 1234567.1234567,
        // without passing through a double.
        otra_.ejecutar(QStringLiteral("INSERT INTO PRUEBA (ID_PRUEBA, CODIGO, NOMBRE, FECHA, CANTIDAD, IMPORTE, "
                                      "ACTIVO, NOTAS) VALUES (%1, %2, %3, %4, %5, %6, %7, 'nota')")
                           .arg(id)
                           .arg(Dialecto::texto(codigo), Dialecto::texto(nombre), d().fechaHora(fecha))
                           .arg(cantidad)
                           .arg(QLatin1String(importe))
                           .arg(activo ? 1 : 0));
    }

    // A column of one row, read by the other connection.
    QVariant leer(int id, const char* columna)
    {
        // Goes past tabla_, so it shows what is stored and not what the table remembers. A missing
        // row gives an invalid QVariant, which is how a test tells that a row was deleted.
        QSqlQuery q =
            otra_.consultar(QStringLiteral("SELECT %1 FROM PRUEBA WHERE ID_PRUEBA = %2").arg(columna).arg(id));
        return q.next() ? q.value(0) : QVariant();
    }

    QStringList nombres()
    {
        QStringList r;
        // Walks the whole table and leaves it at the end, so a test that needs a current row must
        // move again afterwards.
        for (tabla_.first(); !tabla_.eof(); tabla_.next())
            r.append(tabla_.value("NOMBRE").toString());
        return r;
    }

    // Members are destroyed from last to first: the table before its database, and the connections
    // before the environment whose folder holds the SQLite file.
    testsupport::EntornoAislado entorno_;
    QString cadena_;
    infra::Conexion otra_;  // another process's connection
    TCB4DataBaseBR base_;
    TCB4TableBR tabla_{nullptr};
};

TEST_P(MotorTest, OpensInIndexOrderAndFilters)
{
    tabla_.setIndexName("NOMBRE");
    tabla_.open();
    EXPECT_EQ(tabla_.sentencia(), "SELECT *  FROM PRUEBA ORDER BY NOMBRE");
    EXPECT_EQ(nombres(), (QStringList{"", "Alfa", "Mora", "Zeta"}));

    // The filter is written with .T. and .and. and reaches the engine as 1 and AND. Rows 1 and 3
    // are active with quantities 5 and 8, so they stay; row 2 is inactive. The open table is read
    // again without another call to open.
    tabla_.setFilterTable("ACTIVO=.T. .and. CANTIDAD>1");
    tabla_.setFilteredTable(true);
    EXPECT_EQ(tabla_.sentencia(), "SELECT *  FROM PRUEBA WHERE (ACTIVO=1 AND CANTIDAD>1) ORDER BY NOMBRE");
    EXPECT_EQ(nombres(), (QStringList{"Mora", "Zeta"}));
    EXPECT_EQ(tabla_.recordCount(), 4);  // counts the table, not the filtered rows
    tabla_.setFilteredTable(false);
    EXPECT_EQ(tabla_.filas(), 4);

    // The loop in nombres ended past the rows, so the table is moved back first. Here bof is true
    // on the first row and eof on the last one after last(), with its values still readable;
    // arriving there through next() leaves eof false, or nombres would miss that row.
    tabla_.first();
    EXPECT_TRUE(tabla_.bof());
    tabla_.last();
    EXPECT_TRUE(tabla_.eof());
    EXPECT_EQ(tabla_.value("nombre").toString(), "Zeta");
    EXPECT_EQ(tabla_.value("FECHA").toDateTime(), QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5)));
    // Going through text keeps the check apart from the type each driver gives a decimal.
    EXPECT_EQ(tabla_.value("IMPORTE").toString().toDouble(), 10.5);
    EXPECT_TRUE(tabla_.value("ACTIVO").toBool());
    EXPECT_THROW(tabla_.value("NOEXISTE"), infra::EDatabaseError);
}

TEST_P(MotorTest, AQuotedFilterValueCannotChangeTheStatement)
{
    // If the inner quotes closed the literal, the OR part would hold for every row and the table
    // would not be empty.
    tabla_.setFilterTable("CODIGO=" + Dialecto::texto("x' OR 'a'='a"));
    tabla_.setFilteredTable(true);
    tabla_.open();
    EXPECT_TRUE(tabla_.isEmpty());
    // Changing the filter while it is active reads the table again. The count of 4 that follows
    // shows that the DELETE stayed inside the text.
    tabla_.setFilterTable("NOMBRE=" + Dialecto::texto("Zeta'; DELETE FROM PRUEBA; --"));
    EXPECT_TRUE(tabla_.isEmpty());
    EXPECT_EQ(tabla_.recordCount(), 4);
}

TEST_P(MotorTest, ChangingTheIndexKeepsTheCurrentRow)
{
    tabla_.setIndexName("CODIGO");
    tabla_.open();
    // By CODIGO the order is the blank row, A1, B2 and C3, so two steps reach B2.
    tabla_.next();
    tabla_.next();
    ASSERT_EQ(tabla_.value("CODIGO").toString(), "B2");
    tabla_.setIndexName("NOMBRE");
    EXPECT_EQ(tabla_.value("CODIGO").toString(), "B2");
    // By NOMBRE the row called Alfa comes right after the blank one; position 1 for the second row
    // means that recNo counts from zero.
    EXPECT_EQ(tabla_.recNo(), 1);
    // Index fields are separated by semicolons and become the comma list of ORDER BY.
    tabla_.setIndexName("CANTIDAD;NOMBRE");
    EXPECT_EQ(tabla_.sentencia(), "SELECT *  FROM PRUEBA ORDER BY CANTIDAD,NOMBRE");
    EXPECT_EQ(tabla_.value("CODIGO").toString(), "B2");
}

TEST_P(MotorTest, LocatesByIndex)
{
    tabla_.open();
    // The first argument becomes the table's index, the second names the fields to compare and the
    // third gives their values in the same order. Field names ignore case.
    EXPECT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "codigo", {"C3"}));
    EXPECT_EQ(tabla_.IndexName(), "CODIGO");
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "Mora");
    EXPECT_FALSE(tabla_.LocalizarPorIndice("CODIGO", "codigo", {"ZZ"}));
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "Mora");  // a failed search does not move
    // A date without a time matches a stored midnight, which is what row 2 has.
    EXPECT_TRUE(tabla_.LocalizarPorIndice("FECHA;CODIGO", "fecha;codigo", {QDate(2023, 6, 1), "B2"}));
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "Alfa");
    EXPECT_TRUE(tabla_.LocalizarPorIndice("FECHA", "fecha", {QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5))}));
    EXPECT_EQ(tabla_.value("CODIGO").toString(), "A1");
    // A date this old raises an error on both engines and does not count as a search that found
    // nothing.
    EXPECT_THROW(tabla_.LocalizarPorIndice("FECHA", "fecha", {QDate(1700, 1, 1)}), infra::EDatabaseError);
    // A row added by someone else after the table was read is found too.
    insertar(9, "N9", "Nueva", QDateTime(QDate(2024, 5, 5), QTime(0, 0)), 1, "1", false);
    EXPECT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "CODIGO", {"N9"}));
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "Nueva");
}

TEST_P(MotorTest, RefreshReadsAgainAndKeepsTheRow)
{
    tabla_.setIndexName("CODIGO");
    tabla_.open();
    ASSERT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "CODIGO", {"C3"}));
    otra_.ejecutar("UPDATE PRUEBA SET NOMBRE = 'Otro' WHERE ID_PRUEBA = 3");
    otra_.ejecutar("DELETE FROM PRUEBA WHERE ID_PRUEBA = 1");
    // The deletion moves C3 from position 3 to 2 and the update changes its name, so neither the
    // old position nor the old values would find the row; its key does.
    tabla_.Refrescar();
    EXPECT_EQ(tabla_.filas(), 3);
    EXPECT_EQ(tabla_.value("CODIGO").toString(), "C3");
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "Otro");
}

TEST_P(MotorTest, EditAndPostWriteTheRow)
{
    tabla_.setIndexName("CODIGO");
    tabla_.open();
    ASSERT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "CODIGO", {"A1"}));
    tabla_.edit();
    tabla_.setValue("NOMBRE", "O'Hara");
    // Seven decimals are the most that the column keeps, and the text carries them all to the
    // statement.
    tabla_.setValue("IMPORTE", "99.1234567");
    tabla_.setValue("FECHA", QDate(2025, 3, 4));
    tabla_.post();
    // A successful post ends the editing and leaves the table on the same row with the new values,
    // without a call to Refrescar. NOTAS, which was not set, must keep its text.
    EXPECT_EQ(tabla_.state(), infra::EstadoTabla::Consulta);
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "O'Hara");
    EXPECT_EQ(leer(1, "NOMBRE").toString(), "O'Hara");
    EXPECT_EQ(leer(1, "IMPORTE").toString().toDouble(), 99.1234567);
    EXPECT_EQ(leer(1, "NOTAS").toString(), "nota");
    EXPECT_EQ(tabla_.value("FECHA").toDateTime(), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));

    // A row whose values are all empty (a blank text, the 1800 date) is found by the
    // defaults of its condition.
    ASSERT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "ID_PRUEBA", {4}));
    // Row 4 also has NULL in NOTAS, which no plain equality matches in SQL, and the post must
    // still find the row. It was located by ID_PRUEBA although the index is CODIGO.
    tabla_.edit();
    tabla_.setValue("CANTIDAD", 3);
    tabla_.post();
    EXPECT_EQ(leer(4, "CANTIDAD").toInt(), 3);
    EXPECT_THROW(tabla_.setValue("CANTIDAD", 1), infra::EDatabaseError);  // not editing
}

TEST_P(MotorTest, AChangeByAnotherProcessStopsUpdateAndDelete)
{
    tabla_.setIndexName("CODIGO");
    tabla_.open();
    ASSERT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "CODIGO", {"B2"}));
    // The other process writes after the table read the row and before the edit. It touches
    // CANTIDAD while the edit touches NOMBRE, so a clash does not need both to change the same
    // column.
    otra_.ejecutar("UPDATE PRUEBA SET CANTIDAD = 50 WHERE ID_PRUEBA = 2");
    tabla_.edit();
    tabla_.setValue("NOMBRE", "Mio");
    try {
        tabla_.post();
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), kModificado);
    }
    EXPECT_EQ(leer(2, "NOMBRE").toString(), "Alfa");
    EXPECT_EQ(leer(2, "CANTIDAD").toInt(), 50);
    // Cancelling gives up the edit but does not read the row again: the table still holds the old
    // quantity of 1, so the delete is refused too.
    tabla_.cancel();
    try {
        tabla_.remove();
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), kModificado);
    }
    EXPECT_EQ(leer(2, "CANTIDAD").toInt(), 50);
    // After reading it again the row can be written.
    tabla_.Refrescar();
    // Now the table holds the stored quantity of 50 and the delete goes through. The next row in
    // index order, C3, becomes the current one.
    tabla_.remove();
    EXPECT_FALSE(leer(2, "ID_PRUEBA").isValid());
    EXPECT_EQ(tabla_.value("CODIGO").toString(), "C3");
}

TEST_P(MotorTest, AppendNeedsATransactionForItsIdentity)
{
    tabla_.open();
    tabla_.append();
    tabla_.setValue("CODIGO", "D4");
    // ID_PRUEBA is not set by the test; post has to obtain it, and that needs an open transaction.
    try {
        tabla_.post();
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Genid Fuera de transaccion"));
    }
    base_.IniciarTransaccion();
    // The refused post kept the new row and its CODIGO, so it can be repeated without another
    // append. The identity it gets is 5, the one after the highest stored.
    tabla_.post();
    base_.ConfirmarTransaccion();
    EXPECT_EQ(tabla_.value("ID_PRUEBA").toInt(), 5);
    EXPECT_EQ(tabla_.value("CODIGO").toString(), "D4");
    EXPECT_EQ(leer(5, "CODIGO").toString(), "D4");
    // FECHA was not set, so the row holds the 1800 date. The dialect turns each engine's raw value
    // into a date before the comparison.
    EXPECT_EQ(d().leerValor(leer(5, "FECHA"), infra::TipoCampo::FechaHora).toDateTime().date(), QDate(1800, 1, 1));
}

TEST_P(MotorTest, RollbackRefreshesTheTablesWrittenInTheTransaction)
{
    tabla_.setIndexName("CODIGO");
    tabla_.open();
    ASSERT_TRUE(tabla_.LocalizarPorIndice("CODIGO", "CODIGO", {"A1"}));
    base_.IniciarTransaccion();
    // Registering the name is what ties the table to the rollback: afterwards tabla_ shows Zeta
    // again without a call to Refrescar, and the list of names is empty.
    base_.RegistrarTabla("PRUEBA");
    EXPECT_EQ(base_.tablasRegistradas(), QStringList{"PRUEBA"});
    tabla_.edit();
    tabla_.setValue("NOMBRE", "Temporal");
    tabla_.post();
    ASSERT_EQ(tabla_.value("NOMBRE").toString(), "Temporal");
    base_.DeshacerTransaccion();
    EXPECT_TRUE(base_.tablasRegistradas().isEmpty());
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "Zeta");
    EXPECT_EQ(leer(1, "NOMBRE").toString(), "Zeta");
}

TEST_P(MotorTest, CopiesAFieldIntoAnotherUnderTheFilterAndTheCondition)
{
    tabla_.setIndexName("ID_PRUEBA");
    tabla_.setFilterTable("ACTIVO=.T.");
    tabla_.setFilteredTable(true);
    tabla_.open();
    ASSERT_TRUE(tabla_.LocalizarPorIndice("ID_PRUEBA", "ID_PRUEBA", {3}));

    // Quoted values stay values: this condition holds for no row.
    tabla_.CopiarCampo("CODIGO", "NOMBRE", "CODIGO=" + Dialecto::texto("x' OR 'a'='a"));
    EXPECT_EQ(leer(3, "NOMBRE").toString(), "Mora");

    base_.IniciarTransaccion();
    // The source comes first and the destination second. A row must pass both the filter and the
    // condition: row 1 is active but has 5, row 2 is inactive, and row 3, active with 8, is the
    // one that changes.
    tabla_.CopiarCampo("CODIGO", "NOMBRE", "CANTIDAD>6");
    base_.ConfirmarTransaccion();
    const QList<std::pair<int, const char*>> esperados{{1, "Zeta"}, {2, "Alfa"}, {3, "C3"}, {4, ""}};
    for (const auto& [id, nombre] : esperados)
        EXPECT_EQ(leer(id, "NOMBRE").toString(), nombre) << id;
    // Read again at once, on the same row, so a later edit is not refused as another's change.
    EXPECT_EQ(tabla_.value("NOMBRE").toString(), "C3");
    tabla_.edit();
    tabla_.setValue("CANTIDAD", 9);
    EXPECT_NO_THROW(tabla_.post());

    tabla_.setFilteredTable(false);
    // With no filter and no condition the copy reaches each row, and it needs no transaction. Row
    // 4 has a blank code, so its name stays blank.
    tabla_.CopiarCampo("CODIGO", "NOMBRE");
    EXPECT_EQ(nombres(), (QStringList{"A1", "B2", "C3", ""}));
    // The field names go into the statement as names and not as quoted values, so one that carries
    // more SQL must be refused.
    EXPECT_THROW(tabla_.CopiarCampo("CODIGO", "NOMBRE; DROP TABLE PRUEBA"), infra::EDatabaseError);
    tabla_.setReadOnly(true);
    EXPECT_THROW(tabla_.CopiarCampo("NOMBRE", "CODIGO"), infra::EDatabaseError);
    EXPECT_EQ(leer(1, "CODIGO").toString(), "A1");
}

TEST_P(MotorTest, FunctionsTheStatementsUse)
{
    // len must behave alike on both engines: trailing blanks do not count and leading ones do.
    // SQLite's own length function counts both.
    const QString sql = QStringLiteral("SELECT len('ab  '), len(''), len(' a'), 'a' %1 'b', %2, %3, %4, %5")
                            .arg(d().concatenar(), d().fechaYymmdd("'240115'"), d().fechaYymmdd("'      '"),
                                 d().siNulo("NULL", "'x'"), d().fechaActual());
    QSqlQuery q = otra_.consultar(sql);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), "ab");
    EXPECT_EQ(d().leerValor(q.value(4), infra::TipoCampo::FechaHora).toDateTime(),
              QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    // Six blanks stand for no date and give 1900-01-01, the date SQL Server makes of a blank text.
    EXPECT_EQ(d().leerValor(q.value(5), infra::TipoCampo::FechaHora).toDateTime(),
              QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_EQ(q.value(6).toString(), "x");
    const QDate hoy = d().leerValor(q.value(7), infra::TipoCampo::FechaHora).toDate();
    // One day of difference is allowed because the server may be in another time zone or midnight
    // may pass between the two readings.
    EXPECT_LE(qAbs(hoy.daysTo(QDate::currentDate())), 1);
    // The dates a statement writes compare with the stored ones, day first on SQL Server.
    QSqlQuery f = otra_.consultar(QStringLiteral("SELECT CODIGO FROM PRUEBA WHERE FECHA <= %1 AND FECHA >= %2")
                                      .arg(d().fecha(QDate(2023, 6, 1)), d().fecha(QDate(2023, 6, 1))));
    // Both limits are the same midnight, so row 2 alone fits. With day and month exchanged the
    // date would be 6 January and no row would come back.
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.value(0).toString(), "B2");
}

// The function gives each run a readable ending in place of a number; GoogleTest wants these names
// unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Motores, MotorTest, ::testing::Values(Motor::SQLite, Motor::SqlServer),
                         [](const ::testing::TestParamInfo<Motor>& i) {
                             return std::string(i.param == Motor::SQLite ? "SQLite" : "SqlServer");
                         });

}  // namespace
