/*
 * Turns rows of the pending and authorized lists into Comprobante values, and the one-letter marks
 * of the database and of the authority's answer into enums. Both row readers fetch their columns
 * by name through a small lambda and pass amounts and dates through the same two helpers, so a
 * cell that cannot be read becomes a default value instead of an error. Nothing here writes to the
 * lists or keeps state between calls.
 */
#include "store/Comprobante.h"

#include "infra/ModeloDatos.h"

namespace store {

namespace {

// Text that Leer cannot read becomes a default Importe, so the caller cannot tell a bad cell from
// one that really holds that value.
infra::Importe importeDe(const QVariant& valor)
{
    return infra::Importe::Leer(infra::TextoDecimal(valor)).value_or(infra::Importe());
}

// Drops the time of day: 2024-05-03 14:20 gives 2024-05-03. NULL gives an invalid QDate, to be
// tested with isValid().
QDate fechaDe(const QVariant& valor) { return valor.isNull() ? QDate() : valor.toDateTime().date(); }

}  // namespace

// Trims and upper-cases before comparing, so "p " reads as Enviado. An unknown mark gives Otro and
// not SinEnviar, so it is not taken for a voucher that was never sent.
EstadoComprobante EstadoDeTexto(const QString& texto)
{
    const QString e = texto.trimmed().toUpper();
    if (e.isEmpty())
        return EstadoComprobante::SinEnviar;
    if (e == u"P")
        return EstadoComprobante::Enviado;
    if (e == u"R")
        return EstadoComprobante::Rechazado;
    if (e == u"A")
        return EstadoComprobante::Autorizado;
    return EstadoComprobante::Otro;
}

// Not a full inverse of EstadoDeTexto: SinEnviar and Otro both give an empty string, so a mark
// such as "X" is lost on the way back.
QString TextoDeEstado(EstadoComprobante estado)
{
    switch (estado) {
    case EstadoComprobante::Enviado:
        return QStringLiteral("P");
    case EstadoComprobante::Rechazado:
        return QStringLiteral("R");
    case EstadoComprobante::Autorizado:
        return QStringLiteral("A");
    case EstadoComprobante::SinEnviar:
    case EstadoComprobante::Otro:
        break;
    }
    return {};
}

// "P" means Parcial here but Enviado in EstadoDeTexto, so the two readers cannot stand in for each
// other. CorridaCae believes neither Parcial nor Ninguno as a voucher's result.
ResultadoAfip ResultadoDeTexto(const QString& texto)
{
    const QString r = texto.trimmed().toUpper();
    if (r == u"A")
        return ResultadoAfip::Autorizado;
    if (r == u"R")
        return ResultadoAfip::Rechazado;
    if (r == u"P")
        return ResultadoAfip::Parcial;
    return ResultadoAfip::Ninguno;
}

Comprobante ComprobantePendiente(const infra::ModeloDatos& pendientes, int fila)
{
    const auto v = [&](const char* campo) { return pendientes.valor(fila, QLatin1String(campo)); };
    Comprobante c;
    c.idGva12 = v("Id_Gva12").toLongLong();
    c.idGva12de = v("ID_Gva12DE").toLongLong();
    c.talonario = v("talonario").toInt();
    c.tComp = v("T_Comp").toString();
    c.nComp = v("N_Comp").toString();
    c.fechaEmision = v("Fecha_Emis").toDateTime();
    c.tipoCbte = v("tipo_cbte").toInt();
    // Read through text, so a zero-padded "0005" gives 5; text that is not a whole number gives 0.
    c.puntoVenta = v("punto_vta").toString().toInt();
    c.cbtDesde = v("cbt_desde").toString().toLongLong();
    c.cbtHasta = v("cbt_hasta").toString().toLongLong();
    c.tipoDoc = v("tipo_doc").toInt();
    c.nroDoc = v("nro_doc").toString();
    c.codCliente = v("cod_client").toString();
    c.razonSocial = v("razon_soci").toString();
    c.condicionIva = v("cond_iva").toString();
    c.eMail = v("e_mail").toString();
    c.alicuotaCliente = v("alicuota_cliente").toInt();
    c.importe = importeDe(v("Importe"));
    c.impTotal = importeDe(v("imp_total"));
    c.impTotConc = importeDe(v("imp_tot_conc"));
    c.impNeto = importeDe(v("imp_neto"));
    c.imptoLiq = importeDe(v("impto_liq"));
    c.impOpEx = importeDe(v("imp_op_ex"));
    c.fechaCbte = fechaDe(v("fecha_cbte"));
    c.fechaServDesde = fechaDe(v("fecha_serv_desde"));
    c.fechaServHasta = fechaDe(v("fecha_serv_hasta"));
    c.fechaVencPago = fechaDe(v("fecha_venc_pago"));
    // Only the exact text "Local" counts; NULL or another spelling makes the voucher foreign, and
    // its QR then uses cotizacion.
    c.monedaLocal = v("mon_cte").toString() == u"Local";
    c.cotizacion = importeDe(v("cotiz"));
    c.estado = EstadoDeTexto(v("estado_de").toString());
    c.motivo = v("mo_rechazo").toString();
    c.loteDe = v("Lote_de");
    c.cae = v("Caicae").toString();
    c.vencimientoCae = fechaDe(v("caicae_vto"));
    return c;
}

// tipoCbte, cbtDesde and impTotal keep their zero defaults here, so a QR cannot be built from this
// value alone; Reemitir reads those fields from the database.
Comprobante ComprobanteAutorizado(const infra::ModeloDatos& procesados, int fila)
{
    const auto v = [&](const char* campo) { return procesados.valor(fila, QLatin1String(campo)); };
    Comprobante c;
    c.idGva12 = v("id_gva12").toLongLong();
    c.idGva12de = v("id_gva12de").toLongLong();
    c.talonario = v("talonario").toInt();
    c.tComp = v("T_comp").toString();
    c.nComp = v("N_Comp").toString();
    c.fechaEmision = v("Fecha_emis").toDateTime();
    c.puntoVenta = v("punto_vta").toString().toInt();
    c.codCliente = v("cod_client").toString();
    c.razonSocial = v("razon_soci").toString();
    c.eMail = v("e_mail").toString();
    c.importe = importeDe(v("Importe"));
    c.monedaLocal = v("mon_cte").toString() == u"Local";
    c.cotizacion = importeDe(v("cotiz"));
    c.estado = EstadoComprobante::Autorizado;
    c.cae = v("cae").toString();
    c.vencimientoCae = fechaDe(v("caicae_vto"));
    return c;
}

}  // namespace store
