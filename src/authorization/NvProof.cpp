/*
 * Supplies the published property tables of a voucher and of a lot, and the lot's handling of the
 * vouchers it owns. Each table row pairs a name and a kind with a getter and a setter, and the XML
 * code walks the rows both to write a record and to fill it from an answer. Values read from XML
 * therefore go through the same setters as direct assignments, amounts included. The lot appends
 * vouchers, finds them by index or by number, and works out a voucher's expiry date.
 */
#include "authorization/NvProof.h"

#include "infra/Excepciones.h"

namespace authorization {

namespace {

constexpr auto tkInteger = TTipoPropiedad::tkInteger;
constexpr auto tkInt64 = TTipoPropiedad::tkInt64;
constexpr auto tkLString = TTipoPropiedad::tkLString;
constexpr auto tkWString = TTipoPropiedad::tkWString;

}  // namespace

QString TNvProof::Importe(const QString& v)
{
    if (v.isEmpty())
        return QStringLiteral("0");
    // Commas are replaced wherever they stand and nothing else is checked, so the amount must come
    // without thousands separators: "1234,50" gives "1234.50", but "1.234,50" would give
    // "1.234.50".
    QString importe = v;
    return importe.replace(QLatin1Char(','), QLatin1Char('.'));
}

const std::vector<TPropiedad>& TNvProof::Propiedades() const
{
    using P = TNvProof;
    // Built on the first call and shared by every voucher: the rows hold member pointers, not an
    // object. The kind must suit the setter's type, because it decides how the text of an answer
    // is converted before the setter gets it.
    static const std::vector<TPropiedad> propiedades{
        Publicar("tipo_doc", tkInteger, &P::tipo_doc, &P::set_tipo_doc),
        Publicar("nro_doc", tkInt64, &P::nro_doc, &P::set_nro_doc),
        Publicar("tipo_cbte", tkInteger, &P::tipo_cbte, &P::set_tipo_cbte),
        Publicar("punto_vta", tkInteger, &P::punto_vta, &P::set_punto_vta),
        Publicar("cbt_desde", tkInt64, &P::cbt_desde, &P::set_cbt_desde),
        Publicar("cbt_hasta", tkInt64, &P::cbt_hasta, &P::set_cbt_hasta),
        Publicar("imp_total", tkLString, &P::imp_total, &P::set_imp_total),
        Publicar("imp_tot_conc", tkLString, &P::imp_tot_conc, &P::set_imp_tot_conc),
        Publicar("imp_neto", tkLString, &P::imp_neto, &P::set_imp_neto),
        Publicar("impto_liq", tkLString, &P::impto_liq, &P::set_impto_liq),
        Publicar("impto_liq_rni", tkLString, &P::impto_liq_rni, &P::set_impto_liq_rni),
        Publicar("imp_op_ex", tkLString, &P::imp_op_ex, &P::set_imp_op_ex),
        Publicar("resultado", tkWString, &P::resultado, &P::set_resultado),
        Publicar("cae", tkWString, &P::cae, &P::set_cae),
        Publicar("fecha_cbte", tkWString, &P::fecha_cbte, &P::set_fecha_cbte),
        Publicar("fecha_vto", tkWString, &P::fecha_vto, &P::set_fecha_vto),
        Publicar("motivo", tkWString, &P::motivo, &P::set_motivo),
        Publicar("motivo_no_credito", tkWString, &P::motivo_no_credito, &P::set_motivo_no_credito),
        Publicar("fecha_serv_desde", tkWString, &P::fecha_serv_desde, &P::set_fecha_serv_desde),
        Publicar("fecha_serv_hasta", tkWString, &P::fecha_serv_hasta, &P::set_fecha_serv_hasta),
        Publicar("fecha_venc_pago", tkWString, &P::fecha_venc_pago, &P::set_fecha_venc_pago),
        // After the original 21, so that a library that does not know them ignores them.
        Publicar("mon_id", tkWString, &P::mon_id, &P::set_mon_id),
        Publicar("mon_cotiz", tkLString, &P::mon_cotiz, &P::set_mon_cotiz),
        Publicar("can_mis_mon_ext", tkWString, &P::can_mis_mon_ext, &P::set_can_mis_mon_ext),
        Publicar("cond_iva_receptor", tkInteger, &P::cond_iva_receptor, &P::set_cond_iva_receptor),
        Publicar("alicuotas_iva", tkLString, &P::alicuotas_iva, &P::set_alicuotas_iva),
    };
    return propiedades;
}

const std::vector<TPropiedad>& TNvLotProof::Propiedades() const
{
    using L = TNvLotProof;
    // The mixed case of these names does not reach the XML: the writer puts them in upper case and
    // the reader compares ignoring case.
    static const std::vector<TPropiedad> propiedades{
        Publicar("presta_serv", tkInteger, &L::presta_serv, &L::set_presta_serv),
        Publicar("Resultado", tkWString, &L::Resultado, &L::set_Resultado),
        Publicar("FechaCae", tkWString, &L::FechaCae, &L::set_FechaCae),
        Publicar("Motivo", tkWString, &L::Motivo, &L::set_Motivo),
        Publicar("IdLot", tkInt64, &L::IdLot, &L::set_IdLot),
        Publicar("Eventos", tkWString, &L::Eventos, &L::set_Eventos),
    };
    return propiedades;
}

TNvProof& TNvLotProof::AddProof()
{
    // The voucher lives on the heap, so the returned reference stays good while the vector grows;
    // it ends with RemoveLastProof, Clear or the lot itself.
    items_.push_back(std::make_unique<TNvProof>());
    return *items_.back();
}

TNvProof* TNvLotProof::ProofAt(int indice) const
{
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (indice < 0 || indice >= Count())
        return nullptr;
    return items_[static_cast<size_t>(indice)].get();
}

TNvProof* TNvLotProof::FindProof(qint32 puntoVta, qint64 cbtDesde) const
{
    // cbt_hasta is not looked at: a voucher covering 10 to 15 is found by 10, not by 12.
    for (const auto& item : items_)
        if (item->punto_vta() == puntoVta && item->cbt_desde() == cbtDesde)
            return item.get();
    return nullptr;
}

QDateTime TNvLotProof::VencimientoCae(const TNvProof& proof)
{
    const QString fecha = proof.fecha_vto();
    if (fecha.size() != 8)
        return QDateTime::currentDateTime();
    // "20240315" is cut into 2024, 3 and 15; a piece that is not a number makes StrToInt throw.
    const QDate dia(StrToInt(fecha.mid(0, 4)), StrToInt(fecha.mid(4, 2)), StrToInt(fecha.mid(6, 2)));
    // Eight digits can still name no real day, as "20240230" does; that raises the same exception
    // type as a non-numeric piece.
    if (!dia.isValid())
        throw infra::EConvertError(QStringLiteral("Invalid argument to date encode"));
    return QDateTime(dia, QTime(0, 0));
}

}  // namespace authorization
