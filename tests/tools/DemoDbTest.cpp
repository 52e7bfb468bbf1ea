/*
 * Creates one demo company database for a fixed day and checks its content with SQL, table by
 * table and across tables. The suite set-up writes the file once; each test then opens its own
 * connection to it and reads through filas and valor. The tests share that file and only query it,
 * so they do not depend on their order. Many assertions demand that a kind of voucher, customer or
 * book exists at all, so a change to the demo data can fail them without breaking a calculation.
 */
#include "DemoDb.h"
#include "Consultas.h"

#include "support/Entorno.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace demodb;
using demodbtest::Base;
using demodbtest::cuitValido;

namespace {

// The day the demo data is generated for. A fixed value keeps dates and lots independent of the
// day the tests run.
const QDate kHoy(2024, 5, 20);

// One demo file for the whole suite, read through the real SQLite engine.
class DemoDbTest : public ::testing::Test {
protected:
    // The environment must exist before its folder is asked for, and it stays until the last test
    // because the file lies inside it. Generating the data once spares each test the cost.
    static void SetUpTestSuite()
    {
        entorno_ = new testsupport::EntornoAislado;
        archivo_ = QDir(entorno_->raiz()).filePath(QStringLiteral("empresa.db"));
        crearDemoSqlite(archivo_, false, kHoy);
    }
    static void TearDownTestSuite()
    {
        delete entorno_;
        entorno_ = nullptr;
    }
    // googletest builds a new fixture for each test, so the connection closes when the test ends
    // while the static path lives on.
    void SetUp() override { base_ = std::make_unique<Base>(archivo_); }

    QList<QVariantList> filas(const QString& sql) { return base_->filas(sql); }
    QVariant valor(const QString& sql) { return base_->valor(sql); }

    static inline testsupport::EntornoAislado* entorno_ = nullptr;
    static inline QString archivo_;
    std::unique_ptr<Base> base_;
};

// Drops dashes, dots and blanks, so that a document number can be measured by its digits.
QString digitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r.append(c);
    return r;
}

}  // namespace

TEST_F(DemoDbTest, HayComprobantesEnCadaEstado)
{
    QMap<QString, int> estados;
    // ifnull keeps a missing state apart from an empty one; without it both would end up under the
    // key "".
    for (const QVariantList& f : filas("SELECT ifnull(ESTADO_DE, 'NULL'), count(*) FROM gva12de GROUP BY 1"))
        estados[f[0].toString()] = f[1].toInt();
    // QMap returns its keys sorted, so the expected list has to be in that order too.
    EXPECT_EQ(estados.keys(), (QStringList{"", "A", "NULL", "P", "R", "X"}));

    // Sent vouchers keep their lot; rejected ones their reason; authorized ones a CAE and its expiry.
    for (const QVariantList& f :
         filas("SELECT de.ESTADO_DE, de.LOTE_DE, de.MO_RECHAZO, g.CAICAE, g.CAICAE_VTO, g.FECHA_EMIS "
               "FROM gva12de de JOIN gva12 g ON g.T_COMP = de.T_COMP AND g.N_COMP = de.N_COMP")) {
        // A NULL state becomes an empty text here, so the branch for empty states below covers
        // both kinds and wants lot 0 for them. State X matches neither branch and its lot is not
        // checked.
        const QString estado = f[0].toString();
        const qint64 lote = f[1].toLongLong();
        if (estado == QLatin1String("P") || estado == QLatin1String("R") || estado == QLatin1String("A")) {
            // A lot number is a send time: days since 30/12/1899 in millionths.
            const QDate envio = QDate(1899, 12, 30).addDays(lote / 1000000);
            // Lot 45414500000, for example, divides to day 45414, which is 2 May 2024. The send
            // day must lie between the issue date and the demo's today, both included.
            EXPECT_GE(envio, QDate::fromString(f[5].toString().left(10), Qt::ISODate)) << lote;
            EXPECT_LE(envio, kHoy);
        } else if (estado.isEmpty()) {
            EXPECT_EQ(lote, 0);
        }
        // Holds in both directions: a rejected voucher must have a reason, and one in another
        // state must have none.
        EXPECT_EQ(!f[2].toString().isEmpty(), estado == QLatin1String("R"));
        if (estado == QLatin1String("A")) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(f[3].toString()).hasMatch());
            // Both are ISO texts with the year first, so comparing them as strings compares them
            // as dates.
            EXPECT_GT(f[4].toString(), f[5].toString());
        } else {
            EXPECT_TRUE(f[3].toString().isEmpty());
            EXPECT_TRUE(f[4].isNull());
        }
    }
}

TEST_F(DemoDbTest, ElClienteOcasionalTieneComprobantesConYSinDatosPropios)
{
    // The LEFT JOIN keeps vouchers without a row in gva38; their RAZON_SOCI comes back NULL, which
    // is how the loop tells the two kinds apart.
    const QList<QVariantList> ocasionales =
        filas("SELECT g.N_COMP, o.RAZON_SOCI, o.TIPO_DOC, o.N_CUIT, de.ESTADO_DE FROM gva12 g "
              "JOIN gva12de de ON g.T_COMP = de.T_COMP AND g.N_COMP = de.N_COMP "
              "LEFT JOIN gva38 o ON g.T_COMP = o.T_COMP AND g.N_COMP = o.N_COMP WHERE g.COD_CLIENT = '000000'");
    int con = 0, sin = 0, conCuit = 0;
    for (const QVariantList& f : ocasionales) {
        if (f[1].isNull()) {
            ++sin;
            continue;
        }
        ++con;
        EXPECT_FALSE(f[1].toString().isEmpty());
        // Document type 80 is the CUIT, the one type here with a check digit to verify.
        if (f[2].toInt() == 80) {
            ++conCuit;
            EXPECT_TRUE(cuitValido(f[3].toString())) << f[3].toString().toStdString();
        }
    }
    EXPECT_GE(con, 2);
    // Exactly one voucher lacks data of its own, whereas the other two counts are lower limits.
    EXPECT_EQ(sin, 1);
    EXPECT_GE(conCuit, 1);
    // gva38 only describes vouchers of the occasional customer.
    EXPECT_EQ(valor("SELECT count(*) FROM gva38 o JOIN gva12 g ON g.T_COMP = o.T_COMP AND g.N_COMP = o.N_COMP "
                    "WHERE g.COD_CLIENT <> '000000'")
                  .toInt(),
              0);
    // The code 000000 has no row in the customer table, so a join with gva14 loses these vouchers
    // unless it is a LEFT JOIN.
    EXPECT_EQ(valor("SELECT count(*) FROM gva14 WHERE COD_CLIENT = '000000'").toInt(), 0);
}

TEST_F(DemoDbTest, LosImportesCuadran)
{
    // The three subselects give the sum of all taxes, then those of codes 1 and 2 alone, which are
    // the VAT rates.
    const QList<QVariantList> comprobantes = filas(
        "SELECT g.N_COMP, g.IMPORTE, g.IMPORTE_GR, g.IMPORTE_EX, "
        "(SELECT sum(IMPORTE) FROM gva42 i WHERE i.T_COMP = g.T_COMP AND i.N_COMP = g.N_COMP), "
        "(SELECT sum(IMPORTE) FROM gva42 i WHERE i.T_COMP = g.T_COMP AND i.N_COMP = g.N_COMP AND COD_ALICUO = 1), "
        "(SELECT sum(IMPORTE) FROM gva42 i WHERE i.T_COMP = g.T_COMP AND i.N_COMP = g.N_COMP AND COD_ALICUO = 2) "
        "FROM gva12 g");
    ASSERT_GE(comprobantes.size(), 20);
    for (const QVariantList& f : comprobantes) {
        // Amounts are compared in whole cents, since sums of doubles such as 0.1 + 0.2 are not
        // exact. The VAT limit below allows one cent more for rounding.
        const auto centavos = [](const QVariant& v) { return qRound64(v.toDouble() * 100); };
        EXPECT_EQ(centavos(f[1]), centavos(f[2]) + centavos(f[3]) + centavos(f[4])) << f[0].toString().toStdString();
        EXPECT_GT(centavos(f[2]), 0);
        // VAT never exceeds 21 % of the net amount.
        EXPECT_LE(centavos(f[5]) + centavos(f[6]), centavos(f[2]) * 21 / 100 + 1);
    }
    QSet<int> codigos;
    for (const QVariantList& f : filas("SELECT DISTINCT COD_ALICUO FROM gva42"))
        codigos << f[0].toInt();
    // Code 90 counts in the voucher's total but not in the VAT limit above.
    EXPECT_EQ(codigos, (QSet<int>{1, 2, 90}));
    EXPECT_GE(valor("SELECT count(*) FROM gva12 WHERE IMPORTE_EX > 0").toInt(), 1);
    // Picks an amount with cents and asks SQLite for its storage class: a text such as '12.50'
    // would answer "text". Were there no such amount, valor would give an empty string and the
    // test would fail as well.
    EXPECT_EQ(valor("SELECT typeof(IMPORTE) FROM gva12 WHERE IMPORTE <> CAST(IMPORTE AS INTEGER) LIMIT 1").toString(),
              QStringLiteral("real"));
}

TEST_F(DemoDbTest, LosComprobantesSiguenLaNumeracionDeSusTalonarios)
{
    const QList<QVariantList> comprobantes =
        filas("SELECT g.TALONARIO, g.T_COMP, g.N_COMP, t.SUCURSAL, t.TIPO, t.COMPROB FROM gva12 g "
              "JOIN gva43 t ON t.TALONARIO = g.TALONARIO WHERE t.DOC_ELECTR = 1 ORDER BY g.TALONARIO, g.N_COMP");
    // A book not seen yet starts at 0, so its first voucher must be number 1 and each next one
    // exactly one higher. This relies on the query's order by book and number.
    QMap<int, int> ultimo;
    // Vouchers and books name the classes differently, as with N/D against DEB.
    const QMap<QString, QString> clases = {{"FAC", "FAC"}, {"N/D", "DEB"}, {"N/C", "CRE"}};
    for (const QVariantList& f : comprobantes) {
        const QString nComp = f[2].toString();
        // One letter, four digits of branch and eight of number: A000200000037 is number 37 of
        // branch 0002. The sizes are asserted first because the checks below cut at fixed places.
        ASSERT_EQ(nComp.size(), 13);
        EXPECT_EQ(nComp.mid(1, 4), f[3].toString());
        EXPECT_EQ(nComp.left(1), f[4].toString());
        EXPECT_EQ(clases.value(f[1].toString()), f[5].toString());
        EXPECT_EQ(nComp.mid(5).toInt(), ++ultimo[f[0].toInt()]) << nComp.toStdString();
    }
    QSet<QString> clasesUsadas;
    // Class and letter joined, as in "N/CB"; all six combinations must occur in the data.
    for (const QVariantList& f : comprobantes)
        clasesUsadas << f[1].toString() + f[2].toString().left(1);
    EXPECT_EQ(clasesUsadas, (QSet<QString>{"FACA", "FACB", "N/DA", "N/DB", "N/CA", "N/CB"}));
    // Every voucher of an electronic book has its electronic extension; the manual one has none.
    EXPECT_EQ(valor("SELECT count(*) FROM gva12de").toInt(), comprobantes.size());
    // Counts the other side: a single voucher belongs to a book that is not electronic.
    EXPECT_EQ(
        valor("SELECT count(*) FROM gva12 g JOIN gva43 t ON t.TALONARIO = g.TALONARIO WHERE t.DOC_ELECTR = 0").toInt(),
        1);
}

TEST_F(DemoDbTest, LosTalonariosCubrenClasesSucursalesYDestinos)
{
    const QList<QVariantList> talonarios =
        filas("SELECT SUCURSAL, COMPROB, TIPO, FILLER, DESTINO, DI_IMG_TYP FROM gva43 WHERE DOC_ELECTR = 1");
    QSet<QString> claves;
    QSet<QString> banderas;
    QSet<QString> destinos;
    QStringList fondos;
    for (const QVariantList& f : talonarios) {
        // Branch, class and letter make the key, such as 0002CREB. Two branches, three classes and
        // two letters give the 12 books, and 12 different keys show that none is repeated.
        claves << f[0].toString() + f[1].toString() + f[2].toString();
        const QString filler = f[3].toString();
        ASSERT_GE(filler.size(), 11);
        // Characters 9 and 10 of FILLER, counted from 0, are two yes or no flags; the books
        // together must show the four combinations. The size check above makes sure that both
        // exist.
        banderas << filler.mid(9, 2);
        destinos << f[4].toString();
        if (!f[5].toString().isEmpty())
            fondos << f[5].toString();
    }
    EXPECT_EQ(talonarios.size(), 12);
    EXPECT_EQ(claves.size(), 12);
    EXPECT_TRUE(claves.contains("0001FACA") && claves.contains("0002CREB") && claves.contains("0002DEBA"));
    EXPECT_EQ(banderas, (QSet<QString>{"SS", "SN", "NS", "NN"}));
    // An empty and a null QString compare equal, so a book with a blank or a NULL destination
    // satisfies this.
    EXPECT_TRUE(destinos.contains(QString()));
    EXPECT_GE(destinos.size(), 3);

    // Just one book has a background image. Its path is absolute and points into the database's
    // own folder, and the image must load, so a file of the right name with broken content fails.
    ASSERT_EQ(fondos.size(), 1);
    EXPECT_TRUE(QFileInfo(fondos[0]).isAbsolute());
    EXPECT_EQ(QFileInfo(fondos[0]).absolutePath(), QFileInfo(archivo_).absolutePath());
    EXPECT_FALSE(QImage(fondos[0]).isNull());
    EXPECT_EQ(valor("SELECT count(*) FROM gva43 WHERE DOC_ELECTR = 0").toInt(), 1);
}

TEST_F(DemoDbTest, LasImagenesTraenPaginasCopiasYCamposDeAutorizacion)
{
    const QList<QVariantList> imagenes = filas("SELECT N_COMP, IMG_TYP FROM gva12de");
    // Set by any image with a second page. The demo needs at least one such voucher, but which one
    // is left open.
    bool dosPaginas = false;
    for (const QVariantList& f : imagenes) {
        const QString imagen = f[1].toString();
        const QString cual = f[0].toString();
        EXPECT_TRUE(imagen.startsWith(QStringLiteral("<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">")))
            << cual.toStdString();
        // The blank after <PAGINA leaves closing tags out of the count, so this asks for one copy
        // 2 on each page.
        EXPECT_EQ(imagen.count(QStringLiteral("<COPIA NUMERO=\"2\">")), imagen.count(QStringLiteral("<PAGINA ")));
        // The @AE and @VO fields must be present but empty, also in vouchers that already have a
        // CAE: the stored image keeps the places and not the values.
        for (const char* parte :
             {"</LINEA>", "<CAMPO NOMBRE=\"@AE\" POS=\"3\" CBAR=\"SI\"></CAMPO>",
              "<CAMPO NOMBRE=\"@AE\" POS=\"14\" NEGR=\"SI\"></CAMPO>",
              "<CAMPO NOMBRE=\"@VO\" POS=\"45\" NEGR=\"SI\"></CAMPO>", "<CAMPO NOMBRE=\"@NH\" POS=\"69\">1</CAMPO>"})
            EXPECT_TRUE(imagen.contains(QLatin1String(parte))) << cual.toStdString() << " " << parte;
        // The box-drawing frame as the OEM codes of ┌ ─ ┐ │ read in the ANSI column.
        EXPECT_TRUE(imagen.contains(QString::fromLatin1("\xDA\xC4\xC4\xC4"))) << cual.toStdString();
        // The top right corner and the vertical bar must each close a field, so the frame is
        // checked at its edges and not just by its first characters.
        EXPECT_TRUE(imagen.contains(QString::fromLatin1("\xC4\xBF</CAMPO>")));
        EXPECT_TRUE(imagen.contains(QString::fromLatin1(">\xB3</CAMPO>")));
        // Accented letters as their CP850 bytes, 0x80..0x9F among them (é, ü, ç).
        EXPECT_TRUE(imagen.contains(QString::fromLatin1("cr\x82"
                                                        "dito y d\x82"
                                                        "bito: Jos\x82 N\xA3\xA4"
                                                        "ez, G\x81"
                                                        "emes 1540 1\xF8 (\xA5u\xA4oa)")))
            << cual.toStdString();
        EXPECT_TRUE(imagen.contains(QString::fromLatin1("Env\xA1os a Cura\x87"
                                                        "ao y A\x87ores: m\xA0s informaci\xA2n")));
        // Each character stands for one OEM byte. One above 0xFF would mean that a letter reached
        // the image without being converted.
        for (QChar c : imagen)
            ASSERT_LE(c.unicode(), 0xFF) << cual.toStdString();
        dosPaginas = dosPaginas || imagen.contains(QStringLiteral("<PAGINA NUMERO=\"2\">"));
    }
    EXPECT_TRUE(dosPaginas);
    // Service periods are printed where the voucher has them.
    EXPECT_GE(
        valor("SELECT count(*) FROM gva12 g JOIN gva12de de ON g.T_COMP = de.T_COMP AND g.N_COMP = de.N_COMP "
              "WHERE g.SERV_DESDE IS NOT NULL AND g.SERV_HASTA >= g.SERV_DESDE AND de.IMG_TYP LIKE '%NOMBRE=\"@FD\"%'")
            .toInt(),
        3);
}

TEST_F(DemoDbTest, LosAnexosTienenCabecerasYDetalle)
{
    // The annex is checked by position: the first character of a line tells its kind, 1 for the
    // general line, 2 for the voucher header and 3 for items.
    for (const QVariantList& f : filas("SELECT N_COMP, ASC_ANEXO5 FROM gva12de")) {
        const QString cual = f[0].toString();
        const QStringList lineas = f[1].toString().split(QStringLiteral("\r\n"));
        // A voucher with no items would have two lines. The assertion also protects the access to
        // the header below.
        ASSERT_GE(lineas.size(), 3) << cual.toStdString();
        EXPECT_TRUE(lineas[0].startsWith(QLatin1Char('1')));
        const QString cabecera = lineas[1];
        EXPECT_TRUE(cabecera.startsWith(QLatin1Char('2')));
        EXPECT_GE(cabecera.size(), 400);
        // The header carries the voucher number without its letter: for A000200000037 these twelve
        // characters are 000200000037.
        EXPECT_EQ(cabecera.mid(12, 12), cual.mid(1)) << cual.toStdString();
        // The place of the CAE and its expiry stays at zeros in every voucher, authorized ones
        // included.
        EXPECT_EQ(cabecera.mid(346, 22), QString(22, QLatin1Char('0')));
        for (int i = 2; i < lineas.size(); ++i)
            EXPECT_TRUE(lineas[i].startsWith(QLatin1Char('3'))) << cual.toStdString();
    }
}

TEST_F(DemoDbTest, LaEmpresaTieneCuitCorreoYBanderas)
{
    const QList<QVariantList> empresa =
        filas("SELECT CUIT, SERV_SMTP, USU_MAIL, ORI_MAIL, CUER_MAIL, CLAVE_MAIL, ASUN_MAIL, FILLER FROM gva16");
    // The program's company data is a single row; a second one would make the choice of first()
    // arbitrary.
    ASSERT_EQ(empresa.size(), 1);
    const QVariantList& e = empresa.first();
    EXPECT_TRUE(cuitValido(e[0].toString()));
    EXPECT_EQ(e[1].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(e[2].toString().endsWith(QStringLiteral("@example.com")));
    EXPECT_TRUE(e[3].toString().endsWith(QStringLiteral("@example.com")));
    EXPECT_FALSE(e[4].toString().isEmpty());
    EXPECT_FALSE(e[6].toString().isEmpty());

    const QString hex = e[5].toString();
    // Demands complete pairs of hex digits, so the loop below never cuts a half pair and toInt
    // cannot fail.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-Fa-f]{2})+$")).match(hex).hasMatch());
    QString clave;
    // Each pair is one character code: "41" gives A. The result must be the demo key that the
    // generator's header declares.
    for (int i = 0; i < hex.size(); i += 2)
        clave.append(QChar(hex.mid(i, 2).toInt(nullptr, 16)));
    EXPECT_EQ(clave, QString::fromLatin1(kClaveMailDemo));

    const QString filler = e[7].toString();
    // The flags sit at fixed places counted from 0, so the text must reach index 4 before it is
    // read.
    ASSERT_GE(filler.size(), 5);
    EXPECT_EQ(filler[2], QLatin1Char('1'));
    EXPECT_NE(filler[4], QLatin1Char('0'));
}

TEST_F(DemoDbTest, ClientesVendedoresYTiposDeComprobante)
{
    for (const QVariantList& c : filas("SELECT COD_CLIENT, TIPO_DOC, CUIT, E_MAIL FROM gva14")) {
        EXPECT_EQ(c[0].toString().size(), 6);
        // Type 80 must have a valid CUIT; with other types the number must have eight digits once
        // its punctuation is removed.
        if (c[1].toInt() == 80) {
            EXPECT_TRUE(cuitValido(c[2].toString())) << c[2].toString().toStdString();
        } else {
            EXPECT_EQ(digitos(c[2].toString()).size(), 8);
        }
        // Addresses may be blank, but a filled one has to end in example.com, a domain reserved
        // for examples, so that no demo mail reaches a real mailbox.
        EXPECT_TRUE(c[3].toString().isEmpty() || c[3].toString().endsWith(QStringLiteral("example.com")));
    }
    EXPECT_GE(valor("SELECT count(*) FROM gva14 WHERE E_MAIL = ''").toInt(), 1);
    // The doubled quote is SQL's way to write one apostrophe. A customer name with an apostrophe
    // shows up code that builds SQL without escaping it.
    EXPECT_GE(valor("SELECT count(*) FROM gva14 WHERE RAZON_SOCI LIKE '%''%'").toInt(), 1);
    EXPECT_GE(valor("SELECT count(*) FROM gva23").toInt(), 2);
    QMap<QString, QString> tipos;
    for (const QVariantList& t : filas("SELECT IDENT_COMP, TIPO_COMP FROM gva15"))
        tipos[t[0].toString()] = t[1].toString();
    // Invoices and debit notes share the type D, and credit notes have C.
    EXPECT_EQ(tipos.value("FAC"), QStringLiteral("D"));
    EXPECT_EQ(tipos.value("N/D"), QStringLiteral("D"));
    EXPECT_EQ(tipos.value("N/C"), QStringLiteral("C"));
    // Every voucher type used is described, every customer other than the occasional one exists.
    EXPECT_EQ(valor("SELECT count(*) FROM gva12 WHERE T_COMP NOT IN (SELECT IDENT_COMP FROM gva15)").toInt(), 0);
    EXPECT_EQ(valor("SELECT count(*) FROM gva12 WHERE COD_CLIENT <> '000000' AND COD_CLIENT NOT IN (SELECT COD_CLIENT "
                    "FROM gva14)")
                  .toInt(),
              0);
    // NOT IN also yields no rows when the inner list holds a NULL, so this check counts on sellers
    // having a code.
    EXPECT_EQ(valor("SELECT count(*) FROM gva12 WHERE COD_VENDED NOT IN (SELECT COD_VENDED FROM gva23)").toInt(), 0);
}

// Every customer has its VAT condition, and its vouchers the letter the condition receives.
TEST_F(DemoDbTest, LosClientesTienenSuCondicionFrenteAlIvaYLaLetraQueLeCorresponde)
{
    QSet<QString> condiciones;
    // Both sources of a condition are read: regular customers and the occasional customer's data
    // on each voucher.
    for (const QVariantList& f : filas("SELECT COND_IVA FROM gva14 UNION ALL SELECT COND_IVA FROM gva38")) {
        // A result of 0 stands for a condition without a code for the authority.
        EXPECT_NE(condicionIvaAfip(f[0].toString()), 0) << f[0].toString().toStdString();
        condiciones << f[0].toString();
    }
    // contains with a set asks for a subset, so further conditions may appear without failing the
    // test.
    EXPECT_TRUE(condiciones.contains(QSet<QString>{"RI", "MT", "EX", "CF", "NC"}));
    EXPECT_EQ(valor("SELECT count(DISTINCT COND_IVA) FROM gva38").toInt(), 2);

    int comprobantes = 0;
    // The occasional customer's voucher without data of its own has no condition.
    for (const QVariantList& f : filas("SELECT * FROM (SELECT g.N_COMP, CASE WHEN g.COD_CLIENT = '000000' THEN "
                                       "o.COND_IVA ELSE c.COND_IVA END AS condicion FROM gva12 g LEFT JOIN gva14 c ON "
                                       "c.COD_CLIENT = g.COD_CLIENT LEFT JOIN gva38 o ON o.T_COMP = g.T_COMP AND "
                                       "o.N_COMP = g.N_COMP) WHERE condicion IS NOT NULL")) {
        // Counted so that a join that finds nothing cannot pass as success.
        ++comprobantes;
        // Works in both directions: letter A for a condition that receives it, and another letter
        // for the rest.
        EXPECT_EQ(f[0].toString().startsWith(u'A'), recibeLetraA(f[1].toString())) << f[0].toString().toStdString();
    }
    EXPECT_GE(comprobantes, 20);
}

// The pending vouchers show the condition, the rates and the currency the authority is told.
TEST_F(DemoDbTest, LosPendientesMuestranCondicionesAlicuotasYMoneda)
{
    // A shared tail for the queries below. It ends inside the WHERE with a blank, so that further
    // conditions can be added with AND. Vouchers whose state is NULL fall out, because IN does not
    // match NULL.
    const QString pendientes =
        QStringLiteral("FROM gva12 g JOIN gva12de de ON de.T_COMP = g.T_COMP AND de.N_COMP = g.N_COMP "
                       "LEFT JOIN gva14 c ON c.COD_CLIENT = g.COD_CLIENT WHERE de.ESTADO_DE IN ('P', 'R', '') ");
    QSet<QString> letraYCondicion;
    // For the occasional customer c.COND_IVA is NULL, and joining text with NULL gives NULL. That
    // adds an empty entry to the set, which the subset check ignores.
    for (const QVariantList& f : filas("SELECT substr(g.N_COMP, 1, 1) || ' ' || c.COND_IVA " + pendientes))
        letraYCondicion << f[0].toString();
    EXPECT_TRUE(letraYCondicion.contains(QSet<QString>{"A RI", "A MT", "B EX", "B CF", "B NC"}));
    // Looks for a voucher with both VAT rates, codes 1 and 2; other taxes such as code 90 are left
    // out of the count.
    EXPECT_GE(valor("SELECT count(*) " + pendientes +
                    "AND (SELECT count(DISTINCT COD_ALICUO) FROM gva42 i WHERE i.T_COMP = g.T_COMP AND i.N_COMP = "
                    "g.N_COMP AND i.COD_ALICUO IN (1, 2)) = 2")
                  .toInt(),
              1);
    // Currency 1 is the local one. The others must have a rate between 900 and 1200, which also
    // excludes a forgotten 0 or 1.
    const QList<QVariantList> extranjeras = filas("SELECT g.COTIZ " + pendientes + "AND g.MON_CTE <> 1");
    ASSERT_GE(extranjeras.size(), 1);
    for (const QVariantList& f : extranjeras) {
        EXPECT_GT(f[0].toDouble(), 900);
        EXPECT_LT(f[0].toDouble(), 1200);
    }
}

TEST_F(DemoDbTest, VencimientosYFechasIso)
{
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // The NULL columns give both halves of the UNION the same width, which SQL demands; the loop
    // skips them together with dates that are really missing.
    for (const QVariantList& f : filas("SELECT FECHA_EMIS, CAICAE_VTO, SERV_DESDE, SERV_HASTA FROM gva12 "
                                       "UNION ALL SELECT FECHA_VTO, NULL, NULL, NULL FROM gva46"))
        for (const QVariant& v : f) {
            if (!v.isNull()) {
                EXPECT_TRUE(iso.match(v.toString()).hasMatch()) << v.toString().toStdString();
            }
        }
    // count(v.ID_GVA46) skips NULL, so a voucher without due dates counts 0, where count(*) would
    // give 1 for the row the LEFT JOIN keeps. The %1 is filled in by each call.
    const QString porComprobante =
        QStringLiteral("SELECT count(*) FROM (SELECT g.N_COMP, count(v.ID_GVA46) n FROM gva12 g LEFT JOIN gva46 v "
                       "ON v.T_COMP = g.T_COMP AND v.N_COMP = g.N_COMP GROUP BY g.T_COMP, g.N_COMP) WHERE n = %1");
    // One voucher has no due date and one has two, so both exceptions to the single due date
    // occur.
    EXPECT_EQ(valor(porComprobante.arg(0)).toInt(), 1);
    EXPECT_EQ(valor(porComprobante.arg(2)).toInt(), 1);
}

TEST_F(DemoDbTest, TablasDeLaSuite)
{
    // The row with the highest ID_VERSION is the current one; older rows may stay in the table.
    EXPECT_EQ(valor("SELECT VERSION FROM Version ORDER BY ID_VERSION DESC LIMIT 1").toString(),
              QStringLiteral("880101"));
    // The whole result is compared, so a second row fails the test just as a wrong number does.
    EXPECT_EQ(filas("SELECT CANTIDADES, IMPORTES, UNIDADES, CONTABLES, PRECIOS, COTIZACION FROM BRANUM"),
              (QList<QVariantList>{{2, 2, 4, 2, 3, 4}}));
    EXPECT_GE(valor("SELECT count(*) FROM orden WHERE DESCRIPCIO <> ''").toInt(), 4);
    // Exactly one entry has a blank description, next to at least four filled ones.
    EXPECT_EQ(valor("SELECT count(*) FROM orden WHERE DESCRIPCIO = ''").toInt(), 1);
    EXPECT_GE(valor("SELECT count(*) FROM TRA71 WHERE FORM = 'FacturaElectronicaAR_TfrmFacturaElectronicaAR' "
                    "AND ACCION = 'ActObtenerCAE' AND TECLAS <> ''")
                  .toInt(),
              1);
    // One action has its key blanked although a default exists, a case to be told apart from an
    // action without a default key.
    EXPECT_EQ(valor("SELECT count(*) FROM TRA71 WHERE TECLAS = '' AND TECLAS_DEF <> ''").toInt(), 1);
}
