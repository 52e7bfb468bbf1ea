/*
 * Builds the SQL text for listing, locking, updating and looking up vouchers; it runs nothing
 * itself. sqlServer() and the dialect object d_ choose between SQL Server and SQLite forms, and
 * small helpers keep shared expressions alike across queries: customer data, signs, voucher type,
 * currency and state. For a CAE run there are statements to lock a point of sale, claim a voucher,
 * store its answer and release the lock. The authorized list appends filtroProcesadas' conditions
 * to procesadas.
 */
#include "store/SentenciasComprobantes.h"

#include <QStringList>

namespace store {

namespace {

using infra::Dialecto;

const QString kSalto = QStringLiteral("\r\n");

// Customer data of a voucher: the occasional customer "000000" keeps it in gva38.
QString cliente(const QString& gva38, const QString& gva14, const char* alias)
{
    // The column names enter the SQL as they are, not as quoted text. cliente("n_cuit", "cuit",
    // "nro_doc") gives "case when gva12.cod_client = '000000' then gva38.n_cuit else gva14.cuit
    // end as nro_doc", so a query using it must join both tables.
    return QStringLiteral("case when gva12.cod_client = '000000' then gva38.%1 else gva14.%2 end as %3")
        .arg(gva38, gva14, QLatin1String(alias));
}

// Credit-side vouchers show their amounts negative.
QString conSigno(const char* columna, const char* alias)
{
    return QStringLiteral("case when gva15.tipo_comp = 'D' then gva12.%1 else gva12.%1 * -1 end as %2")
        .arg(QLatin1String(columna), QLatin1String(alias));
}

// The authority's voucher type from the suite's type and the number's letter, in four lines.
const QString kTipoCbte[] = {
    QStringLiteral("case when gva12.t_comp = 'FAC' then (case substring(gva12.n_comp,1,1) when 'A' then 01 "
                   "when 'B' then 06 end)"),
    QStringLiteral("     when gva15.tipo_comp = 'D' then (case substring(gva12.n_comp,1,1) when 'A' then 02 "
                   "when 'B' then 07 end)"),
    QStringLiteral("     when gva15.tipo_comp = 'C' then (case substring(gva12.n_comp,1,1) when 'A' then 03 "
                   "when 'B' then 08 end)"),
    QStringLiteral("end as tipo_cbte"),
};

const QString kMoneda = QStringLiteral("case when gva12.mon_cte = 1 then 'Local' else 'Extranjera' end as mon_cte");

}  // namespace

QString SentenciasComprobantes::igual(const QString& campo, const QString& operador, const QString& valor) const
{
    // `valor` goes through Dialecto::texto, while `campo` and `operador` are pasted as given and
    // must be fixed fragments. It also serves ">=", "<=" and ">".
    const QString condicion = campo + u' ' + operador + u' ' + Dialecto::texto(valor);
    // In SQLite an explicit collation on either side governs the comparison, so appending it after
    // the value is enough to ignore case.
    return sqlServer() ? condicion : condicion + QStringLiteral(" collate nocase");
}

QString SentenciasComprobantes::estado() const
{
    // SQL Server ignores trailing blanks in these comparisons and SQLite does not; rtrim makes "R
    // " equal 'R' and a state of blanks equal ''. The collation sits on the left operand, the one
    // that "in" uses.
    return sqlServer() ? QStringLiteral("gva12de.estado_de")
                       : QStringLiteral("rtrim(gva12de.estado_de) collate nocase");
}

// `columnaCondicionIva` is pasted as a column name of both gva38 and gva14, so it must already be
// a plain name, as LeerColumnaCondicionIva requires; the result is called cond_iva whatever the
// column.
QString SentenciasComprobantes::pendientes(const QString& columnaCondicionIva) const
{
    // SQLite materializes grouped derived tables over the whole of gva46 and gva42 before
    // joining them; per-row subqueries on their indexes give the same values and keep the
    // statement proportional to the pending vouchers.
    const QString vencimiento =
        sqlServer() ? QStringLiteral("isnull (minfechavto.fecha_vto,gva12.fecha_emis)")
                    : d_.siNulo(QStringLiteral("(select min(fecha_vto) from gva46 where gva46.t_comp = gva12.t_comp "
                                               "and gva46.n_comp = gva12.n_comp)"),
                                QStringLiteral("gva12.fecha_emis"));
    const QString iva = sqlServer()
                            ? QStringLiteral("iva.imp_iva")
                            : QStringLiteral("(select sum(importe) from gva42 where gva42.t_comp = gva12.t_comp "
                                             "and gva42.n_comp = gva12.n_comp and cod_alicuo between 1 and 20)");
    // In n_comp the letter is character 1, the point of sale 2 to 5 and the number 6 to 13:
    // "A000100000004" gives 0001 and 00000004. imp_total and imp_neto keep the stored sign, unlike
    // Importe and unidades, which pass through conSigno.
    QStringList lineas = {
        QStringLiteral("select gva12.Id_Gva12, gva12de.ID_Gva12DE, gva12.talonario, Gva12.T_Comp, Gva12.N_Comp, "
                       "Gva12.Fecha_Emis,"),
        QStringLiteral("Gva12.Caicae, Gva12.caicae_vto, gva12de.Lote_de, gva12de.mo_rechazo, gva12de.estado_de, "
                       "gva12.cod_client,"),
        conSigno("importe", "Importe") + u',',
        cliente("razon_soci", "razon_soci", "razon_soci") + u',',
        cliente("tipo_doc", "tipo_doc", "tipo_doc") + u',',
        cliente("n_cuit", "cuit", "nro_doc") + u',',
        kTipoCbte[0],
        kTipoCbte[1],
        kTipoCbte[2],
        kTipoCbte[3] + u',',
        QStringLiteral("substring(gva12.n_comp,2,4) as punto_vta,"),
        QStringLiteral("substring(gva12.n_comp,6,8) as cbt_desde,"),
        QStringLiteral("substring(gva12.n_comp,6,8) as cbt_hasta,"),
        QStringLiteral("Gva12.importe as imp_total, gva12.importe_ex as imp_tot_conc, gva12.importe_gr as imp_neto, ") +
            iva + QStringLiteral(" as impto_liq,"),
        cliente("ali_nocate", "ali_no_cat", "alicuota_cliente") + u',',
        QStringLiteral("0 as imp_op_ex,"),
        QStringLiteral("gva12.fecha_emis as fecha_cbte, gva12.serv_desde as fecha_serv_desde, gva12.serv_hasta as "
                       "fecha_serv_hasta,"),
        vencimiento + QStringLiteral(" as fecha_venc_pago,"),
        conSigno("unidades", "unidades") + u',',
        QStringLiteral("gva12.cotiz,"),
        kMoneda + u',',
        cliente("e_mail", "e_mail", "e_mail") + u',',
        cliente(columnaCondicionIva, columnaCondicionIva, "cond_iva"),
        QStringLiteral("from gva12"),
        QStringLiteral("join gva43 on (gva12.talonario = gva43.talonario)"),
        QStringLiteral("join gva12DE on (gva12.T_Comp = gva12DE.T_Comp and gva12.N_Comp = Gva12DE.N_Comp)"),
        QStringLiteral("left join gva14 on (gva12.cod_client=gva14.cod_client)"),
        QStringLiteral("left join gva38 on (gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = Gva38.N_Comp)"),
        QStringLiteral("join gva15 on (gva15.ident_comp = gva12.t_comp)"),
    };
    // The columns above name minfechavto and iva under SQL Server, so these joins belong to that
    // branch. Both group by type and number, giving at most one row per voucher, so they do not
    // repeat vouchers.
    if (sqlServer())
        lineas << QStringLiteral("left join (select t_comp,N_comp, min(fecha_vto) fecha_vto from gva46 group by "
                                 "t_comp,N_comp) minfechavto on (gva12.t_comp = minfechavto.t_comp and gva12.n_comp = "
                                 "minfechavto.n_comp)")
               << QStringLiteral("left join (select T_Comp,N_comp,sum(importe) imp_iva from gva42 Where cod_alicuo "
                                 "between 1 and 20 group by T_Comp,N_comp) Iva on (gva12.t_comp = Iva.t_comp and "
                                 "gva12.n_comp = Iva.n_comp)");
    // A null state is not in the list, and the inner join already drops vouchers without a gva12de
    // row.
    lineas << QStringLiteral("where ") + estado() + QStringLiteral(" in ('P','R','')");
    return lineas.join(kSalto);
}

QString SentenciasComprobantes::filtroProcesadas(const FiltroProcesadas& f) const
{
    // Empty text, book 0, an invalid date or an unset flag means that the criterion was not asked
    // for; with none asked for the result is empty, which procesadas takes as no condition.
    QStringList c;
    // This reads gva14, which procesadas joins with a left join: a voucher whose customer has no
    // row there has null and does not match.
    if (!f.cliente.isEmpty())
        c << igual(QStringLiteral("GVA14.COD_CLIENT"), QStringLiteral("="), f.cliente);
    if (!f.vendedor.isEmpty())
        c << igual(QStringLiteral("GVA12.COD_VENDED"), QStringLiteral("="), f.vendedor);
    if (f.talonario != 0)
        c << QStringLiteral("GVA12.TALONARIO = ") + QString::number(f.talonario);
    if (!f.tipo.isEmpty())
        c << igual(QStringLiteral("GVA12.T_COMP"), QStringLiteral("="), f.tipo);
    if (!f.desde.isEmpty())
        c << igual(QStringLiteral("GVA12.N_COMP"), QStringLiteral(">="), f.desde);
    if (!f.hasta.isEmpty())
        c << igual(QStringLiteral("GVA12.N_COMP"), QStringLiteral("<="), f.hasta);
    if (f.fechaDesde.isValid())
        c << QStringLiteral("GVA12.FECHA_EMIS >= ") + d_.fecha(f.fechaDesde);
    if (f.fechaHasta.isValid())
        c << QStringLiteral("GVA12.FECHA_EMIS <= ") + d_.fecha(f.fechaHasta);
    if (f.soloSinImprimir)
        c << QStringLiteral("GVA12.CANT_IMP = 0");
    if (f.soloSinCorreo)
        c << QStringLiteral("Cast ( substring(gva12de.filler,1,2)as int) = 0");
    return c.join(QStringLiteral(" AND "));
}

QString SentenciasComprobantes::procesadas(const QString& condiciones) const
{
    // filler packs the mail count in characters 1 and 2, the last print in 3 to 8 and the last
    // mail in 9 to 14, both as yymmdd. A blank slot cast by SQL Server reads as 1 January 1900,
    // which ModeloProcesados::calcular empties.
    const auto fecha = [&](const char* sqlServerTexto, int posicion) {
        return sqlServer() ? QString::fromLatin1(sqlServerTexto)
                           : d_.fechaYymmdd(QStringLiteral("substring(gva12de.filler,%1,6)").arg(posicion));
    };
    QString sql =
        QStringLiteral("select gva12.Id_Gva12, gva12de.ID_Gva12DE, substring(gva12.n_comp,2,4) as punto_vta, "
                       "gva12.talonario, gva12.T_Comp, gva12.N_Comp, gva12.Fecha_Emis, gva12.Caicae, gva12.caicae_vto, "
                       "gva12de.Lote_de, gva12de.estado_de, gva12.cod_client, ") +
        conSigno("importe", "Importe") + QStringLiteral(", ") + conSigno("unidades", "unidades") +
        QStringLiteral(", gva12.cotiz, ") + kMoneda + QStringLiteral(", ") +
        cliente("razon_soci", "razon_soci", "razon_soci") + QStringLiteral(", gva12.cod_vended, gva12.cant_imp, ") +
        QStringLiteral("Cast ( substring(gva12de.filler,1,2)as int) as Cant_Mail, ") +
        fecha("Cast (substring(gva12de.filler,3,6) as datetime)", 3) + QStringLiteral(" as ult_imp, ") +
        fecha("Cast ( substring(gva12de.filler,9,6)as datetime)", 9) + QStringLiteral(" as ult_Mail, ") +
        cliente("e_mail", "e_mail", "mail") +
        QStringLiteral(" from gva12 "
                       "join gva12de on (gva12.t_comp = gva12de.T_comp and gva12.n_comp = gva12de.n_comp) "
                       "left join gva14 on (gva12.cod_client=gva14.cod_client) "
                       "left join gva38 on (gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = Gva38.N_Comp) "
                       "join gva15 on (gva15.ident_comp = gva12.t_comp) "
                       "join gva43 on (gva12.talonario = gva43.talonario) WHERE ") +
        estado() + QStringLiteral(" = ") + Dialecto::texto(QStringLiteral("A")) + u' ';
    // The conditions follow the state test without parentheses, so they must be joined by AND, as
    // filtroProcesadas does; a top-level OR would bring in other states.
    if (!condiciones.isEmpty())
        sql += QStringLiteral("AND ") + condiciones;
    return sql;
}

QString SentenciasComprobantes::talonarios() const
{
    // Characters 10 and 11 of filler are the print and mail switches: 'S' gives 1 and anything
    // else, blank or null, gives 0.
    return QStringList{
        QStringLiteral("select Sucursal, Talonario, Descrip, Destino,COMPROB, TIPO,"),
        QStringLiteral("cast (case substring(filler,10,1) when 'S' then 1 else 0 end as bit) as Imprime,"),
        QStringLiteral("cast (case substring(filler,11,1) when 'S' then 1 else 0 end as bit) as  Mail,"),
        QStringLiteral("di_img_typ"),
        QStringLiteral("from gva43"),
        QStringLiteral("where doc_electr = 1 and"),
        QStringLiteral("Comprob in ('FAC','CRE','DEB')"),
    }
        .join(kSalto);
}

QString SentenciasComprobantes::datosQr(qint64 idGva12) const
{
    // In kTipoCbte 'FAC' with letter A gives 1, a 'C' voucher with letter B gives 8, and a letter
    // other than A or B gives null; the gva15 join is there for it. importe keeps its stored sign.
    return QStringList{
        QStringLiteral("select gva12.fecha_emis as fecha_emis, substring(gva12.n_comp,2,4) as punto_vta, "
                       "substring(gva12.n_comp,6,8) as numero,"),
        kTipoCbte[0],
        kTipoCbte[1],
        kTipoCbte[2],
        kTipoCbte[3] + u',',
        QStringLiteral("gva12.importe as importe, ") + kMoneda + QStringLiteral(", gva12.cotiz as cotiz,"),
        cliente("tipo_doc", "tipo_doc", "tipo_doc") + u',',
        cliente("n_cuit", "cuit", "nro_doc") + u',',
        QStringLiteral("gva12.caicae as caicae"),
        QStringLiteral("from gva12"),
        QStringLiteral("left join gva14 on (gva12.cod_client=gva14.cod_client)"),
        QStringLiteral("left join gva38 on (gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = Gva38.N_Comp)"),
        QStringLiteral("join gva15 on (gva15.ident_comp = gva12.t_comp)"),
        QStringLiteral("where gva12.id_gva12 = %1").arg(idGva12),
    }
        .join(kSalto);
}

QString SentenciasComprobantes::imagenComprobante(qint64 idGva12de) const
{
    return QStringLiteral("select img_typ, asc_anexo5 from gva12de where id_gva12de = %1").arg(idGva12de);
}

QString SentenciasComprobantes::empresa() const
{
    // The two switches have opposite defaults: presta_serv is 1 when character 3 is '1' and
    // otherwise 0, while auten_smtp is 0 when character 5 is '0' and otherwise 1, so a blank
    // filler means authentication.
    return QStringList{
        QStringLiteral("select cuit, serv_smtp, usu_mail, ori_mail, cuer_mail, clave_mail, asun_mail,"),
        QStringLiteral("cast (case substring(filler,3,1) when '1' then 1 else 0 end as bit) presta_serv,"),
        QStringLiteral("cast (case substring(filler,5,1) when '0' then 0 else 1 end as bit) auten_smtp"),
        QStringLiteral("from gva16"),
    }
        .join(kSalto);
}

QString SentenciasComprobantes::lookupCliente() const
{
    return QStringLiteral("select cod_client, razon_soci from gva14");
}

QString SentenciasComprobantes::lookupVendedor() const
{
    return QStringLiteral("select cod_vended,nombre_ven from gva23");
}

QString SentenciasComprobantes::lookupTipoComp() const
{
    return QStringLiteral("select ident_comp,descripcio from gva15");
}

QString SentenciasComprobantes::lookupTalonario() const
{
    return QStringLiteral("select Talonario, Descrip, Sucursal from gva43 where doc_electr = 1");
}

namespace {
// Taking and releasing must name the same resource, so both get it here. The point of sale is part
// of the name: runs for points 3 and 4 do not block each other.
QString recursoBloqueoCae(int puntoVenta)
{
    return Dialecto::texto(QStringLiteral("FacturaElectronicaAR.CAE.%1").arg(puntoVenta));
}
}  // namespace

QString SentenciasComprobantes::tomarBloqueoCae(int puntoVenta) const
{
    // With a timeout of 0 the call does not wait; the selected code is negative when the lock was
    // not granted, and the caller must read it. The session owns the lock across transactions, so
    // it must be released on the same connection. These procedures belong to SQL Server; there is
    // no SQLite form here.
    return QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = %1, @LockMode = 'Exclusive', "
                          "@LockOwner = 'Session', @LockTimeout = 0; SELECT @r")
        .arg(recursoBloqueoCae(puntoVenta));
}

QString SentenciasComprobantes::liberarBloqueoCae(int puntoVenta) const
{
    return QStringLiteral("EXEC sp_releaseapplock @Resource = %1, @LockOwner = 'Session'")
        .arg(recursoBloqueoCae(puntoVenta));
}

// The affected-row count is the answer: 1 means the voucher was taken, 0 that no row qualified. A
// rejected voucher goes back to 'P' with the new lot, and its old reason stays until
// resultadoGva12de replaces it.
QString SentenciasComprobantes::procesarComprobante(qint64 idGva12de, qint64 lote) const
{
    // Taking the voucher and checking that it is still pending is one statement, so that
    // another run that took or authorized it meanwhile is never overridden.
    return QStringLiteral(
               "UPDATE GVA12DE SET ESTADO_DE = %1, LOTE_DE = %2 WHERE ID_GVA12DE = %3 AND %4 in ('P','R','')")
        .arg(Dialecto::texto(QStringLiteral("P")), QString::number(lote), QString::number(idGva12de), estado());
}

// The texts go in through one arg call, which replaces the markers in a single pass; with chained
// calls a "%4" inside the reason would be replaced as well.
QString SentenciasComprobantes::resultadoGva12de(const QString& resultado, const QString& motivo,
                                                 const QString& observacion, qint64 lote, qint64 idGva12de) const
{
    // An authorized voucher keeps its answer whatever arrives later.
    return QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = %1, MO_RECHAZO = %2,                     MO_NO_CRED = %3 "
                          ", LOTE_DE = %4 WHERE ID_GVA12DE = %5 AND %6 <> 'A'")
        .arg(Dialecto::texto(resultado), Dialecto::texto(motivo), Dialecto::texto(observacion), QString::number(lote),
             QString::number(idGva12de), estado());
}

QString SentenciasComprobantes::resultadoGva12(const QString& cae, const QDate& vencimiento, qint64 idGva12) const
{
    // The CAE and its expiry live in gva12 while the state and reason live in gva12de, so storing
    // an authorization takes this statement and resultadoGva12de.
    return QStringLiteral("UPDATE GVA12 SET CAICAE = %1, CAICAE_VTO = %2 WHERE ID_GVA12 = %3")
        .arg(Dialecto::texto(cae), d_.fecha(vencimiento), QString::number(idGva12));
}

QString SentenciasComprobantes::buscarResultados(const QString& tComp, const QString& nComp) const
{
    return QStringLiteral("select gva12.caicae,gva12de.estado_de,mo_rechazo From gva12      join gva12de on "
                          "(gva12.t_comp = gva12de.t_comp and gva12.n_comp = gva12de.n_comp) where ") +
           igual(QStringLiteral("gva12de.T_Comp"), QStringLiteral("="), tComp) + QStringLiteral(" and ") +
           igual(QStringLiteral("gva12de.n_comp"), QStringLiteral("="), nComp);
}

QString SentenciasComprobantes::estadosRango(const QString& tComp, const QString& desde, const QString& hasta) const
{
    // Both ends are included and compare as text: "A000100000004" to "A000100000006" covers
    // numbers 4, 5 and 6 of that letter and point of sale.
    return QStringLiteral("select gva12de.estado_de, gva12de.mo_rechazo from gva12de where ") +
           igual(QStringLiteral("gva12de.T_Comp"), QStringLiteral("="), tComp) + QStringLiteral(" and ") +
           igual(QStringLiteral("gva12de.N_Comp"), QStringLiteral(">="), desde) + QStringLiteral(" and ") +
           igual(QStringLiteral("gva12de.N_Comp"), QStringLiteral("<="), hasta) +
           QStringLiteral(" and gva12de.estado_de is not null");
}

QString SentenciasComprobantes::numerosSiguientes(int talonario, const QString& desde) const
{
    // The left join keeps vouchers without a gva12de row, with electronico 0 and a null state. The
    // book is filled in before `desde` is appended, so a "%1" in that text stays as it is.
    return QStringLiteral("select gva12.n_comp, gva12de.estado_de, case when gva12de.n_comp is null then 0 else 1 end "
                          "as electronico from gva12 left join gva12de on (gva12.t_comp = gva12de.t_comp and "
                          "gva12.n_comp = gva12de.n_comp) where gva12.talonario = %1 and ")
               .arg(talonario) +
           igual(QStringLiteral("gva12.n_comp"), QStringLiteral(">"), desde) + QStringLiteral(" order by gva12.n_comp");
}

QString SentenciasComprobantes::lineasIva() const
{
    // The placeholders take the type, then the number. The range 1 to 20 is the one that
    // pendientes sums, so these lines add up to its impto_liq.
    return QStringLiteral(
        "select cod_alicuo, importe from gva42 where t_comp = ? and n_comp = ? and cod_alicuo between "
        "1 and 20 order by cod_alicuo");
}

QString SentenciasComprobantes::impLiqRni(const QString& tComp, const QString& nComp, int alicuota) const
{
    // A row is tested once, so passing 90 as `alicuota` does not double it. Without matching lines
    // the sum is null, not 0.
    return QStringLiteral("select sum(importe) imp_rni from gva42 Where T_Comp = %1 and       n_comp = %2 and      "
                          "(cod_alicuo = 90 or cod_alicuo = %3) ")
        .arg(Dialecto::texto(tComp), Dialecto::texto(nComp), QString::number(alicuota));
}

}  // namespace store
