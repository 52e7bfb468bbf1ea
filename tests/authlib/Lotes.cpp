/*
 * Builds the lot XML that the tests hand to the library. A test starts from a complete, consistent
 * voucher, changes only the properties its case is about, and has the records written out as one
 * lot. The field list fixes the order of the elements, because the record itself is a map sorted
 * by name. Values go into the XML as they are, without escaping, so a value with markup characters
 * would change the document.
 */
#include "Lotes.h"

#include <algorithm>

#include "support/SimuladorAfip.h"

namespace authtest {

const std::vector<std::string> kCampos = {"TIPO_DOC",         "NRO_DOC",
                                          "TIPO_CBTE",        "PUNTO_VTA",
                                          "CBT_DESDE",        "CBT_HASTA",
                                          "IMP_TOTAL",        "IMP_TOT_CONC",
                                          "IMP_NETO",         "IMPTO_LIQ",
                                          "IMPTO_LIQ_RNI",    "IMP_OP_EX",
                                          "RESULTADO",        "CAE",
                                          "FECHA_CBTE",       "FECHA_VTO",
                                          "MOTIVO",           "MOTIVO_NO_CREDITO",
                                          "FECHA_SERV_DESDE", "FECHA_SERV_HASTA",
                                          "FECHA_VENC_PAGO"};

Item factura(long long numero)
{
    // The amounts agree: 100 + 21 = 121 leaves nothing over. RESULTADO, CAE and the other answer
    // fields are left out, so lote() writes them as empty elements.
    return {{"TIPO_DOC", "80"},
            {"NRO_DOC", "30500010912"},
            {"TIPO_CBTE", "1"},
            {"PUNTO_VTA", "1"},
            {"CBT_DESDE", std::to_string(numero)},
            {"CBT_HASTA", std::to_string(numero)},
            {"IMP_TOTAL", "121"},
            {"IMP_TOT_CONC", "0"},
            {"IMP_NETO", "100"},
            {"IMPTO_LIQ", "21"},
            {"IMPTO_LIQ_RNI", "0"},
            {"IMP_OP_EX", "0"},
            {"FECHA_CBTE", hoy()},
            {"FECHA_SERV_DESDE", "18991230"},
            {"FECHA_SERV_HASTA", "18991230"},
            {"FECHA_VENC_PAGO", "18991230"},
            {"COND_IVA_RECEPTOR", "1"}};
}

// Works on its own copy, so a base item can serve several cases. It replaces or adds properties
// but cannot remove one; an empty value still leaves the element in the XML.
Item con(Item i, const std::map<std::string, std::string>& cambios)
{
    for (const auto& [k, v] : cambios)
        i[k] = v;
    return i;
}

std::string lote(long long id, const std::vector<Item>& items, int prestaServ)
{
    std::string s = "<NvLotProof TYPE=\"TNvLotProof\">\r\n <PRESTA_SERV>" + std::to_string(prestaServ) +
                    "</PRESTA_SERV>\r\n <RESULTADO></RESULTADO>\r\n <FECHACAE></FECHACAE>\r\n <MOTIVO></MOTIVO>\r\n"
                    " <IDLOT>" +
                    std::to_string(id) + "</IDLOT>\r\n";
    for (const Item& it : items) {
        s += "<NvProof TYPE=\"TNvProof\">\r\n";
        for (const std::string& c : kCampos) {
            const auto v = it.find(c);
            // A property the item lacks still gets its element, empty.
            s += " <" + c + ">" + (v == it.end() ? "" : v->second) + "</" + c + ">\r\n";
        }
        // The properties that came later follow the original ones, only when given.
        for (const auto& [c, v] : it)
            if (std::find(kCampos.begin(), kCampos.end(), c) == kCampos.end())
                s += " <" + c + ">" + v + "</" + c + ">\r\n";
        s += "</NvProof>\r\n";
    }
    return s + "</NvLotProof>\r\n";
}

}  // namespace authtest
