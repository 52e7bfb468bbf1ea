/*
 * Describes the fields of the store's tables and lookups: each list function returns new column
 * descriptors with a name, a type and, for the fields a grid shows, a caption, a format and an
 * editable flag. Typed helpers in the unnamed namespace all end in one builder, so an entry reads
 * as a name plus what differs from the defaults. Other code reaches the fields by these names, so
 * a rename here has to be made there and in the queries too. The conversion of a voucher's amount
 * to pesos relies on the same names.
 */
#include "store/Tablas.h"

#include "store/DestinosTalonarios.h"

namespace store {

namespace {

using infra::Columna;
using Tipo = infra::CampoDatos::Tipo;

// The defaults give a field with no caption, no format and no editing. Texts pass through fromUtf8
// because captions hold accented letters, as in "Número comp.".
Columna col(const char* nombre, Tipo tipo, const char* titulo = "", const char* formato = "", bool editable = false)
{
    Columna c;
    c.campo.nombre = QString::fromUtf8(nombre);
    c.campo.tipo = tipo;
    c.campo.displayFormat = QString::fromUtf8(formato);
    c.titulo = QString::fromUtf8(titulo);
    c.editable = editable;
    return c;
}

Columna texto(const char* nombre, const char* titulo = "") { return col(nombre, Tipo::Texto, titulo); }
// The oem flag is not a parameter of col, so it is raised on a finished text column.
Columna oem(const char* nombre)
{
    Columna c = texto(nombre);
    c.oem = true;
    return c;
}
Columna entero(const char* nombre, const char* titulo = "") { return col(nombre, Tipo::Entero, titulo); }
// The format is a name such as "importe" or "unidad"; a decimal declared without one, such as
// cotiz, keeps an empty format.
Columna decimal(const char* nombre, const char* titulo = "", const char* formato = "")
{
    return col(nombre, Tipo::Decimal, titulo, formato);
}
Columna fecha(const char* nombre, const char* titulo = "") { return col(nombre, Tipo::FechaHora, titulo); }

}  // namespace

// Fields without a caption still travel in each row: the fiscal amounts, dates and document data
// are there for the authorization request.
std::vector<Columna> columnasPendientes()
{
    return {
        entero("Id_Gva12"),
        entero("ID_Gva12DE"),
        entero("talonario", "Talonario"),
        texto("T_Comp", "Tipo comp."),
        texto("N_Comp", "Número comp."),
        fecha("Fecha_Emis", "Fecha emisión"),
        texto("Caicae"),
        fecha("caicae_vto"),
        col("Lote_de", Tipo::Flotante),
        texto("mo_rechazo"),
        texto("estado_de", "Estado"),
        texto("cod_client", "Cód. cliente"),
        decimal("Importe", "Importe", "importe"),
        texto("razon_soci", "Razón social "),
        entero("tipo_doc"),
        texto("nro_doc"),
        entero("tipo_cbte"),
        texto("punto_vta", "Punto venta"),
        texto("cbt_desde"),
        texto("cbt_hasta"),
        decimal("imp_total"),
        decimal("imp_tot_conc"),
        decimal("imp_neto"),
        decimal("impto_liq"),
        entero("alicuota_cliente"),
        entero("imp_op_ex"),
        fecha("fecha_cbte"),
        fecha("fecha_serv_desde"),
        fecha("fecha_serv_hasta"),
        fecha("fecha_venc_pago"),
        decimal("unidades", "Unidades", "unidad"),
        decimal("cotiz", "Cotización"),
        texto("mon_cte", "Moneda"),
        texto("e_mail"),
        texto("cond_iva"),
        texto("calc_estado", "Estado"),
        texto("calc_consulta", "Motivo rechazo"),
    };
}

// The tick "seleccion" is the editable column of this list. It decides which books CargarTalonario
// loads, and id_gva12de is the key that restores the ticks after a reload.
std::vector<Columna> columnasProcesados()
{
    return {
        col("seleccion", Tipo::Booleano, "Sel.", "", true),
        texto("T_comp", "Tipo comp."),
        texto("N_Comp", "Número comp."),
        fecha("Fecha_emis", "Fecha emisión"),
        texto("cod_client", "Cód. cliente"),
        texto("razon_soci", "Razón social"),
        texto("nombre_ven"),
        decimal("Importe", "Importe", "importe"),
        decimal("unidades", "Unidades", "unidad"),
        texto("cae", "C.A.E."),
        entero("id_gva12"),
        entero("id_gva12de"),
        texto("punto_vta", "Pto. Vta."),
        decimal("cotiz", "Cotización"),
        texto("mon_cte", "Moneda"),
        texto("cod_vended", "Vendedor"),
        entero("cant_imp", "Cant. impresiones"),
        entero("cant_mail", "Cant. correo"),
        fecha("ult_imp", "Ultima impresión"),
        fecha("ult_mail", "Ultimo correo"),
        fecha("caicae_vto", "Vto. C.A.E."),
        texto("e_mail"),
        entero("talonario", "Talonario"),
    };
}

Columna columnaImagen() { return oem("img_typ"); }

// The constant names are shared with DestinosTalonarios, which builds the emission's destinations
// from this table. Printer, print and mail are editable.
std::vector<Columna> columnasTalonarios()
{
    return {
        texto("Sucursal", "Pto.Vta."),
        entero(kCampoTalonario, "Tal."),
        texto("Descrip", "Descripción"),
        col(kCampoDestino, Tipo::Texto, "Impresora", "", true),
        col(kCampoImprime, Tipo::Booleano, "Imprimir", "", true),
        col(kCampoMail, Tipo::Booleano, "Enviar correo", "", true),
        texto(kCampoFondo),
        texto(kCampoCarpeta),
    };
}

// The order is part of the contract: ObtenerUltimosComprobantes adds its rows by position, as
// point of sale, description, number and blocking text.
std::vector<Columna> columnasUltimosComprobantes()
{
    return {texto("Sucursal", "Pto.Vta."), texto("Descrip", "Descripción"), entero("Comprobante", "Número"),
            texto("Bloquean", "Impide avanzar")};
}

std::vector<Columna> columnasLookupCliente()
{
    return {texto("cod_client", "Cód. cliente"), texto("razon_soci", "Razón social")};
}

std::vector<Columna> columnasLookupVendedor()
{
    return {texto("cod_vended", "Cód. vendedor"), texto("nombre_ven", "Nombre")};
}

std::vector<Columna> columnasLookupTipoComp()
{
    return {texto("ident_comp", "Tipo"), texto("descripcio", "Descripción")};
}

infra::Importe ImporteEnPesos(const infra::ModeloDatos& comprobantes, int fila)
{
    // A value that does not read as an amount counts as zero instead of failing.
    const auto importe = [&](const char* campo) {
        return infra::Importe::Leer(infra::TextoDecimal(comprobantes.valor(fila, QLatin1String(campo))))
            .value_or(infra::Importe());
    };
    const infra::Importe enSuMoneda = importe("Importe");
    // The comparison is exact, case included: any other text sends the amount through the rate.
    if (comprobantes.valor(fila, QStringLiteral("mon_cte")).toString() == u"Local")
        return enSuMoneda;
    // The rate enters in ten-thousandths: a cotiz of 1050.5 is 10505000. An amount of 100.10 then
    // gives 105155.05, and one of 0.01 gives 10.505, which rounds away from zero to 10.51.
    return enSuMoneda.PorTasa(infra::Tasa{importe("cotiz").diezmilesimos()}, 2, infra::Importe::Redondeo::MitadAfuera);
}

std::vector<Columna> columnasLookupTalonario() { return {entero("Talonario"), texto("Descrip"), texto("Sucursal")}; }

}  // namespace store
