// How a lot's amounts become FECAESolicitar's, and how a stored voucher is recognized.
#include "Lotes.h"

#include "Error.h"
#include "Lote.h"
#include "Mapeo.h"

#include <gtest/gtest.h>

namespace {

using authtest::con;
using authtest::factura;
using authtest::Item;

authlib::wsfe::Detalle detalle(const Item& item)
{
    authlib::Lote l = authlib::leerLote(authtest::lote(1, {item}));
    return authlib::armarPedido(l).detalles.at(0);
}

TEST(Mapeo, SendsWhatTheTotalLeavesOverAsOneOtherTax)
{
    struct Caso {
        const char* nombre;
        Item item;
        const char* impTrib;
        const char* baseImp;  // nullptr: no Tributo
        const char* alic;
    };
    const Item exenta = con(factura(1), {{"TIPO_CBTE", "6"}, {"TIPO_DOC", "96"}, {"NRO_DOC", "12345678"},
                                         {"IMP_TOT_CONC", "50"}, {"IMP_NETO", "0"}, {"IMPTO_LIQ", "0"}});
    const Caso casos[] = {
        {"sin otros tributos", factura(1), "0", nullptr, nullptr},
        {"percepción sobre el neto", con(factura(1), {{"IMP_TOTAL", "124"}}), "3", "100", "3.00"},
        {"tasa redondeada", con(factura(1), {{"IMP_TOTAL", "153.0845"}, {"IMP_NETO", "123.45"}, {"IMPTO_LIQ", "25.9245"}}),
         "3.71", "123.45", "3.01"},
        {"sin neto, sobre el total", con(exenta, {{"IMP_TOTAL", "51.5"}}), "1.5", "51.5", "2.91"},
        {"IVA a no inscriptos igual al resto", con(factura(1), {{"IMP_TOTAL", "124"}, {"IMPTO_LIQ_RNI", "3"}}), "3",
         "100", "3.00"},
        {"IVA a no inscriptos dentro del resto", con(factura(1), {{"IMP_TOTAL", "124"}, {"IMPTO_LIQ_RNI", "1.5"}}), "3",
         "100", "3.00"},
        {"IVA a no inscriptos de medio centavo", con(factura(1), {{"IMP_TOTAL", "121.005"}, {"IMPTO_LIQ_RNI", "0.005"}}),
         "0.005", "100", "0.01"},
        {"un centavo de más", con(factura(1), {{"IMP_TOTAL", "121.01"}}), "0.01", "100", "0.01"},
        {"redondeo de medio centavo de más", con(factura(1), {{"IMP_TOTAL", "121.005"}}), "0", nullptr, nullptr},
        {"redondeo de medio centavo de menos", con(factura(1), {{"IMP_TOTAL", "120.995"}}), "0", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const authlib::wsfe::Detalle d = detalle(c.item);
        EXPECT_EQ(d.impTrib, c.impTrib);
        EXPECT_EQ(d.impTotal, c.item.at("IMP_TOTAL"));
        if (!c.baseImp) {
            EXPECT_TRUE(d.tributos.empty());
            continue;
        }
        ASSERT_EQ(d.tributos.size(), 1u);
        const authlib::wsfe::Tributo& t = d.tributos[0];
        EXPECT_EQ(t.id, 99);
        EXPECT_EQ(t.desc, "Percepciones");
        EXPECT_EQ(t.baseImp, c.baseImp);
        EXPECT_EQ(t.alic, c.alic);
        EXPECT_EQ(t.importe, c.impTrib);
    }
}

TEST(Mapeo, RefusesWhatNoOtherTaxExplains)
{
    struct Caso {
        const char* nombre;
        Item item;
        const char* motivo;
    };
    const Caso casos[] = {
        {"total menor", con(factura(1), {{"IMP_TOTAL", "120"}}),
         "el total 120 es menor que la suma del no gravado, el neto gravado, el exento y el IVA (121)."},
        {"un centavo de menos", con(factura(1), {{"IMP_TOTAL", "120.99"}}), "el total 120.99 es menor que la suma"},
        {"IVA a no inscriptos mayor que el resto", con(factura(1), {{"IMP_TOTAL", "124"}, {"IMPTO_LIQ_RNI", "5"}}),
         "informa IVA a responsables no inscriptos (IMPTO_LIQ_RNI 5) por más de lo que el total 124 deja sobre el no "
         "gravado, el neto gravado, el exento y el IVA (3)."},
        {"IVA a no inscriptos sin resto", con(factura(1), {{"IMPTO_LIQ_RNI", "10.5"}}), "(IMPTO_LIQ_RNI 10.5) por más"},
        {"IVA a no inscriptos en el redondeo", con(factura(1), {{"IMP_TOTAL", "120.995"}, {"IMPTO_LIQ_RNI", "0.001"}}),
         "deja sobre el no gravado, el neto gravado, el exento y el IVA (0)."},
        {"IVA de varias alícuotas y percepción", con(factura(1), {{"IMP_TOTAL", "134"}, {"IMPTO_LIQ", "31"}}),
         "no corresponde a una sola alícuota"},
    };
    for (const Caso& c : casos) {
        try {
            detalle(c.item);
            ADD_FAILURE() << c.nombre << ": not refused";
        } catch (const authlib::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << c.nombre << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("El comprobante de tipo 1 0001-00000001 no puede enviarse", 0), 0u)
                << e.what();
        }
    }
}

TEST(Mapeo, ALostAnswerMatchesOnlyWithTheSameOtherTaxes)
{
    const authlib::wsfe::Detalle enviado = detalle(con(factura(1), {{"IMP_TOTAL", "124"}}));
    struct Caso {
        const char* impTrib;  // as the authority answers it
        bool mismo;
    };
    const Caso casos[] = {{"3", true}, {"3.0", true}, {"3.001", true}, {"0", false}, {"2.99", false}, {"", false}};
    for (const Caso& c : casos) {
        authlib::wsfe::Detalle guardado = enviado;
        guardado.impTrib = c.impTrib;
        EXPECT_EQ(authlib::mismoComprobante(enviado, guardado), c.mismo) << "ImpTrib \"" << c.impTrib << "\"";
    }
}

}  // namespace
