// The installation's VAT settings and the split of a voucher's VAT lines per rate.
#include "store/IvaAfip.h"

#include "infra/Excepciones.h"

#include <gtest/gtest.h>

using infra::Importe;
using store::AlicuotasIva;
using store::CondicionesIva;
using store::LineaIva;

namespace {

// The message of the exception `f` raises; empty when it raises none.
template <class F>
QString error(F&& f)
{
    // An exception of another type is not caught here; it leaves the helper and fails the test. An
    // empty result therefore means that f() ran to its end, which the last check of the rate
    // settings takes as acceptance.
    try {
        f();
    } catch (const infra::Exception& e) {
        return e.message();
    }
    return {};
}

// The result of Leer is dereferenced without a check, so the text must be a readable amount such
// as "210.0063".
Importe importe(const char* texto) { return *Importe::Leer(QString::fromLatin1(texto)); }

TEST(IvaAfip, TheConditionColumnIsAPlainName)
{
    // Blanks around the name are trimmed before it is checked, and an underscore may come first
    // although a digit may not.
    EXPECT_EQ(store::LeerColumnaCondicionIva(" COND_IVA "), "COND_IVA");
    EXPECT_EQ(store::LeerColumnaCondicionIva("_situacion2"), "_situacion2");
    EXPECT_EQ(error([] { store::LeerColumnaCondicionIva("COND IVA"); }),
              "El parámetro ColumnaCondicionIva de la instalación (\"COND IVA\") no es un nombre de columna: solo se "
              "admiten letras, dígitos y guiones bajos, sin empezar por un dígito.");
    // An accented letter is refused like a blank or a quote, so only unaccented letters count as
    // letters. The names are read as UTF-8 so that CONDICIÓN reaches the check as written.
    for (const char* nombre :
         {"", "1COND", "gva14.COND_IVA", "COND_IVA; DELETE FROM gva12", "COND_IVA--", "CONDICIÓN", "[COND_IVA]", "'x'"})
        EXPECT_TRUE(error([&] {
                        store::LeerColumnaCondicionIva(QString::fromUtf8(nombre));
                    }).startsWith("El parámetro ColumnaCondicionIva de la instalación"))
            << nombre;
}

TEST(IvaAfip, ConditionsAreLookedUpWithoutCaseOrBlanks)
{
    // Built without a text, the object holds the default codes. An empty or unlisted code gives
    // nullopt instead of 0, so it cannot be taken for an id.
    const CondicionesIva predeterminadas;
    const struct {
        const char* condicion;
        std::optional<int> id;
    } casos[] = {{"RI", 1},  {"EX", 4},  {"CF", 5},  {"MT", 6},  {"NC", 7},  {"PE", 8},          {"CE", 9},
                 {"LI", 10}, {"MS", 13}, {"NA", 15}, {"MP", 16}, {"ri ", 1}, {"", std::nullopt}, {"XX", std::nullopt}};
    for (const auto& c : casos)
        EXPECT_EQ(predeterminadas.Afip(QString::fromLatin1(c.condicion)), c.id) << c.condicion;

    // A setting replaces the defaults instead of adding to them, so RI is unknown afterwards.
    // Blanks around codes and ids are trimmed, empty elements between semicolons are skipped, and
    // "i" is found as "I".
    const CondicionesIva propias(" 1 = 1 ; ;i=6;");
    EXPECT_EQ(propias.Afip("1"), 1);
    EXPECT_EQ(propias.Afip("I"), 6);
    EXPECT_EQ(propias.Afip("RI"), std::nullopt);

    EXPECT_EQ(error([] { CondicionesIva("RI=1;EX"); }),
              "El parámetro CondicionesIvaAfip de la instalación no es válido en \"EX\": cada elemento es "
              "código=condición de la A.F.I.P. (por ejemplo RI=1), separados por punto y coma.");
    for (const char* texto : {"RI=uno", "=5", "RI=0", "RI=1=2", "RI:1"})
        EXPECT_TRUE(error([&] {
                        CondicionesIva{QString::fromLatin1(texto)};
                    }).startsWith("El parámetro CondicionesIvaAfip de la instalación no es válido en"))
            << texto;
}

TEST(IvaAfip, RateSettingsNameTheElementThatIsWrong)
{
    // The first element is good and the second lacks its percentage; the message quotes the second
    // alone, so the installer knows which element to correct.
    EXPECT_EQ(error([] { AlicuotasIva("1=5:21;2=4"); }),
              "El parámetro AlicuotasIvaAfip de la instalación no es válido en \"2=4\": cada elemento es "
              "código=alícuota de la A.F.I.P.:porcentaje (por ejemplo 1=5:21), separados por punto y coma.");
    // Codes 1 and 7 both lead to rate 5, with 21 and 10.5 %. One A.F.I.P. rate cannot have two
    // percentages, while repeating it with the same one is accepted, as 8=5:21 shows below.
    EXPECT_EQ(error([] { AlicuotasIva("1=5:21;7=5:10.5"); }),
              "El parámetro AlicuotasIvaAfip de la instalación no es válido en \"7=5:10.5\": otra alícuota de la "
              "A.F.I.P. con el mismo número tiene otro porcentaje.");
    EXPECT_EQ(error([] { AlicuotasIva("x=5:21"); }),
              "El parámetro AlicuotasIvaAfip de la instalación no es válido en \"x=5:21\": el código de alícuota es "
              "un número.");
    for (const char* texto : {"1=5:21:3", "1=5:-2", "1=5:10.555", "1=5:101", "1=0:21", "1=:21", "1=5:"})
        EXPECT_TRUE(error([&] {
                        AlicuotasIva{QString::fromLatin1(texto)};
                    }).startsWith("El parámetro AlicuotasIvaAfip de la instalación no es válido en"))
            << texto;
    EXPECT_TRUE(error([] { AlicuotasIva(" 1 = 5 : 21 ;; 8=5:21; 20=3:0 "); }).isEmpty());
}

TEST(IvaAfip, TheNetIsSplitAmongTheRates)
{
    const AlicuotasIva alicuotas;
    // A base is the amount divided by its rate: 210 at 21 % gives 1000, 52.5 at 10.5 % gives 500.
    // A difference of cents from the net goes to the largest base: 210.01 gives 1000.05, so
    // against a net of 1500.03 the sum 1500.05 is 0.02 over and that base becomes 1000.03. A
    // difference of 0.10 is refused.
    const struct {
        const char* nombre;
        std::vector<std::pair<int, const char*>> lineas;
        // A line at 0 % or without an amount takes what the others leave of the net, as 1500 -
        // 1000 = 500. Its rate must then give back its amount from that base: a 10.5 % line of 0
        // passes with a remainder of 0 and fails with 500.
        const char* neto;
        // Elements are the A.F.I.P. rate, base and VAT amount, in the order in which the codes
        // first appear. Lines with the same code are added first, as 100 + 110 = 210.
        const char* alicuotasIva;
        const char* problema;
    } casos[] = {
        {"sin líneas", {}, "100", "", ""},
        {"una alícuota", {{1, "210"}}, "1000", "5:1000:210", ""},
        {"una alícuota en dos líneas", {{1, "100"}, {1, "110"}}, "1000", "5:1000:210", ""},
        {"al 27 %", {{3, "270"}}, "1000", "6:1000:270", ""},
        {"al 2,5 %", {{5, "2.5"}}, "100", "9:100:2.5", ""},
        {"una al 0 %", {{6, "0"}}, "350", "3:350:0", ""},
        {"dos alícuotas", {{1, "210"}, {2, "52.5"}}, "1500", "5:1000:210;4:500:52.5", ""},
        {"cuatro decimales", {{1, "210.0063"}, {2, "52.5"}}, "1500.03", "5:1000.03:210.0063;4:500:52.5", ""},
        {"el redondeo al mayor", {{1, "210.01"}, {2, "52.5"}}, "1500.03", "5:1000.03:210.01;4:500:52.5", ""},
        {"el redondeo a favor", {{1, "210.01"}, {2, "52.5"}}, "1500.06", "5:1000.06:210.01;4:500:52.5", ""},
        {"el 0 % toma el resto", {{1, "210"}, {6, "0"}}, "1500", "5:1000:210;3:500:0", ""},
        {"el 0 % sin resto", {{6, "0"}, {2, "52.5"}}, "500", "3:0:0;4:500:52.5", ""},
        {"la que no tiene importe toma el resto", {{1, "210"}, {2, "0"}}, "1000", "5:1000:210;4:0:0", ""},
        {"código desconocido",
         {{1, "210"}, {7, "10"}},
         "1000",
         "",
         "la alícuota 7 no figura en AlicuotasIvaAfip de la instalación"},
        {"el resto es negativo",
         {{1, "210"}, {6, "0"}},
         "900",
         "",
         "las bases de las demás alícuotas suman 1000 y superan el neto gravado 900"},
        {"dos sin base",
         {{1, "210"}, {2, "0"}, {6, "0"}},
         "1500",
         "",
         "más de una alícuota (al 0 % o sin importe) no tiene una base que se deduzca de su importe"},
        {"las bases no dan el neto",
         {{1, "210"}, {2, "52.5"}},
         "1600",
         "",
         "las bases que dan sus importes suman 1500 y el neto gravado es 1600"},
        {"un resto que el mayor no absorbe",
         {{1, "210"}, {2, "52.5"}},
         "1500.1",
         "",
         "las bases que dan sus importes suman 1500 y el neto gravado es 1500.1"},
        {"el 0 % con importe", {{1, "210"}, {6, "5"}}, "1500", "", "el 0 % de la base 500 no da el importe 5"},
        {"sin importe, con resto", {{1, "210"}, {2, "0"}}, "1500", "", "el 10.5 % de la base 500 no da el importe 0"},
        {"una alícuota que no es la del neto",
         {{1, "500"}},
         "1000",
         "",
         "el 21 % de la base 1000 no da el importe 500"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<LineaIva> lineas;
        Importe iva;
        for (const auto& [codigo, monto] : c.lineas) {
            lineas.push_back({codigo, importe(monto)});
            // The total is added up from the same lines so that the check against the voucher's
            // VAT passes and the problem reported is the one the case is about.
            iva += importe(monto);
        }
        const AlicuotasIva::Reparto r = alicuotas.Repartir(lineas, importe(c.neto), iva);
        EXPECT_EQ(r.alicuotas, QString::fromLatin1(c.alicuotasIva));
        EXPECT_EQ(r.problema, QString::fromUtf8(c.problema));
    }
    // The lines must be the voucher's VAT: a line changed after the list was read does not pass.
    EXPECT_EQ(alicuotas.Repartir({{1, importe("210")}}, importe("1000"), importe("200")).problema,
              "suman 210 y el IVA del comprobante es 200");
    // An installation's own codes.
    EXPECT_EQ(AlicuotasIva("21=5:21;105=4:10.5")
                  .Repartir({{21, importe("21")}, {105, importe("10.5")}}, importe("200"), importe("31.5"))
                  .alicuotas,
              "5:100:21;4:100:10.5");
}

}  // namespace
