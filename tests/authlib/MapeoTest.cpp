// How a lot's amounts become FECAESolicitar's, which answers are believed, and how a stored
// voucher is recognized.
#include "Lotes.h"

#include "Error.h"
#include "Lote.h"
#include "Mapeo.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <tuple>

namespace {

using authtest::con;
using authtest::factura;
using authtest::Item;

// Takes one item the whole way from XML text to the request's detail, so the cases cover reading
// as well as mapping. An authlib::Error from either step passes through to the caller, which the
// refusal test relies on.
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
    // A voucher with no net amount, only 50 untaxed. With a total of 51.5 the rest is 1.5, and as
    // there is no net to serve as base the rate is taken on the total: 1.5 / 51.5 = 2.91 %.
    const Item exenta = con(factura(1), {{"TIPO_CBTE", "6"},
                                         {"TIPO_DOC", "96"},
                                         {"NRO_DOC", "12345678"},
                                         {"COND_IVA_RECEPTOR", "4"},
                                         {"IMP_TOT_CONC", "50"},
                                         {"IMP_NETO", "0"},
                                         {"IMPTO_LIQ", "0"}});
    // The rest is the total less the untaxed, net, exempt and VAT amounts: 124 - 100 - 21 = 3, or
    // 3.00 % of the net. In the rounded case 3.71 / 123.45 is 3.0053 %, which becomes 3.01.
    // IMPTO_LIQ_RNI is not added to the rest, it only has to fit in it. Half a cent over or under
    // counts as rounding and sends no tax, unless IMPTO_LIQ_RNI accounts for it, as in the case
    // that sends 0.005.
    const Caso casos[] = {
        {"sin otros tributos", factura(1), "0", nullptr, nullptr},
        {"percepción sobre el neto", con(factura(1), {{"IMP_TOTAL", "124"}}), "3", "100", "3.00"},
        {"tasa redondeada",
         con(factura(1), {{"IMP_TOTAL", "153.0845"}, {"IMP_NETO", "123.45"}, {"IMPTO_LIQ", "25.9245"}}), "3.71",
         "123.45", "3.01"},
        {"sin neto, sobre el total", con(exenta, {{"IMP_TOTAL", "51.5"}}), "1.5", "51.5", "2.91"},
        {"IVA a no inscriptos igual al resto", con(factura(1), {{"IMP_TOTAL", "124"}, {"IMPTO_LIQ_RNI", "3"}}), "3",
         "100", "3.00"},
        {"IVA a no inscriptos dentro del resto", con(factura(1), {{"IMP_TOTAL", "124"}, {"IMPTO_LIQ_RNI", "1.5"}}), "3",
         "100", "3.00"},
        {"IVA a no inscriptos de medio centavo",
         con(factura(1), {{"IMP_TOTAL", "121.005"}, {"IMPTO_LIQ_RNI", "0.005"}}), "0.005", "100", "0.01"},
        {"un centavo de más", con(factura(1), {{"IMP_TOTAL", "121.01"}}), "0.01", "100", "0.01"},
        {"redondeo de medio centavo de más", con(factura(1), {{"IMP_TOTAL", "121.005"}}), "0", nullptr, nullptr},
        {"redondeo de medio centavo de menos", con(factura(1), {{"IMP_TOTAL", "120.995"}}), "0", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const authlib::wsfe::Detalle d = detalle(c.item);
        EXPECT_EQ(d.impTrib, c.impTrib);
        // The total goes out exactly as the lot states it, even where a half-cent difference was
        // dropped from the other taxes.
        EXPECT_EQ(d.impTotal, c.item.at("IMP_TOTAL"));
        if (!c.baseImp) {
            EXPECT_TRUE(d.tributos.empty());
            continue;
        }
        // Fatal on purpose: with an empty list the index below would be out of bounds.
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
    // One cent short is refused, while the half cent short of the previous test passes as
    // rounding. When the rest is rounded to 0, even an IMPTO_LIQ_RNI of 0.001 exceeds it. In the
    // last case the rest is a valid 3, but VAT of 31 on a net of 100 fits no single rate and the
    // item has no ALICUOTAS_IVA.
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
            // Only the exception matters here, so the detail is discarded; if none comes, the
            // failure is recorded and the remaining cases still run.
            detalle(c.item);
            ADD_FAILURE() << c.nombre << ": not refused";
        } catch (const authlib::Error& e) {
            // A case may give just a fragment of the message, since it is searched for anywhere in
            // the text.
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << c.nombre << ": " << e.what();
            // rfind with position 0 tests for a prefix: the message has to open by naming the
            // voucher, whose number is built from PUNTO_VTA 1 and CBT_DESDE 1.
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
    // The comparison is by amount and not by text: 3.0 equals 3, and a difference of 0.001 is
    // tolerated, but a whole cent (2.99) makes it another voucher. An empty amount does not match
    // the 3 that was sent.
    const Caso casos[] = {{"3", true}, {"3.0", true}, {"3.001", true}, {"0", false}, {"2.99", false}, {"", false}};
    for (const Caso& c : casos) {
        // A copy of what was sent, so that ImpTrib is the only thing that can make the two differ.
        authlib::wsfe::Detalle guardado = enviado;
        guardado.impTrib = c.impTrib;
        EXPECT_EQ(authlib::mismoComprobante(enviado, guardado), c.mismo) << "ImpTrib \"" << c.impTrib << "\"";
    }
}

// Each rate of ALICUOTAS_IVA is one AlicIva; without it one rate is inferred from the amounts.
TEST(Mapeo, SendsOneVatLinePerRate)
{
    struct Caso {
        const char* nombre;
        Item item;
        // Id, BaseImp and Importe of each expected line, in the order the lot gives them.
        std::vector<std::tuple<int, std::string, std::string>> iva;
    };
    // Without ALICUOTAS_IVA the rate comes from VAT over net: 21 / 100 gives Id 5 and 0 / 100
    // gives Id 3. With it, each line is rounded by itself: 0.55 at 21 % is 0.1155, sent as 0.12,
    // and 0.95 at 10.5 % is 0.09975, sent as 0.1; together they make the lot's 0.22. Amounts lose
    // their trailing zeros on the way, so 100.00 is expected as 100.
    const Caso casos[] = {
        {"una alícuota inferida", factura(1), {{5, "100", "21"}}},
        {"sin IVA, inferida al 0 %", con(factura(1), {{"IMP_TOTAL", "100"}, {"IMPTO_LIQ", "0"}}), {{3, "100", "0"}}},
        {"21 % y 10,5 %",
         con(factura(1), {{"IMP_TOTAL", "182.05"},
                          {"IMP_NETO", "160"},
                          {"IMPTO_LIQ", "22.05"},
                          {"ALICUOTAS_IVA", "5:50:10.5;4:110:11.55"}}),
         {{5, "50", "10.5"}, {4, "110", "11.55"}}},
        {"redondeo por línea",
         con(factura(1), {{"IMP_TOTAL", "1.72"},
                          {"IMP_NETO", "1.5"},
                          {"IMPTO_LIQ", "0.22"},
                          {"ALICUOTAS_IVA", "5:0.55:0.12;4:0.95:0.10"}}),
         {{5, "0.55", "0.12"}, {4, "0.95", "0.1"}}},
        {"con una línea al 0 %",
         con(factura(1),
             {{"IMP_TOTAL", "230"}, {"IMP_NETO", "200"}, {"IMPTO_LIQ", "27"}, {"ALICUOTAS_IVA", "6:100:27;3:100:0"}}),
         {{6, "100", "27"}, {3, "100", "0"}}},
        {"una alícuota declarada", con(factura(1), {{"ALICUOTAS_IVA", "5:100.00:21.00"}}), {{5, "100", "21"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const authlib::wsfe::Detalle d = detalle(c.item);
        // Stops the test on a different count, because the loop indexes both lists by the same
        // position.
        ASSERT_EQ(d.iva.size(), c.iva.size());
        for (size_t i = 0; i < c.iva.size(); ++i) {
            EXPECT_EQ(d.iva[i].id, std::get<0>(c.iva[i]));
            EXPECT_EQ(d.iva[i].baseImp, std::get<1>(c.iva[i]));
            EXPECT_EQ(d.iva[i].importe, std::get<2>(c.iva[i]));
        }
    }
}

// The receiver's condition goes as the lot states it, when it is one of the voucher's class.
TEST(Mapeo, SendsTheReceiversConditionOfTheVouchersClass)
{
    // Still carries factura()'s condition 1, which belongs to class A, so each class B case below
    // has to set its own.
    const Item b = con(factura(1), {{"TIPO_CBTE", "6"}, {"TIPO_DOC", "96"}, {"NRO_DOC", "12345678"}});
    const std::pair<Item, int> casos[] = {
        {factura(1), 1},
        {con(factura(1), {{"COND_IVA_RECEPTOR", "6"}}), 6},
        {con(factura(1), {{"COND_IVA_RECEPTOR", "13"}}), 13},
        {con(factura(1), {{"COND_IVA_RECEPTOR", "16"}}), 16},
        {con(b, {{"COND_IVA_RECEPTOR", "4"}}), 4},
        {con(b, {{"COND_IVA_RECEPTOR", "5"}}), 5},
        {con(b, {{"COND_IVA_RECEPTOR", "7"}}), 7},
        {con(b, {{"COND_IVA_RECEPTOR", "15"}}), 15},
    };
    for (const auto& [item, id] : casos)
        EXPECT_EQ(detalle(item).condicionIvaReceptorId, id) << item.at("COND_IVA_RECEPTOR");
}

TEST(Mapeo, RefusesVatLinesAndConditionsTheAuthorityWouldRefuse)
{
    // Net 160 and VAT 22.05 come from 50 at 21 % (10.5) plus 110 at 10.5 % (11.55). A case that
    // changes one of those lines breaks the sums or the line's own percentage.
    const Item dos = con(factura(1), {{"IMP_TOTAL", "182.05"}, {"IMP_NETO", "160"}, {"IMPTO_LIQ", "22.05"}});
    // Several cases are consistent in all but one respect, so that the intended check is the one
    // that answers: 5:50:10.5 given twice adds up to 100 and 21 and fails only for the repeated
    // rate, and 5:160:33.6 is a correct 21 % of the right base but not the lot's 22.05. With 11.50
    // for 11.55 the total is off too, yet the message expected is the line's, so the lines are
    // checked before their sum.
    const std::pair<Item, const char*> casos[] = {
        {con(dos, {{"ALICUOTAS_IVA", "5:50:10.5;4:100:10.5"}}), "las bases de ALICUOTAS_IVA suman 150 y el neto"},
        {con(dos, {{"ALICUOTAS_IVA", "5:50:10.5;4:110:11.50"}}), "el IVA 11.5 de la alícuota 4 no es su porcentaje"},
        {con(dos, {{"ALICUOTAS_IVA", "5:50:10.5;4:110:12.55"}}), "no es su porcentaje sobre la base 110"},
        {con(factura(1), {{"ALICUOTAS_IVA", "5:50:10.5;5:50:10.5"}}), "repite la alícuota 5"},
        {con(factura(1), {{"ALICUOTAS_IVA", "7:100:21"}}), "nombra la alícuota 7, que la A.F.I.P. no conoce"},
        {con(factura(1), {{"ALICUOTAS_IVA", "5;100;21"}}), "debe detallar Id:BaseImp:Importe"},
        {con(factura(1), {{"ALICUOTAS_IVA", "5:100:-21"}}), "debe detallar Id:BaseImp:Importe"},
        {con(dos, {{"ALICUOTAS_IVA", "5:160:33.6"}}), "los importes de ALICUOTAS_IVA suman 33.6 y el IVA es 22.05"},
        {con(factura(1), {{"IMP_TOTAL", "131"}, {"IMPTO_LIQ", "31"}}), "no detalla sus alícuotas (ALICUOTAS_IVA)"},
        {con(factura(1), {{"COND_IVA_RECEPTOR", ""}}), "no informa la condición frente al IVA del receptor"},
        {con(factura(1), {{"COND_IVA_RECEPTOR", "2"}}), "COND_IVA_RECEPTOR \"2\" no es una condición"},
        {con(factura(1), {{"COND_IVA_RECEPTOR", "RI"}}), "COND_IVA_RECEPTOR \"RI\" no es una condición"},
        {con(factura(1), {{"COND_IVA_RECEPTOR", "5"}}), "es Consumidor Final y no recibe comprobantes de clase A"},
        {con(factura(1), {{"TIPO_CBTE", "6"}, {"COND_IVA_RECEPTOR", "6"}}),
         "es Responsable Monotributo y no recibe comprobantes de clase B"},
    };
    for (const auto& [item, motivo] : casos) {
        // Read outside the try: these lots must be readable, and the refusal has to come from
        // armarPedido.
        authlib::Lote l = authlib::leerLote(authtest::lote(1, {item}));
        try {
            authlib::armarPedido(l);
            ADD_FAILURE() << "accepted: " << motivo;
        } catch (const authlib::Error& e) {
            EXPECT_NE(std::string(e.what()).find(motivo), std::string::npos) << e.what();
        }
    }
}

// One FECAEDetResponse of an answer.
struct DetalleRespondido {
    // Written as both CbteDesde and CbteHasta.
    long long numero;
    const char* cae;  // authorized when not empty
};

// A FECAESolicitarResponse of the lot's point of sale and type, with its details and errors.
std::string respuesta(const char* resultado, const std::vector<DetalleRespondido>& detalles, const char* errores = "")
{
    std::string dets;
    for (const auto& d : detalles) {
        const std::string n = std::to_string(d.numero), cae = d.cae;
        // The document type and number are those of factura(), so only the voucher number and the
        // CAE vary between details. Each detail's own result follows from its CAE: A with one, R
        // without.
        dets += "<FECAEDetResponse><Concepto>1</Concepto><DocTipo>80</DocTipo><DocNro>30500010912</DocNro><CbteDesde>" +
                n + "</CbteDesde><CbteHasta>" + n + "</CbteHasta><CbteFch>20260101</CbteFch><Resultado>" +
                (cae.empty() ? "R" : "A") + "</Resultado><CAE>" + cae + "</CAE><CAEFchVto>" +
                (cae.empty() ? "" : "20260111") + "</CAEFchVto></FECAEDetResponse>";
    }
    // The header's result is the caller's and is not derived from the details, which lets a case
    // claim approval with no detail at all. CantReg counts the details in this answer, and
    // FeDetResp is left out when there are none.
    return std::string("<FECAESolicitarResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\"><FECAESolicitarResult>"
                       "<FeCabResp><Cuit>20111111112</Cuit><PtoVta>1</PtoVta><CbteTipo>1</CbteTipo><FchProceso>"
                       "20260101120000</FchProceso><CantReg>") +
           std::to_string(detalles.size()) + "</CantReg><Resultado>" + resultado +
           "</Resultado><Reproceso>N</Reproceso></FeCabResp>" +
           (dets.empty() ? "" : "<FeDetResp>" + dets + "</FeDetResp>") + errores +
           "</FECAESolicitarResult></FECAESolicitarResponse>";
}

// An answer is believed only as one detail for each voucher sent; a forged CAE beside the real
// one, or a detail of another number, would be stored for a voucher the authority holds otherwise.
TEST(Mapeo, BelievesAnAnswerOnlyWithOneDetailPerVoucherSent)
{
    // An error about the request as a whole, with no details. It is believed, and its code and
    // text become the MOTIVO of each voucher sent; the same rejection without errors is refused,
    // since nothing would explain it.
    const char* kRechazoDelPedido =
        "<Errors><Err><Code>10001</Code><Msg>El campo CantReg debe coincidir</Msg></Err></Errors>";
    // In the first case the details come as 2, 1 and the results are expected as 1, 2: they are
    // matched by number, not by position. A repeated voucher is refused whichever of its two CAEs
    // comes first. The CantReg in the expected messages is the number sent, not the one in the
    // answer's header.
    struct Caso {
        const char* nombre;
        std::vector<long long> enviados;
        std::string respuesta;
        const char* motivo;      // of the refusal; nullptr: believed
        const char* resultados;  // when believed, each voucher's RESULTADO and CAE or MOTIVO
    };
    // clang-format off
    const Caso casos[] = {
        {"uno por comprobante", {1, 2}, respuesta("A", {{2, "72601000000002"}, {1, "72601000000001"}}), nullptr,
         "A 72601000000001, A 72601000000002"},
        {"el mismo comprobante dos veces", {1}, respuesta("A", {{1, "72601000000001"}, {1, "11111111111111"}}),
         "trae dos veces el comprobante de tipo 1 0001-00000001", ""},
        {"dos veces, el primero con otro C.A.E.", {1, 2},
         respuesta("A", {{1, "11111111111111"}, {2, "72601000000002"}, {1, "72601000000001"}}),
         "trae dos veces el comprobante de tipo 1 0001-00000001", ""},
        {"un comprobante no enviado", {1}, respuesta("A", {{1, "72601000000001"}, {2, "11111111111111"}}),
         "trae el comprobante de tipo 1 0001-00000002, que no se envió", ""},
        {"menos resultados que comprobantes", {1, 2}, respuesta("A", {{1, "72601000000001"}}),
         "trae 1 resultado y se enviaron 2 comprobantes (CantReg 2)", ""},
        {"aprobado sin resultados", {1}, respuesta("A", {}), "trae 0 resultados y se envió 1 comprobante (CantReg 1)",
         ""},
        {"rechazado sin errores ni resultados", {1}, respuesta("R", {}), "trae 0 resultados", ""},
        {"el pedido entero rechazado", {1, 2}, respuesta("R", {}, kRechazoDelPedido), nullptr,
         "R 10001: El campo CantReg debe coincidir, R 10001: El campo CantReg debe coincidir"},
    };
    // clang-format on
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<Item> items;
        for (long long n : c.enviados)
            items.push_back(factura(n));
        // Kept for the whole case: the request is built from it and the answer is then written
        // into its vouchers.
        authlib::Lote l = authlib::leerLote(authtest::lote(1, items));
        const authlib::wsfe::Pedido pedido = authlib::armarPedido(l);
        pugi::xml_document doc;
        // The nodes passed on below are handles into doc, so it has to outlive their use.
        ASSERT_TRUE(doc.load_string(c.respuesta.c_str()));
        authlib::wsfe::Eventos eventos;
        try {
            // Reading checks the answer against the request and applying stores it in the lot; a
            // refusal from either one lands in the same catch.
            authlib::aplicarRespuesta(
                l, authlib::wsfe::leerRespuesta("https://wsfe.prueba", doc.document_element(), pedido, eventos));
            using C = authlib::Comprobante;
            std::string resultados;
            // Joins the vouchers in lot order as RESULTADO plus the CAE or, when that is empty,
            // the MOTIVO, for example "A 72601000000001, A 72601000000002".
            for (const C& x : l.comprobantes)
                resultados += (resultados.empty() ? "" : ", ") + x[C::Resultado] + " " +
                              (x[C::Cae].empty() ? x[C::Motivo] : x[C::Cae]);
            if (c.motivo)
                ADD_FAILURE() << "believed, not refused with: " << c.motivo;
            else
                EXPECT_EQ(resultados, c.resultados);
        } catch (const authlib::Error& e) {
            const std::string texto = e.what();
            // An unexpected refusal ends the case here, because the search below needs a motivo
            // that is not null.
            if (!c.motivo) {
                ADD_FAILURE() << "refused: " << texto;
                continue;
            }
            EXPECT_EQ(texto.rfind("La respuesta de https://wsfe.prueba a FECAESolicitar no es confiable: ", 0), 0u)
                << texto;
            EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
            // Each refusal must also tell the user that the voucher may have been authorized and
            // that the next request recovers its CAE.
            EXPECT_NE(texto.find("el próximo pedido recupera el C.A.E. si fue otorgado"), std::string::npos) << texto;
        }
    }
}

}  // namespace
