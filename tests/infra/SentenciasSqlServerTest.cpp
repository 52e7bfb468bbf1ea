// The SQL Server texts, character for character.
#include "infra/CB4DataBaseBR.h"
#include "infra/Dialecto.h"
#include "infra/Excepciones.h"
#include "infra/SentenciasTabla.h"

#include <gtest/gtest.h>

using infra::CampoTabla;
using infra::SentenciasTabla;
using infra::TipoCampo;

namespace {

// The tests share this dialect. Building the texts needs no open connection, so they are compared
// without a server.
const infra::DialectoSqlServer kSqlServer;

// The order matters. Rows are lists with a value for each of these columns in turn, and valor()
// takes a position: 0 is ID_PRUEBA, 2 is FECHA, 3 is IMPORTE and 6 is Fecha Alta.
const QList<CampoTabla> kCampos = {
    {"ID_PRUEBA", TipoCampo::Entero}, {"CODIGO", TipoCampo::Texto},  {"FECHA", TipoCampo::FechaHora},
    {"IMPORTE", TipoCampo::Decimal},  {"ACTIVO", TipoCampo::Logico}, {"NOTAS", TipoCampo::Memo},
    {"Fecha Alta", TipoCampo::Fecha}, {"DATOS", TipoCampo::Binario}, {"HORA", TipoCampo::Hora},
};

TEST(SentenciasSqlServer, OpenStatement)
{
    // The parts are conditions joined by AND, each in its own parentheses, and blank ones are left
    // out, so no empty "()" is written. The index lists its fields with ';', which becomes ',' in
    // the ORDER BY. The two blanks before FROM belong to the text.
    struct Caso {
        QString tabla;
        QStringList partes;
        QString indice;
        QString esperado;
    };
    const Caso casos[] = {
        {"TRA71", {}, "", "SELECT *  FROM TRA71"},
        {"TRA71", {""}, "ACCION;FORM", "SELECT *  FROM TRA71 ORDER BY ACCION,FORM"},
        {"TRA71", {"form='X'"}, "ACCION;FORM", "SELECT *  FROM TRA71 WHERE (form='X') ORDER BY ACCION,FORM"},
        {"TRA71", {"a=1", " ", "b=2"}, "", "SELECT *  FROM TRA71 WHERE (a=1) AND (b=2)"},
        {"orden",
         {"x=1", "y=2", "z=3"},
         "Campo",
         "SELECT *  FROM orden WHERE (x=1) AND (y=2) AND (z=3) ORDER BY Campo"},
        // An order already given with the same leading fields is not repeated.
        {"T",
         {"a=1 ORDER BY accion, form, orden"},
         "ACCION;FORM",
         "SELECT *  FROM T WHERE (a=1 ORDER BY accion, form, orden)"},
        {"T", {}, "Fecha Alta;CODIGO", "SELECT *  FROM T ORDER BY [Fecha Alta],CODIGO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        EXPECT_EQ(SentenciasTabla::apertura(c.tabla, c.partes, c.indice), c.esperado);
    }
    EXPECT_EQ(SentenciasTabla::conteo("BRANUM"), "Select count(*) from BRANUM");
}

TEST(SentenciasSqlServer, FilterSyntax)
{
    // The dotted words are taken in either case, and the logical values become 1 and 0. The dots
    // inside 'a.b.c' stay as they are, since they do not spell one of those words.
    const std::pair<QString, QString> casos[] = {
        {"form='X' .and. activo=.T.", "form='X' AND activo=1"},
        {"a=1 .Or. b=.f. .AND. c=.t.", "a=1 OR b=0 AND c=1"},
        {"ACTIVO=.F..OR.ACTIVO=.T.", "ACTIVO=0ORACTIVO=1"},
        {"nombre='a.b.c'", "nombre='a.b.c'"},
    };
    for (const auto& [filtro, esperado] : casos)
        EXPECT_EQ(SentenciasTabla::traducirFiltro(filtro), esperado) << filtro.toStdString();
}

TEST(SentenciasSqlServer, NamesMustBePlainIdentifiers)
{
    EXPECT_EQ(SentenciasTabla::nombreSql("TRA71"), "TRA71");
    // A name with a blank needs brackets in SQL Server; one that already has them does not get a
    // second pair, so a name may go through here twice.
    EXPECT_EQ(SentenciasTabla::nombreSql("Fecha Alta"), "[Fecha Alta]");
    EXPECT_EQ(SentenciasTabla::nombreSql("[Fecha Alta]"), "[Fecha Alta]");
    EXPECT_EQ(SentenciasTabla::nombreSql("Año_1"), "Año_1");
    // Names are joined into the statement without quotes, so whatever is not a plain name is
    // refused with an exception instead of being repaired. A closing bracket inside a name is
    // refused too, as it would end the name early.
    for (const char* malo : {"", "TRA71;DROP TABLE x", "a.b", "x]", "[a]b]", "a--", "a'b", "(select 1)"})
        EXPECT_THROW(SentenciasTabla::nombreSql(QString::fromUtf8(malo)), infra::EDatabaseError) << malo;
    // The same check reaches the separate fields of an index and, in the next line, the table name
    // given to the constructor.
    EXPECT_THROW(SentenciasTabla::apertura("T", {}, "A;B--"), infra::EDatabaseError);
    EXPECT_THROW(SentenciasTabla(kSqlServer, "T x;"), infra::EDatabaseError);
}

TEST(SentenciasSqlServer, UpdateDeleteAndInsertWithTheirConditions)
{
    const SentenciasTabla s(kSqlServer, "PRUEBA", kCampos);
    // The identity is given as a position, here the first column. The texts below depend on it, so
    // the test ends if it is not found.
    ASSERT_EQ(s.identidad(), 0);
    // The row as it was read. The amount is text with its trailing zeros, which must reach the
    // statement unchanged.
    const QVariantList leida = {7,
                                "O'Brien",
                                QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5)),
                                "1234.5000000",
                                true,
                                "largo",
                                QDate(2023, 12, 31),
                                QByteArray("\x01\xff", 2),
                                QTime(8, 5)};
    QVariantList nueva = leida;
    nueva[1] = "Nuevo";
    nueva[3] = 0.1;
    nueva[4] = false;
    // The row is looked for by the values it had when read, so a row changed meanwhile in one of
    // these columns no longer matches. NOTAS is missing because a memo column is not compared; the
    // quote in O'Brien is doubled.
    const QString condicion =
        " WHERE ID_PRUEBA=7 AND CODIGO='O''Brien' AND FECHA='15/01/2024 10:30:05' AND IMPORTE=1234.5000000 AND "
        "ACTIVO=1 AND [Fecha Alta]='31/12/2023' AND DATOS=0x01ff AND HORA='08:05:00'";
    EXPECT_EQ(s.condicion(leida), condicion);
    // The SET part leaves out the identity but writes the other columns, changed or not, and NOTAS
    // among them. It takes the new values, while the condition keeps the old ones: CODIGO='Nuevo'
    // is set where CODIGO='O''Brien'.
    EXPECT_EQ(s.actualizar(leida, nueva),
              " UPDATE PRUEBA SET CODIGO='Nuevo' , FECHA='15/01/2024 10:30:05' , IMPORTE=0.1 , ACTIVO=0 , "
              "NOTAS='largo' , [Fecha Alta]='31/12/2023' , DATOS=0x01ff , HORA='08:05:00'" +
                  condicion);
    EXPECT_EQ(s.borrar(leida), " DELETE PRUEBA" + condicion);
    // Unlike the update, the insert does write ID_PRUEBA, so its number has to be known
    // beforehand.
    EXPECT_EQ(
        s.insertar(nueva),
        " INSERT INTO PRUEBA (ID_PRUEBA , CODIGO , FECHA , IMPORTE , ACTIVO , NOTAS , [Fecha Alta] , DATOS , HORA)"
        " VALUES (7 , 'Nuevo' , '15/01/2024 10:30:05' , 0.1 , 0 , 'largo' , '31/12/2023' , 0x01ff , "
        "'08:05:00')");
    // The two hints keep the lock until the transaction ends, so a second user asking for the
    // highest number waits instead of getting the same one.
    EXPECT_EQ(s.maximoIdentidad(), "SELECT max(ID_PRUEBA) FROM PRUEBA WITH (UPDLOCK, HOLDLOCK)");
}

TEST(SentenciasSqlServer, EmptyValuesTakeTheirDefaults)
{
    const SentenciasTabla s(kSqlServer, "PRUEBA", kCampos);
    // A list made with a size alone holds that many invalid variants, which stand for a row with
    // no values.
    const QVariantList vacia(kCampos.size());
    // A date read empty is compared with 1 January 1800 and a text with '', not with IS Null.
    EXPECT_EQ(s.condicion(vacia),
              " WHERE ID_PRUEBA=0 AND CODIGO='' AND FECHA='01/01/1800' AND IMPORTE=0 AND ACTIVO=0 AND "
              "[Fecha Alta]='01/01/1800' AND DATOS IS Null AND HORA='00:00:00'");
    EXPECT_EQ(
        s.insertar(vacia),
        " INSERT INTO PRUEBA (ID_PRUEBA , CODIGO , FECHA , IMPORTE , ACTIVO , NOTAS , [Fecha Alta] , DATOS , HORA)"
        " VALUES (0 , '' , '01/01/1800' , 0 , 0 , '' , '01/01/1800' , Null , '00:00:00')");
    // A column of a kind with no default stays Null. In a condition that must be written IS Null,
    // because "= Null" matches no row.
    const SentenciasTabla otro(kSqlServer, "X", {{"RARO", TipoCampo::Otro}});
    EXPECT_EQ(otro.condicion({QVariant()}), " WHERE RARO IS Null");
    EXPECT_EQ(otro.insertar({QVariant()}), " INSERT INTO X (RARO) VALUES (Null)");
}

TEST(SentenciasSqlServer, AMidnightDateTimeIsWrittenAsADate)
{
    const SentenciasTabla s(kSqlServer, "PRUEBA", kCampos);
    // Midnight exactly drops the time. A quarter of a second later it must be written in full,
    // with the milliseconds, or the condition would not find the row.
    EXPECT_EQ(s.valor(2, QDateTime(QDate(2024, 2, 29), QTime(0, 0))), "'29/02/2024'");
    EXPECT_EQ(s.valor(2, QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 250))), "'29/02/2024 00:00:00.250'");
    EXPECT_EQ(s.valor(2, QDate(2024, 2, 29)), "'29/02/2024'");
}

TEST(SentenciasSqlServer, NumbersGivenAsTextMustBeNumbers)
{
    const SentenciasTabla s(kSqlServer, "PRUEBA", kCampos);
    // A number given as text is checked and then copied as it stands, so "-12.50" keeps its last
    // zero.
    EXPECT_EQ(s.valor(3, "-12.50"), "-12.50");
    EXPECT_EQ(s.valor(0, QStringLiteral("42")), "42");
    EXPECT_EQ(s.valor(3, 1e20), "1e+20");
    // Numbers go into the statement without quotes, so a text that is not one would become part of
    // the SQL. The empty text is refused as well, although a null value in the same column is
    // written as 0.
    for (const char* malo : {"1;DELETE FROM T", "1,5", "0x10", "", "1 OR 1=1"})
        EXPECT_THROW(s.valor(3, QString::fromUtf8(malo)), infra::EDatabaseError) << malo;
}

TEST(SentenciasSqlServer, SearchConditions)
{
    const SentenciasTabla s(kSqlServer, "PRUEBA", kCampos);
    // Fields are found by name without regard to case or brackets, and are written as the table
    // has them: "codigo" becomes CODIGO. Here a date is written with its time even at midnight,
    // unlike in valor().
    EXPECT_EQ(s.condicionBusqueda({"codigo", "FECHA", "IMPORTE", "ACTIVO", "[Fecha Alta]"},
                                  {"a'b", QDate(2024, 1, 15), 2.5, true, QDateTime(QDate(2024, 3, 1), QTime(9, 8, 7))}),
              "CODIGO='a''b' AND FECHA='15/01/2024 00:00:00' AND IMPORTE=2.5 AND ACTIVO=1 AND "
              "[Fecha Alta]='01/03/2024 09:08:07'");
    // These are the first and last days that SQL Server's datetime holds; both ends are allowed.
    EXPECT_EQ(s.valorBusqueda(2, QDate(1753, 1, 1)), "'01/01/1753 00:00:00'");
    EXPECT_EQ(s.valorBusqueda(2, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))), "'31/12/9999 23:59:59'");
    for (const QDate& fuera : {QDate(1752, 12, 31), QDate(10000, 1, 1), QDate(1800, 1, 1).addYears(-100)}) {
        // The message is checked besides the type, which EXPECT_THROW does not do. FAIL is reached
        // only if nothing was thrown.
        try {
            s.valorBusqueda(6, fuera);
            FAIL() << fuera.toString().toStdString();
        } catch (const infra::EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("La fecha está fuera del rango admitido por la base de datos."));
        }
    }
    // An unknown field throws; leaving its condition out would make the search match more rows
    // than asked for.
    EXPECT_THROW(s.condicionBusqueda({"NOEXISTE"}, {1}), infra::EDatabaseError);
}

TEST(SentenciasSqlServer, DialectPieces)
{
    EXPECT_EQ(infra::Dialecto::texto("it's"), "'it''s'");
    EXPECT_EQ(kSqlServer.fecha(QDate(2024, 1, 5)), "'05/01/2024'");
    EXPECT_EQ(kSqlServer.fechaHoraBusqueda(QDateTime(QDate(2024, 1, 5), QTime(0, 0))), "'05/01/2024 00:00:00'");
    EXPECT_EQ(kSqlServer.concatenar(), "+");
    EXPECT_EQ(kSqlServer.fechaActual(), "getdate()");
    EXPECT_EQ(kSqlServer.fechaYymmdd("substring(gva12de.filler,3,6)"),
              "Cast (substring(gva12de.filler,3,6) as datetime)");
    EXPECT_EQ(kSqlServer.siNulo("minfechavto.fecha_vto", "gva12.fecha_emis"),
              "isnull (minfechavto.fecha_vto,gva12.fecha_emis)");
    // The dates above are written day first, and this setting makes the server read them so.
    // Without it, '05/01/2024' could be taken as the first of May.
    EXPECT_EQ(kSqlServer.sentenciasInicio(), QStringList{"Set DateFormat dmy"});
    // In sysindexes, indid 0 is a table without a clustered index and 1 is the clustered index
    // itself, so the condition gives one row for each table and its other indexes do not repeat
    // it.
    EXPECT_EQ(infra::TCB4DataBaseBR::consultaTablasGrandes(),
              " SELECT rows AS cantidad, UPPER(sysobjects.name) AS DynamicTable  FROM sysindexes JOIN sysobjects ON "
              "(sysindexes.id=sysobjects.id)  WHERE (indid < 2) AND type ='U' AND rows > 500 ORDER BY sysobjects.name");
}

TEST(SentenciasSqlServer, OleDbCodes)
{
    struct Caso {
        QString estado;
        int nativo;
        // A code such as 0x80040E14 is larger than a signed 32-bit integer can hold, so it is kept
        // as a positive qint64. The same bits in an int would be negative and compare unequal.
        qint64 codigo;
    };
    const Caso casos[] = {
        {"", 102, 0x80040E14},    {"42S22", 207, 0x80040E14}, {"", 2627, 0x80040E2F}, {"", 2601, 0x80040E2F},
        {"", 515, 0x80040E2F},    {"23000", 0, 0x80040E2F},   {"", 242, 0x80040E07},  {"22007", 0, 0x80040E07},
        {"", 18456, 0x80004005},  {"", 4060, 0x80004005},     {"", 1205, 0x80004005}, {"", 20009, 0x80004005},
        {"08001", 0, 0x80004005}, {"40001", 0, 0x80004005},   {"", 0, 0x80040E14},
    };
    // Either the state or the native number is enough: 2627 without a state and "23000" without a
    // number both give 0x80040E2F. With neither, the result is 0x80040E14.
    for (const Caso& c : casos)
        EXPECT_EQ(infra::Conexion::codigoOleDb(c.estado, c.nativo), c.codigo) << c.nativo << c.estado.toStdString();
}

}  // namespace
