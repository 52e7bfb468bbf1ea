// Print and mail counters in gva12.cant_imp and gva12de.filler.
#include "emission/Auditoria.h"

#include "DemoDb.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "support/Entorno.h"
#include "support/LogPrueba.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

using infra::Dialecto;

namespace {

const QDate kHoy(2024, 3, 5);
// kHoy as yymmdd, the form in which both dates are kept in the filler.
const QString kFecha = QStringLiteral("240305");
// Six blanks hold the place of a print date that is absent or incomplete, so that the mail date
// still starts at position 9.
const QString k6 = QString(6, u' ');

TEST(AuditoriaSqlServer, StatementTexts)
{
    const infra::DialectoSqlServer d;
    // The filler holds the mail count in positions 1-2, the print date in 3-8 and the mail date in
    // 9-14. Two updates are needed because len in T-SQL ignores trailing blanks: a count of two
    // blanks measures 0 and is written back as two blanks. A prefix of length 1 matches neither,
    // so that filler stays as it was.
    EXPECT_EQ(emission::SentenciasAuditarImpresion(d, 1234, 5678, kHoy),
              (QStringList{
                  "UPDATE GVA12   SET CANT_IMP = CANT_IMP + 1 WHERE ID_GVA12 = 1234",
                  "UPDATE GVA12DE SET Filler = substring(gva12de.filler,1,2)+'240305'+substring(gva12de.filler,9,13) "
                  "WHERE ID_GVA12DE = 5678 and len(substring(gva12de.filler,1,2)) = 2",
                  "UPDATE GVA12DE SET Filler = '  '+'240305'+substring(gva12de.filler,9,13) WHERE ID_GVA12DE = 5678 "
                  "and len(substring(gva12de.filler,1,2)) = 0",
              }));
    // The count goes through an integer and back, and gets a leading 0 when one digit results: 02
    // gives 03, 09 gives 10. The comparison is exact, runs of blanks included.
    EXPECT_EQ(emission::SentenciaContarCorreo(d, 5678),
              "UPDATE GVA12DE SET Filler = case len (cast(cast (Substring (gva12de.filler,1,2) as integer ) + 1 as "
              "varchar (2)))                    when 1 then '0' +Rtrim(ltrim(cast(cast (Substring "
              "(gva12de.filler,1,2) as integer ) + 1 as varchar (2))))                    else cast(cast (Substring "
              "(gva12de.filler,1,2) as integer ) + 1 as varchar (2))               end+substring(gva12de.filler,3,18) "
              "WHERE ID_GVA12DE = 5678 ");
    // Keeps the print date only if it measures 6, otherwise puts six blanks, and writes the mail
    // date after it. Whatever followed position 14 is lost.
    EXPECT_EQ(emission::SentenciaFechaCorreo(d, 5678, kHoy),
              "UPDATE GVA12DE SET Filler = Substring (gva12de.filler,1,2)+case len(substring(gva12de.filler,3,6))    "
              "                      when 6 then  substring(gva12de.filler,3,6)                                 else "
              "'      ' end + '240305'  WHERE ID_GVA12DE = 5678");
    EXPECT_EQ(emission::SentenciaCantidadCorreos(5678),
              "SELECT substring(gva12de.filler,1,2) FROM GVA12DE WHERE ID_GVA12DE = 5678");
}

class Auditoria : public ::testing::Test {
protected:
    // Works on the first voucher of a demo database made anew for the test. gva12 and gva12de are
    // joined by T_COMP and N_COMP, and the two row ids are kept because the audit functions take
    // ids.
    void SetUp() override
    {
        const QString archivo = entorno_.raiz() + QStringLiteral("/empresa.db");
        demodb::crearDemoSqlite(archivo, false);
        conexion_.abrir(QStringLiteral("Provider=SQLite;Data Source=") + archivo);
        QSqlQuery q = conexion_.consultar(QStringLiteral(
            "SELECT gva12.ID_GVA12, gva12de.ID_GVA12DE FROM gva12 JOIN gva12de ON gva12de.T_COMP = gva12.T_COMP "
            "AND gva12de.N_COMP = gva12.N_COMP ORDER BY gva12.ID_GVA12"));
        ASSERT_TRUE(q.next());
        id12_ = q.value(0).toLongLong();
        id12de_ = q.value(1).toLongLong();
    }

    // Sets the starting point of a case: the filler, and a print count of 3, so that one print
    // shows as 4 and a mailing as 3. No value writes NULL, which the cases tell apart from an
    // empty text.
    void ponerFiller(const std::optional<QString>& filler)
    {
        conexion_.ejecutar(QStringLiteral("UPDATE gva12de SET FILLER = %1 WHERE ID_GVA12DE = %2")
                               .arg(filler ? Dialecto::texto(*filler) : QStringLiteral("NULL"))
                               .arg(id12de_));
        conexion_.ejecutar(QStringLiteral("UPDATE gva12 SET CANT_IMP = 3 WHERE ID_GVA12 = %1").arg(id12_));
    }
    std::optional<QString> filler()
    {
        QSqlQuery q =
            conexion_.consultar(QStringLiteral("SELECT FILLER FROM gva12de WHERE ID_GVA12DE = %1").arg(id12de_));
        if (!q.next() || q.value(0).isNull())
            return std::nullopt;
        return q.value(0).toString();
    }
    // -1 for a missing row, a value that can't be taken for a count.
    int cantImp()
    {
        QSqlQuery q = conexion_.consultar(QStringLiteral("SELECT CANT_IMP FROM gva12 WHERE ID_GVA12 = %1").arg(id12_));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The order of these members matters: log_ is built from entorno_, and destruction in reverse
    // order ends the connection before the environment.
    testsupport::EntornoAislado entorno_;
    emisiontest::LogPrueba log_{entorno_};
    infra::Conexion conexion_;
    qint64 id12_ = 0;
    qint64 id12de_ = 0;
};

struct Caso {
    const char* nombre;
    std::optional<QString> antes;
    std::optional<QString> despues;
};

TEST_F(Auditoria, PrintKeepsTheMailCountAndSetsThePrintDate)
{
    const Caso casos[] = {
        {"primera impresión", QString(), QStringLiteral("  ") + kFecha},
        {"dos blancos", QStringLiteral("  "), QStringLiteral("  ") + kFecha},
        {"ya impreso", QStringLiteral("  231201"), QStringLiteral("  ") + kFecha},
        {"enviado dos veces", QStringLiteral("02231201231202"), QStringLiteral("02") + kFecha + "231202"},
        {"cuenta sin fechas", QStringLiteral("05"), QStringLiteral("05") + kFecha},
        {"fecha de impresión incompleta", QStringLiteral("0523"), QStringLiteral("05") + kFecha},
        // Positions 9 to 21 stay, the rest is dropped.
        {"relleno largo", QStringLiteral("02231201231202ABCDEFGHIJKLMNOP"),
         QStringLiteral("02") + kFecha + "231202ABCDEFG"},
        {"un carácter", QStringLiteral("7"), QStringLiteral("7")},
        {"carácter y blanco", QStringLiteral("7 231201"), QStringLiteral("7 231201")},
        {"nulo", std::nullopt, std::nullopt},
    };
    // Traced for "enviado dos veces": 02231201231202 splits into 02, 231201 and 231202, and only
    // the middle part changes, giving 02240305231202. A NULL filler stays NULL, yet the print
    // count still rises to 4.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ponerFiller(c.antes);
        EXPECT_TRUE(emission::AuditarImpresion(conexion_, id12_, id12de_, kHoy));
        EXPECT_EQ(filler(), c.despues);
        EXPECT_EQ(cantImp(), 4);
    }
    // The log grows with each case, so just the first pair of lines is compared.
    EXPECT_EQ(log_.lineas().mid(0, 2), (QStringList{"INICIO | TdmFacturaElectronicaAR.AuditarImpresion",
                                                    "SALIDA | TdmFacturaElectronicaAR.AuditarImpresion"}));
}

TEST_F(Auditoria, MailCountsInTwoDigitsAndSetsTheMailDate)
{
    const Caso casos[] = {
        {"primer envío sin impresión", QString(), QStringLiteral("01") + k6 + kFecha},
        {"primer envío, impreso antes", QStringLiteral("  231201"), QStringLiteral("01231201") + kFecha},
        {"décimo envío", QStringLiteral("09231201231202"), QStringLiteral("10231201") + kFecha},
        {"envío 99", QStringLiteral("98231201231202"), QStringLiteral("99231201") + kFecha},
        // The count stays at 99: a third digit would not fit.
        {"después del 99", QStringLiteral("99231201231202"), QStringLiteral("99231201") + kFecha},
        {"fecha de impresión incompleta", QStringLiteral("022312"), QStringLiteral("03") + k6 + kFecha},
        {"sexta posición en blanco", QStringLiteral("0223120 "), QStringLiteral("03") + k6 + kFecha},
        {"se pierde lo que sigue a la posición 14", QStringLiteral("01231201231202XYZ"),
         QStringLiteral("02231201") + kFecha},
        {"nulo", std::nullopt, std::nullopt},
    };
    // Traced for "décimo envío": 09 becomes 10, the print date 231201 stays and the mail date
    // 231202 gives way to 240305. With "0223120 " the print date measures 5 without its trailing
    // blank, so six blanks replace it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ponerFiller(c.antes);
        // The voucher id is 0 on purpose: mailing touches gva12de alone, and the print count must
        // stay at 3.
        EXPECT_TRUE(emission::AuditarCorreo(conexion_, 0, id12de_, kHoy));
        EXPECT_EQ(filler(), c.despues);
        EXPECT_EQ(cantImp(), 3);
    }
    EXPECT_EQ(log_.lineas().mid(0, 2), (QStringList{"INICIO | TdmFacturaElectronicaAR.AuditarCorreo",
                                                    "SALIDA | TdmFacturaElectronicaAR.AuditarCorreo"}));
}

TEST_F(Auditoria, ConsecutiveMailingsCountUpToTheLimit)
{
    ponerFiller(QString());
    // The empty filler counts as zero, the 99th mailing reaches 99 and the last two leave it
    // there.
    for (int i = 1; i <= 101; ++i)
        emission::AuditarCorreo(conexion_, 0, id12de_, kHoy);
    EXPECT_EQ(filler(), QStringLiteral("99") + k6 + kFecha);
}

TEST_F(Auditoria, FailureRollsBackLogsAndRaises)
{
    ponerFiller(QStringLiteral("02231201231202"));
    // The print count is written before the statement that fails.
    conexion_.ejecutar(QStringLiteral("ALTER TABLE gva12de RENAME TO gva12de_aparte"));
    // Written out as try and catch because the text of the exception is needed to compare it with
    // the log line.
    try {
        emission::AuditarImpresion(conexion_, id12_, id12de_, kHoy);
        FAIL() << "sin excepción";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(log_.lineas().last(), "#EXCEP | TdmFacturaElectronicaAR.AuditarImpresion:" + e.message());
    }
    // The increase from 3 to 4 was undone with the failed transaction, and none is left open for
    // the statements that follow.
    EXPECT_EQ(cantImp(), 3);
    EXPECT_FALSE(conexion_.enTransaccion());

    EXPECT_THROW(emission::AuditarCorreo(conexion_, id12_, id12de_, kHoy), infra::Exception);
    EXPECT_TRUE(log_.lineas().last().startsWith("#EXCEP | TdmFacturaElectronicaAR.AuditarCorreo:"));
    // The table gets its name back so that filler() can read it and show the text unchanged.
    conexion_.ejecutar(QStringLiteral("ALTER TABLE gva12de_aparte RENAME TO gva12de"));
    EXPECT_EQ(filler(), QStringLiteral("02231201231202"));
}

}  // namespace
