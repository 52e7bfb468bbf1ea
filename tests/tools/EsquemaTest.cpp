#include "Consultas.h"
#include "DemoDb.h"

#include "support/Entorno.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace demodb;
using demodbtest::Base;

namespace {

// A table added to the schema has to be added here too, because the tests compare the number of
// tables with the size of this list as well as looking up each name.
const QStringList kTablas = {"gva12", "gva12de", "gva14", "gva15",   "gva16", "gva23", "gva38",
                             "gva42", "gva43",   "gva46", "Version", "orden", "TRA71", "BRANUM"};

// Table name -> (column -> declared type), read from the CREATE TABLE statements of a script.
QMap<QString, QMap<QString, QString>> columnasDeclaradas(const QString& script)
{
    QMap<QString, QMap<QString, QString>> tablas;
    for (const QString& s : sentencias(script)) {
        // The pattern can end in a closing parenthesis because sentencias has already removed the
        // semicolon. The dot must match line breaks, since the column list spans several lines.
        // Other statements, such as CREATE INDEX, do not match and are skipped.
        const auto m = QRegularExpression(QStringLiteral(R"(^CREATE TABLE (\w+) \((.*)\)$)"),
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(s);
        if (!m.hasMatch())
            continue;
        // Expects one column per line. "T_COMP VARCHAR(3) NOT NULL," gives column T_COMP with type
        // "VARCHAR(3) NOT NULL,". The comma stays in the type, so only the last column of a table
        // comes without it.
        for (const QString& linea : m.captured(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList partes = linea.simplified().split(QLatin1Char(' '));
            if (partes.size() >= 2)
                tablas[m.captured(1)][partes[0]] = partes.mid(1).join(QLatin1Char(' '));
        }
    }
    return tablas;
}

// Gives each test its own new database. Members are destroyed in reverse order, so base_ goes
// before entorno_, whose folder holds the file.
class EsquemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archivo_ = QDir(entorno_.raiz()).filePath(QStringLiteral("esquema.db"));
        base_ = std::make_unique<Base>(archivo_);
        crearEsquema(base_->db());
    }

    testsupport::EntornoAislado entorno_;
    QString archivo_;
    std::unique_ptr<Base> base_;
};

}  // namespace

TEST_F(EsquemaTest, CadaTablaTieneSuIdentidadComoClave)
{
    for (const QString& tabla : kTablas) {
        const QList<QVariantList> columnas = base_->filas(QStringLiteral("PRAGMA table_info(%1)").arg(tabla));
        // SQLite answers an unknown table with no rows and no error. Stopping here also keeps
        // columnas[0] within range.
        ASSERT_FALSE(columnas.isEmpty()) << tabla.toStdString();
        // table_info: cid, name, type, notnull, default, pk
        EXPECT_EQ(columnas[0][1].toString(), QStringLiteral("ID_") + tabla.toUpper()) << tabla.toStdString();
        EXPECT_EQ(columnas[0][5].toInt(), 1) << tabla.toStdString();
        // The exact word matters: in SQLite only an INTEGER primary key is an alias of the rowid
        // and gets its value by itself; INT would not.
        EXPECT_EQ(columnas[0][2].toString(), QStringLiteral("INTEGER")) << tabla.toStdString();
    }
    // Catches tables that are missing from kTablas. SQLite creates sqlite_sequence itself for
    // AUTOINCREMENT, so it is left out of the count.
    EXPECT_EQ(
        base_->valor("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'").toInt(),
        kTablas.size());
}

TEST_F(EsquemaTest, LasConsultasTienenSusIndices)
{
    const QList<QPair<QString, QString>> esperados = {
        {"gva12", "T_COMP,N_COMP"}, {"gva12de", "T_COMP,N_COMP"}, {"gva38", "T_COMP,N_COMP"},
        {"gva42", "T_COMP,N_COMP"}, {"gva46", "T_COMP,N_COMP"},   {"TRA71", "FORM,ACCION"},
    };
    for (const auto& [tabla, columnas] : esperados) {
        QStringList encontrados;
        // Field 1 of index_list is the index name, and field 2 of index_info is the column name.
        // Joined in index order they give "T_COMP,N_COMP", so an index on the same columns in
        // reverse order would not count.
        for (const QVariantList& indice : base_->filas(QStringLiteral("PRAGMA index_list(%1)").arg(tabla))) {
            QStringList campos;
            for (const QVariantList& c :
                 base_->filas(QStringLiteral("PRAGMA index_info(%1)").arg(indice[1].toString())))
                campos << c[2].toString();
            encontrados << campos.join(QLatin1Char(','));
        }
        EXPECT_TRUE(encontrados.contains(columnas)) << tabla.toStdString() << " " << columnas.toStdString();
    }
    // States are compared without regard to case or trailing blanks, through their index.
    const QList<QVariantList> plan =
        base_->filas(QStringLiteral("EXPLAIN QUERY PLAN SELECT ID_GVA12DE FROM gva12de WHERE rtrim(gva12de.estado_de) "
                                    "collate nocase in ('P','R','')"));
    // The last field of a plan row is its description. SQLite uses an index on an expression only
    // when the query repeats that expression, so a change to the rtrim or the collation on one
    // side alone fails here.
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan[0].last().toString().contains(QStringLiteral("USING INDEX gva12de_estado")))
        << plan[0].last().toString().toStdString();
    // The voucher key identifies one voucher in the header and in its extension.
    QSqlQuery q(base_->db());
    // This first insert proves that the statement is valid, so the failure of the identical second
    // one comes from the repeated key.
    ASSERT_TRUE(q.exec("INSERT INTO gva12de (T_COMP, N_COMP) VALUES ('FAC', 'A000100000001')"));
    EXPECT_FALSE(q.exec("INSERT INTO gva12de (T_COMP, N_COMP) VALUES ('FAC', 'A000100000001')"));
}

// Amounts are bound as text and must be stored as numbers without losing a digit. "12100" reads
// back without ".0" only if it was kept as an integer.
TEST_F(EsquemaTest, ImportesVuelvenConSuTextoDecimalYSumanComoNumeros)
{
    const QStringList valores = {"121.5", "12100", "12.0000001", "1234567.1234567", "123456789012.345", "-8500.25"};
    QSqlQuery q(base_->db());
    int n = 0;
    for (const QString& v : valores) {
        q.prepare("INSERT INTO gva12 (T_COMP, N_COMP, TALONARIO, FECHA_EMIS, COD_CLIENT, IMPORTE) "
                  "VALUES ('FAC', ?, 1, '2024-05-02 00:00:00', '000001', ?)");
        // Pads the counter to eight digits, so 1 gives A000100000001. Text order then equals
        // insertion order, and row i of the result belongs to valores[i].
        q.addBindValue(QStringLiteral("A0001%1").arg(++n, 8, 10, QLatin1Char('0')));
        q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    const QList<QVariantList> leidos =
        base_->filas("SELECT IMPORTE, CAST(IMPORTE AS TEXT), typeof(IMPORTE) FROM gva12 ORDER BY N_COMP");
    ASSERT_EQ(leidos.size(), valores.size());
    for (int i = 0; i < valores.size(); ++i) {
        EXPECT_EQ(leidos[i][1].toString(), valores[i]);
        EXPECT_NE(leidos[i][2].toString(), QStringLiteral("text")) << valores[i].toStdString();
    }
    // 121.5 + 12100 + 12.0000001 - 8500.25 = 3733.2500001. The filter leaves out the two largest
    // amounts; with 123456789012.345 in the sum, a double could not hold the seventh decimal.
    EXPECT_EQ(base_->valor("SELECT CAST(sum(IMPORTE) AS TEXT) FROM gva12 WHERE IMPORTE < 20000").toString(),
              QStringLiteral("3733.2500001"));
}

// A date is not a well-formed number, so SQLite keeps it as text even in a column with numeric
// affinity.
TEST_F(EsquemaTest, FechasQuedanComoTextoIso)
{
    QSqlQuery q(base_->db());
    ASSERT_TRUE(
        q.exec("INSERT INTO gva46 (T_COMP, N_COMP, FECHA_VTO) VALUES ('FAC', 'A000100000001', '2024-06-01 00:00:00')"));
    EXPECT_EQ(base_->valor("SELECT typeof(FECHA_VTO) || ' ' || FECHA_VTO FROM gva46").toString(),
              QStringLiteral("text 2024-06-01 00:00:00"));
}

TEST(Sentencias, SeparaEnPuntoYComaFueraDeTextosYQuitaComentarios)
{
    struct Caso {
        QString script;
        QStringList esperadas;
    };
    // Besides quotes and comments, the cases fix that a last statement needs no semicolon and that
    // blank statements are dropped.
    const QList<Caso> casos = {
        {"CREATE TABLE a (x INT);\nCREATE TABLE b (y INT);", {"CREATE TABLE a (x INT)", "CREATE TABLE b (y INT)"}},
        {"-- a comment; with a semicolon\nCREATE TABLE a (x INT); -- trailing\n", {"CREATE TABLE a (x INT)"}},
        {"INSERT INTO t VALUES ('a;b', 'it''s');", {"INSERT INTO t VALUES ('a;b', 'it''s')"}},
        {"SELECT '--not a comment' FROM t", {"SELECT '--not a comment' FROM t"}},
        {"  ;\n;  ", {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(sentencias(c.script), c.esperadas) << c.script.toStdString();
}

TEST(EsquemaSqlServer, TieneLasMismasTablasYColumnasQueSqlite)
{
    const auto sqlite = columnasDeclaradas(esquemaSqlite());
    const auto sqlServer = columnasDeclaradas(esquemaSqlServer());
    // Without this check two empty maps would compare equal, and the test would pass if the
    // pattern recognised no table at all.
    ASSERT_EQ(sqlite.size(), kTablas.size());
    // QMap returns its keys sorted, so the order of declaration does not matter, but upper and
    // lower case do.
    EXPECT_EQ(sqlite.keys(), sqlServer.keys());
    for (auto it = sqlite.cbegin(); it != sqlite.cend(); ++it)
        EXPECT_EQ(it.value().keys(), sqlServer.value(it.key()).keys()) << it.key().toStdString();
}

TEST(EsquemaSqlServer, DeclaraLosTiposQueElProgramaEnlaza)
{
    const auto tablas = columnasDeclaradas(esquemaSqlServer());
    struct Caso {
        const char* tabla;
        const char* columna;
        const char* tipo;
    };
    // The trailing commas are part of the expected text, as columnasDeclaradas leaves them in.
    // Moving a column to or from the end of its table changes the value expected here.
    const Caso casos[] = {
        {"gva12", "ID_GVA12", "INT IDENTITY(1,1) NOT NULL PRIMARY KEY,"},
        {"gva12de", "ID_GVA12DE", "INT IDENTITY(1,1) NOT NULL PRIMARY KEY,"},
        {"gva12", "T_COMP", "VARCHAR(3) NOT NULL,"},
        {"gva12", "N_COMP", "VARCHAR(13) NOT NULL,"},
        {"gva12", "IMPORTE", "DECIMAL(22,7) DEFAULT 0,"},
        {"gva12", "COTIZ", "DECIMAL(22,7) DEFAULT 1,"},
        {"gva12", "FECHA_EMIS", "DATETIME NOT NULL,"},
        {"gva12", "CAICAE", "VARCHAR(14) DEFAULT '',"},
        {"gva12", "CANT_IMP", "SMALLINT DEFAULT 0"},
        {"gva12de", "MO_RECHAZO", "VARCHAR(1000) DEFAULT '',"},
        {"gva12de", "IMG_TYP", "VARCHAR(MAX),"},
        {"gva12de", "ASC_ANEXO5", "VARCHAR(MAX)"},
        {"gva42", "IMPORTE", "DECIMAL(22,7) DEFAULT 0"},
        {"gva43", "DI_IMG_TYP", "VARCHAR(255) DEFAULT '',"},
        {"gva46", "FECHA_VTO", "DATETIME NOT NULL"},
        // The suite's table objects give this identity themselves.
        {"TRA71", "ID_TRA71", "INT NOT NULL PRIMARY KEY,"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(tablas.value(c.tabla).value(c.columna), QString::fromLatin1(c.tipo)) << c.tabla << "." << c.columna;
}

TEST(EsquemaSqlServer, NingunoDeLosDosUsaTextosDeAnchoFijo)
{
    // The word boundary lets CHAR(3) match but not VARCHAR(3), where a letter precedes CHAR.
    // Fixed-width columns would return their values padded with blanks.
    const QRegularExpression charFijo(QStringLiteral(R"(\b(N?CHAR|NCHAR)\()"),
                                      QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(charFijo.match(esquemaSqlite()).hasMatch());
    EXPECT_FALSE(charFijo.match(esquemaSqlServer()).hasMatch());
}
