// Exact amounts: reading the stored text, writing it back, sums, rates with their rounding,
// comparison, and the company's masks.
#include "infra/Importe.h"
#include "infra/Formatos.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using infra::Importe;
using infra::Tasa;
using Redondeo = infra::Importe::Redondeo;

namespace {

// Turns a literal into an amount for the other tests. A text that Leer refuses is recorded as a
// non-fatal failure naming it, and the test goes on with a zero amount, so a mistyped case shows
// up as itself rather than as a read of an empty optional.
Importe importe(const char* texto)
{
    const std::optional<Importe> i = Importe::Leer(QString::fromLatin1(texto));
    if (!i)
        ADD_FAILURE() << "not an amount: " << texto;
    return i.value_or(Importe());
}

TEST(Importe, ReadsAndWritesTheStoredDecimalText)
{
    // The middle column counts ten-thousandths: "52.5" is 525000 and "0.0001" is 1. A nullopt
    // means the text must be refused, and its last column is then not looked at. Five decimals are
    // refused, not rounded, and a whole part of 100000000000000 is still read while
    // 100000000000001 is not.
    const struct {
        const char* texto;
        std::optional<qint64> leido;
        const char* escrito;
    } casos[] = {
        {"1000", 10000000, "1000"},
        {"52.5", 525000, "52.5"},
        {"-8500.25", -85002500, "-8500.25"},
        {"0.0001", 1, "0.0001"},
        {" 7.50 ", 75000, "7.5"},
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"12.", 120000, "12"},
        {"100000000000000.9999", Q_INT64_C(1000000000000009999), "100000000000000.9999"},
        {"100000000000001", std::nullopt, ""},
        {"12.34567", std::nullopt, ""},
        {"1e5", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"1,5", std::nullopt, ""},
        {".5", std::nullopt, ""},
        {"+5", std::nullopt, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const std::optional<Importe> leido = Importe::Leer(QString::fromLatin1(c.texto));
        // Ends the test when only one side has a value: the branch below looks at leido alone
        // before it dereferences c.leido.
        ASSERT_EQ(leido.has_value(), c.leido.has_value());
        if (leido) {
            EXPECT_EQ(leido->diezmilesimos(), *c.leido);
            // The written text is the shortest form, not the one read: " 7.50 " comes back as
            // "7.5", "12." as "12" and "-0" as "0".
            EXPECT_EQ(leido->texto(), QString::fromLatin1(c.escrito));
        }
    }
}

TEST(Importe, SumsAreExactWhereBinaryFractionsDrift)
{
    // Each 0.1 is exactly 1000 ten-thousandths, so ten of them make 10000, the same integer as
    // "1". The double adds ten values that are each slightly off and ends just under 1.
    Importe total;
    double binario = 0;
    for (int i = 0; i < 10; ++i) {
        total += importe("0.1");
        binario += 0.1;
    }
    EXPECT_EQ(total, importe("1"));
    EXPECT_NE(binario, 1.0);  // what this type is for
    // Both texts are read as 15001000 ten-thousandths, so the difference is a true zero and needs
    // no tolerance.
    EXPECT_EQ(importe("1500.10") - importe("1500.1"), Importe());
    EXPECT_EQ((importe("10.25") - importe("20.5")).texto(), "-10.25");
    EXPECT_EQ((-importe("3.5")).texto(), "-3.5");
    EXPECT_EQ(importe("-3.5").absoluto(), importe("3.5"));
    EXPECT_TRUE(Importe().esCero());
    EXPECT_TRUE(importe("-0.0001").negativo());
}

TEST(Importe, ComparesByValue)
{
    EXPECT_LT(importe("-1"), importe("0"));
    // Compared as numbers, 999999 is less than 1000000; compared as texts, "99.9999" would come
    // after "100".
    EXPECT_LT(importe("99.9999"), importe("100"));
    EXPECT_GT(importe("0.01"), importe("0.0099"));
    EXPECT_EQ(importe("7.50"), importe("7.5"));
    EXPECT_LE(importe("7.5"), importe("7.5"));
    EXPECT_NE(importe("7.5"), importe("-7.5"));
}

TEST(Importe, RoundsAsItIsTold)
{
    // The last three columns are the result in each mode: halves away from zero, down towards
    // minus infinity, and up towards plus infinity. The sign matters: 2.675 goes down to 2.67, but
    // -2.675 goes down to -2.68, which is farther from zero.
    const struct {
        const char* valor;
        int decimales;
        const char* mitad;
        const char* abajo;
        const char* arriba;
    } casos[] = {
        {"2.675", 2, "2.68", "2.67", "2.68"},
        {"-2.675", 2, "-2.68", "-2.68", "-2.67"},
        {"2.6749", 2, "2.67", "2.67", "2.68"},
        {"2.5", 0, "3", "2", "3"},
        {"-2.5", 0, "-3", "-3", "-2"},
        {"1.23", 2, "1.23", "1.23", "1.23"},
        {"0.0049", 2, "0", "0", "0.01"},
        {"-0.0049", 2, "0", "-0.01", "0"},
        {"1.2345", 4, "1.2345", "1.2345", "1.2345"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.valor) + " to " + std::to_string(c.decimales));
        const Importe v = importe(c.valor);
        // Without a mode, Redondeado takes halves away from zero: -2.5 gives -3. A negative amount
        // that rounds to nothing loses its sign, so -0.0049 is written "0".
        EXPECT_EQ(v.Redondeado(c.decimales).texto(), c.mitad);
        EXPECT_EQ(v.Redondeado(c.decimales, Redondeo::Abajo).texto(), c.abajo);
        EXPECT_EQ(v.Redondeado(c.decimales, Redondeo::Arriba).texto(), c.arriba);
    }
}

TEST(Importe, TimesARateRoundsOnlyWhereItIsTold)
{
    // A rate is given in hundredths of one percent, so 2100 is 21 %. For 0.05 at 10.5 %, 500
    // ten-thousandths times 1050 over 10000 is 52.5, exactly a half at four decimals: it becomes
    // 53 away from zero or up, and 52 down.
    const struct {
        const char* base;
        qint64 centesimos;
        int decimales;
        Redondeo modo;
        const char* esperado;
    } casos[] = {
        {"1000", 2100, 2, Redondeo::MitadAfuera, "210"},
        {"0.05", 1050, 4, Redondeo::MitadAfuera, "0.0053"},  // 0.00525
        {"0.05", 1050, 4, Redondeo::Abajo, "0.0052"},
        {"0.05", 1050, 4, Redondeo::Arriba, "0.0053"},
        {"-0.05", 1050, 4, Redondeo::MitadAfuera, "-0.0053"},
        {"-0.05", 1050, 4, Redondeo::Abajo, "-0.0053"},
        {"-0.05", 1050, 4, Redondeo::Arriba, "-0.0052"},
        {"12.5", 2100, 2, Redondeo::MitadAfuera, "2.63"},  // 2.625
        {"12.5", 2100, 2, Redondeo::Abajo, "2.62"},
        {"500", 0, 2, Redondeo::MitadAfuera, "0"},
        {"100", -2100, 2, Redondeo::Abajo, "-21"},
        // The largest amount read times 100 %: no step overflows.
        {"100000000000000.9999", 10000, 4, Redondeo::MitadAfuera, "100000000000000.9999"},
        {"100000000000000.9999", 2700, 2, Redondeo::MitadAfuera, "27000000000000.27"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.base) + " x " + std::to_string(c.centesimos));
        // For the largest base, the plain product of its ten-thousandths and 10000 is about 1e22,
        // more than a qint64 holds, so PorTasa cannot simply multiply in 64 bits.
        EXPECT_EQ(importe(c.base).PorTasa(Tasa{c.centesimos}, c.decimales, c.modo).texto(), c.esperado);
    }
}

TEST(Importe, TheBaseOfAnAmountAtARate)
{
    // This is the inverse of PorTasa: the amount divided by the rate, so 210 at 21 % comes from
    // 1000. The division seldom ends, and 10 / 0.21 = 47.6190... is cut to two decimals by the
    // mode given.
    const struct {
        const char* importe;
        qint64 centesimos;
        Redondeo modo;
        const char* base;
    } casos[] = {
        {"210", 2100, Redondeo::MitadAfuera, "1000"},   {"52.5", 1050, Redondeo::MitadAfuera, "500"},
        {"10", 2100, Redondeo::MitadAfuera, "47.62"},  // 47.6190...
        {"10", 2100, Redondeo::Arriba, "47.62"},        {"10", 2100, Redondeo::Abajo, "47.61"},
        {"-10", 2100, Redondeo::MitadAfuera, "-47.62"}, {"0.01", 200, Redondeo::MitadAfuera, "0.5"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.importe) + " / " + std::to_string(c.centesimos));
        EXPECT_EQ(importe(c.importe).EntreTasa(Tasa{c.centesimos}, 2, c.modo).texto(), c.base);
    }
}

TEST(Importe, FixedDigitsForMasks)
{
    // Unlike texto(), digitos keeps the trailing zeros and leaves out the sign, so -1234.567 gives
    // "1234.57". Halves go away from zero, and asking for more than four decimals only adds zeros.
    EXPECT_EQ(importe("1234.5").digitos(2), "1234.50");
    EXPECT_EQ(importe("-1234.567").digitos(2), "1234.57");
    EXPECT_EQ(importe("0.5").digitos(0), "1");
    EXPECT_EQ(importe("7.1").digitos(6), "7.100000");
    EXPECT_EQ(importe("0").digitos(3), "0.000");
}

TEST(Importe, ThroughTheCompanyMasksAsNumbersAre)
{
    struct Caso {
        const char* valor;
        QString mascara, esperado;
    };
    // A second section of the mask serves negatives and brings its own sign, as in "(5.00)"; a
    // third serves zero. The sign is decided after rounding: -0.004 becomes "0.00", with no minus.
    const std::vector<Caso> casos = {
        {"1234.5", "##,###,##0.00", "1,234.50"},
        {"0", "##,###,##0.00", "0.00"},
        {"-0.004", "##,###,##0.00", "0.00"},
        {"1234567", "#,###,###,##0.", "1,234,567"},
        {"12.3456", "##0.00", "12.35"},
        {"-5", "0.00;(0.00)", "(5.00)"},
        {"0", "0.00;(0.00);cero", "cero"},
        {"7.1", "$ 0.0#", "$ 7.1"},
        {"-1234567.891", "##,###,##0.00", "-1,234,567.89"},
        {"99999999.9999", "###,##0.0000", "99,999,999.9999"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(infra::FormatearNumero(importe(c.valor), c.mascara), c.esperado);
        // The same text as the number would give, where the number is exact enough.
        EXPECT_EQ(infra::FormatearNumero(QString::fromLatin1(c.valor).toDouble(), c.mascara), c.esperado);
    }
    // A half cent that a binary fraction holds a hair below its written value.
    EXPECT_EQ(infra::FormatearNumero(importe("1.005"), "0.00"), "1.01");
}

TEST(Importe, DecimalFieldsShowTheirExactText)
{
    // The values arrive as text and must not pass through a double on the way to the mask: the
    // double nearest to 1.005 lies just below it.
    const infra::CampoDatos campo{"Importe", infra::CampoDatos::Tipo::Decimal, "#,##0.00", {}, {}, 0, 0};
    EXPECT_EQ(campo.mostrar(QStringLiteral("1.005")), "1.01");
    EXPECT_EQ(campo.mostrar(QStringLiteral("-1234567.5")), "-1,234,567.50");
    // A null value shows as nothing, not as "0.00", so an empty field can be told from a zero.
    EXPECT_EQ(campo.mostrar(QVariant()), "");
}

}  // namespace
