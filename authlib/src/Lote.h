#pragma once

#include <array>
#include <string>
#include <vector>

namespace authlib {

// One voucher of a lot (the program's TNvProof), its properties as text in the XML order. The
// first 21 are the lot's original form; the ones after them came with the authority's later
// rules, and a lot without them means their defaults (pesos, one VAT rate inferred from the
// amounts). ALICUOTAS_IVA holds "Id:BaseImp:Importe" per rate, joined by ";".
struct Comprobante {
    enum Campo {
        TipoDoc,
        NroDoc,
        TipoCbte,
        PuntoVta,
        CbtDesde,
        CbtHasta,
        ImpTotal,
        ImpTotConc,
        ImpNeto,
        ImptoLiq,
        ImptoLiqRni,
        ImpOpEx,
        Resultado,
        Cae,
        FechaCbte,
        FechaVto,
        Motivo,
        MotivoNoCredito,
        FechaServDesde,
        FechaServHasta,
        FechaVencPago,
        MonId,
        MonCotiz,
        CanMisMonExt,
        CondIvaReceptor,
        AlicuotasIva
    };
    static constexpr size_t kOriginales = 21;
    static constexpr std::array<const char*, 26> kNombres = {"TIPO_DOC",
                                                             "NRO_DOC",
                                                             "TIPO_CBTE",
                                                             "PUNTO_VTA",
                                                             "CBT_DESDE",
                                                             "CBT_HASTA",
                                                             "IMP_TOTAL",
                                                             "IMP_TOT_CONC",
                                                             "IMP_NETO",
                                                             "IMPTO_LIQ",
                                                             "IMPTO_LIQ_RNI",
                                                             "IMP_OP_EX",
                                                             "RESULTADO",
                                                             "CAE",
                                                             "FECHA_CBTE",
                                                             "FECHA_VTO",
                                                             "MOTIVO",
                                                             "MOTIVO_NO_CREDITO",
                                                             "FECHA_SERV_DESDE",
                                                             "FECHA_SERV_HASTA",
                                                             "FECHA_VENC_PAGO",
                                                             "MON_ID",
                                                             "MON_COTIZ",
                                                             "CAN_MIS_MON_EXT",
                                                             "COND_IVA_RECEPTOR",
                                                             "ALICUOTAS_IVA"};
    std::array<std::string, 26> valor;
    std::string& operator[](Campo c) { return valor[c]; }
    const std::string& operator[](Campo c) const { return valor[c]; }
};

// A lot (the program's TNvLotProof).
struct Lote {
    enum Campo { PrestaServ, Resultado, FechaCae, Motivo, IdLot, Eventos };
    // EVENTOS, written only in an answer that has some: the authority's announcements, one
    // "Code: Msg" per line.
    static constexpr size_t kOriginales = 5;
    static constexpr std::array<const char*, 6> kNombres = {"PRESTA_SERV", "RESULTADO", "FECHACAE",
                                                            "MOTIVO",      "IDLOT",     "EVENTOS"};
    std::array<std::string, 6> valor;
    std::vector<Comprobante> comprobantes;
    std::string& operator[](Campo c) { return valor[c]; }
    const std::string& operator[](Campo c) const { return valor[c]; }
};

// Reads the program's XML form as the program's own reader does: elements matched by name
// without case, unknown ones ignored, items are the lot's children that have children.
Lote leerLote(const std::string& xml);
// Writes the program's XML form: TYPE attribute, one property per line, CR LF endings.
std::string escribirLote(const Lote& lote);

}  // namespace authlib
