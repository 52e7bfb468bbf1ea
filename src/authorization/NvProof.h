#pragma once

#include "authorization/Publicado.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace authorization {

// One voucher of a lot as the authorization library receives and answers it. The published
// properties, in this order, are the XML elements of the voucher.
class TNvProof : public TPublicado {
public:
    QString ClassName() const override { return QStringLiteral("TNvProof"); }
    const std::vector<TPropiedad>& Propiedades() const override;

    qint32 tipo_doc() const { return tipo_doc_; }
    void set_tipo_doc(qint32 v) { tipo_doc_ = v; }
    qint64 nro_doc() const { return nro_doc_; }
    void set_nro_doc(qint64 v) { nro_doc_ = v; }
    qint32 tipo_cbte() const { return tipo_cbte_; }
    void set_tipo_cbte(qint32 v) { tipo_cbte_ = v; }
    qint32 punto_vta() const { return punto_vta_; }
    void set_punto_vta(qint32 v) { punto_vta_ = v; }
    qint64 cbt_desde() const { return cbt_desde_; }
    void set_cbt_desde(qint64 v) { cbt_desde_ = v; }
    qint64 cbt_hasta() const { return cbt_hasta_; }
    void set_cbt_hasta(qint64 v) { cbt_hasta_ = v; }

    // Amounts: "," becomes "." and an empty text becomes "0" on assignment.
    QString imp_total() const { return imp_total_; }
    void set_imp_total(const QString& v) { imp_total_ = Importe(v); }
    QString imp_tot_conc() const { return imp_tot_conc_; }
    void set_imp_tot_conc(const QString& v) { imp_tot_conc_ = Importe(v); }
    QString imp_neto() const { return imp_neto_; }
    void set_imp_neto(const QString& v) { imp_neto_ = Importe(v); }
    QString impto_liq() const { return impto_liq_; }
    void set_impto_liq(const QString& v) { impto_liq_ = Importe(v); }
    QString impto_liq_rni() const { return impto_liq_rni_; }
    void set_impto_liq_rni(const QString& v) { impto_liq_rni_ = Importe(v); }
    QString imp_op_ex() const { return imp_op_ex_; }
    void set_imp_op_ex(const QString& v) { imp_op_ex_ = Importe(v); }

    QString resultado() const { return resultado_; }
    void set_resultado(const QString& v) { resultado_ = v; }
    QString cae() const { return cae_; }
    void set_cae(const QString& v) { cae_ = v; }
    QString fecha_cbte() const { return fecha_cbte_; }
    void set_fecha_cbte(const QString& v) { fecha_cbte_ = v; }
    QString fecha_vto() const { return fecha_vto_; }
    void set_fecha_vto(const QString& v) { fecha_vto_ = v; }
    QString motivo() const { return motivo_; }
    void set_motivo(const QString& v) { motivo_ = v; }
    QString motivo_no_credito() const { return motivo_no_credito_; }
    void set_motivo_no_credito(const QString& v) { motivo_no_credito_ = v; }
    QString fecha_serv_desde() const { return fecha_serv_desde_; }
    void set_fecha_serv_desde(const QString& v) { fecha_serv_desde_ = v; }
    QString fecha_serv_hasta() const { return fecha_serv_hasta_; }
    void set_fecha_serv_hasta(const QString& v) { fecha_serv_hasta_ = v; }
    QString fecha_venc_pago() const { return fecha_venc_pago_; }
    void set_fecha_venc_pago(const QString& v) { fecha_venc_pago_ = v; }
    // The authority's currency code ("PES" for pesos), its rate, and "S" when a foreign-currency
    // voucher is paid in that same currency ("N" otherwise, empty in pesos).
    QString mon_id() const { return mon_id_; }
    void set_mon_id(const QString& v) { mon_id_ = v; }
    QString mon_cotiz() const { return mon_cotiz_; }
    void set_mon_cotiz(const QString& v) { mon_cotiz_ = v.isEmpty() ? v : Importe(v); }
    QString can_mis_mon_ext() const { return can_mis_mon_ext_; }
    void set_can_mis_mon_ext(const QString& v) { can_mis_mon_ext_ = v; }
    // The customer's VAT condition as the authority's id (1 responsable inscripto, 5 consumidor
    // final, ...), 0 while unknown.
    qint32 cond_iva_receptor() const { return cond_iva_receptor_; }
    void set_cond_iva_receptor(qint32 v) { cond_iva_receptor_ = v; }
    // One "Id:BaseImp:Importe" per VAT rate, joined by ";" ("5:1000:210;4:500:52.5"); empty
    // leaves the rate to the library.
    QString alicuotas_iva() const { return alicuotas_iva_; }
    void set_alicuotas_iva(const QString& v) { alicuotas_iva_ = v; }

    // Not published: the voucher's gva12 and gva12de rows, never part of the XML.
    int Id_Gva12() const { return id_gva12_; }
    void set_Id_Gva12(int v) { id_gva12_ = v; }
    int ID_Gva12DE() const { return id_gva12de_; }
    void set_ID_Gva12DE(int v) { id_gva12de_ = v; }
    // Not published: how many items of an answer were merged into this one (more than one
    // makes the answer untrustworthy).
    int Respuestas() const { return respuestas_; }
    void set_Respuestas(int v) { respuestas_ = v; }

private:
    static QString Importe(const QString& v);

    qint32 tipo_doc_ = 0;
    qint64 nro_doc_ = 0;
    qint32 tipo_cbte_ = 0;
    qint32 punto_vta_ = 0;
    qint64 cbt_desde_ = 0;
    qint64 cbt_hasta_ = 0;
    QString imp_total_;
    QString imp_tot_conc_;
    QString imp_neto_;
    QString impto_liq_;
    QString impto_liq_rni_;
    QString imp_op_ex_;
    QString resultado_;
    QString cae_;
    QString fecha_cbte_;
    QString fecha_vto_;
    QString motivo_;
    QString motivo_no_credito_;
    QString fecha_serv_desde_;
    QString fecha_serv_hasta_;
    QString fecha_venc_pago_;
    QString mon_id_;
    QString mon_cotiz_;
    QString can_mis_mon_ext_;
    qint32 cond_iva_receptor_ = 0;
    QString alicuotas_iva_;
    int id_gva12_ = 0;
    int id_gva12de_ = 0;
    int respuestas_ = 0;
};

// A lot of vouchers: the unit of one request to the authorization library.
class TNvLotProof : public TColeccionPublicada {
public:
    QString ClassName() const override { return QStringLiteral("TNvLotProof"); }
    const std::vector<TPropiedad>& Propiedades() const override;

    qint32 presta_serv() const { return presta_serv_; }
    void set_presta_serv(qint32 v) { presta_serv_ = v; }
    QString Resultado() const { return resultado_; }
    void set_Resultado(const QString& v) { resultado_ = v; }
    QString FechaCae() const { return fechaCae_; }
    void set_FechaCae(const QString& v) { fechaCae_ = v; }
    QString Motivo() const { return motivo_; }
    void set_Motivo(const QString& v) { motivo_ = v; }
    qint64 IdLot() const { return idLot_; }
    void set_IdLot(qint64 v) { idLot_ = v; }
    // The authority's announcements in an answer, one "code: text" per line.
    QString Eventos() const { return eventos_; }
    void set_Eventos(const QString& v) { eventos_ = v; }

    TNvProof& AddProof();
    // Takes back the item added last.
    void RemoveLastProof()
    {
        if (!items_.empty())
            items_.pop_back();
    }
    // Null when `indice` is out of range.
    TNvProof* ProofAt(int indice) const;
    // The first item with this point of sale and first number, or null.
    TNvProof* FindProof(qint32 puntoVta, qint64 cbtDesde) const;
    // The item's fecha_vto "yyyymmdd" at 00:00; the current date and time unless it has
    // exactly 8 characters.
    static QDateTime VencimientoCae(const TNvProof& proof);

    int Count() const override { return static_cast<int>(items_.size()); }
    const TPublicado& Item(int indice) const override { return *items_.at(indice); }
    TPublicado& AgregarItem() override { return AddProof(); }
    void Clear() override { items_.clear(); }

private:
    qint32 presta_serv_ = 0;
    QString resultado_;
    QString fechaCae_;
    QString motivo_;
    qint64 idLot_ = 0;
    QString eventos_;
    std::vector<std::unique_ptr<TNvProof>> items_;
};

}  // namespace authorization
