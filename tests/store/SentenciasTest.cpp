// The store's SQL Server statements, character for character.
#include "store/SentenciasComprobantes.h"

#include <gtest/gtest.h>

using store::FiltroProcesadas;
using store::SentenciasComprobantes;

// g++ 12 takes fields left to their defaults in a designated initializer for missing ones.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Compares the statements built by SentenciasComprobantes with their full expected text, without
// running them. The dialect object supplies the parts that depend on the engine, and the statement
// builder is created on top of it. The SQL Server tests share the two constants here, while the
// last test builds its own pair for SQLite and checks only the pieces that differ. Since spaces
// and line breaks are compared too, any change to a statement has to be made here as well.
const infra::DialectoSqlServer kSqlServer;
// Must stay below the dialect: objects of one source file are initialized from top to bottom, and
// this one is constructed from it.
const SentenciasComprobantes kSql(kSqlServer);

TEST(SentenciasSqlServer, PendingQuery)
{
    // The FAC branch of tipo_cbte must come first, or an invoice of type D would get the debit
    // note code: FAC with letter B gives 06, another D voucher with B gives 07. The number is cut
    // by position, so A000100000004 gives 0001 and 00000004. The due dates and VAT lines are
    // grouped before they are joined; joined directly, a voucher with three due dates would come
    // out three times. Both are left joins, so a voucher without them stays in the list, with its
    // issue date as the due date.
    const QString esperado = QStringLiteral(
        "select gva12.Id_Gva12, gva12de.ID_Gva12DE, gva12.talonario, Gva12.T_Comp, Gva12.N_Comp, Gva12.Fecha_Emis,\r\n"
        "Gva12.Caicae, Gva12.caicae_vto, gva12de.Lote_de, gva12de.mo_rechazo, gva12de.estado_de, gva12.cod_client,\r\n"
        "case when gva15.tipo_comp = 'D' then gva12.importe else gva12.importe * -1 end as Importe,\r\n"
        "case when gva12.cod_client = '000000' then gva38.razon_soci else gva14.razon_soci end as razon_soci,\r\n"
        "case when gva12.cod_client = '000000' then gva38.tipo_doc else gva14.tipo_doc end as tipo_doc,\r\n"
        "case when gva12.cod_client = '000000' then gva38.n_cuit else gva14.cuit end as nro_doc,\r\n"
        "case when gva12.t_comp = 'FAC' then (case substring(gva12.n_comp,1,1) when 'A' then 01 when 'B' then 06 "
        "end)\r\n"
        "     when gva15.tipo_comp = 'D' then (case substring(gva12.n_comp,1,1) when 'A' then 02 when 'B' then 07 "
        "end)\r\n"
        "     when gva15.tipo_comp = 'C' then (case substring(gva12.n_comp,1,1) when 'A' then 03 when 'B' then 08 "
        "end)\r\n"
        "end as tipo_cbte,\r\n"
        "substring(gva12.n_comp,2,4) as punto_vta,\r\n"
        "substring(gva12.n_comp,6,8) as cbt_desde,\r\n"
        "substring(gva12.n_comp,6,8) as cbt_hasta,\r\n"
        "Gva12.importe as imp_total, gva12.importe_ex as imp_tot_conc, gva12.importe_gr as imp_neto, iva.imp_iva as "
        "impto_liq,\r\n"
        "case when gva12.cod_client = '000000' then gva38.ali_nocate else gva14.ali_no_cat end as alicuota_cliente,\r\n"
        "0 as imp_op_ex,\r\n"
        "gva12.fecha_emis as fecha_cbte, gva12.serv_desde as fecha_serv_desde, gva12.serv_hasta as "
        "fecha_serv_hasta,\r\n"
        "isnull (minfechavto.fecha_vto,gva12.fecha_emis) as fecha_venc_pago,\r\n"
        "case when gva15.tipo_comp = 'D' then gva12.unidades else gva12.unidades * -1 end as unidades,\r\n"
        "gva12.cotiz,\r\n"
        "case when gva12.mon_cte = 1 then 'Local' else 'Extranjera' end as mon_cte,\r\n"
        "case when gva12.cod_client = '000000' then gva38.e_mail else gva14.e_mail end as e_mail,\r\n"
        "case when gva12.cod_client = '000000' then gva38.COND_IVA else gva14.COND_IVA end as cond_iva\r\n"
        "from gva12\r\n"
        "join gva43 on (gva12.talonario = gva43.talonario)\r\n"
        "join gva12DE on (gva12.T_Comp = gva12DE.T_Comp and gva12.N_Comp = Gva12DE.N_Comp)\r\n"
        "left join gva14 on (gva12.cod_client=gva14.cod_client)\r\n"
        "left join gva38 on (gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = Gva38.N_Comp)\r\n"
        "join gva15 on (gva15.ident_comp = gva12.t_comp)\r\n"
        "left join (select t_comp,N_comp, min(fecha_vto) fecha_vto from gva46 group by t_comp,N_comp) minfechavto on "
        "(gva12.t_comp = minfechavto.t_comp and gva12.n_comp = minfechavto.n_comp)\r\n"
        "left join (select T_Comp,N_comp,sum(importe) imp_iva from gva42 Where cod_alicuo between 1 and 20 group by "
        "T_Comp,N_comp) Iva on (gva12.t_comp = Iva.t_comp and gva12.n_comp = Iva.n_comp)\r\n"
        "where gva12de.estado_de in ('P','R','')");
    // The argument is the name of the VAT condition column, which is placed in the statement
    // behind both gva38 and gva14.
    EXPECT_EQ(kSql.pendientes("COND_IVA"), esperado);
}

// The filler is read by position: 1 and 2 are the mail counter, 3 to 8 the last print and 9 to 14
// the last mail. So 01240110240111 means one mail, 240110 and 240111. Vouchers other than type D
// have their amount and units turned negative. The text ends in a blank, so that a filter can be
// added straight after it.
const QString kProcesadas = QStringLiteral(
    "select gva12.Id_Gva12, gva12de.ID_Gva12DE, substring(gva12.n_comp,2,4) as punto_vta, gva12.talonario, "
    "gva12.T_Comp, gva12.N_Comp, gva12.Fecha_Emis, gva12.Caicae, gva12.caicae_vto, gva12de.Lote_de, gva12de.estado_de, "
    "gva12.cod_client, case when gva15.tipo_comp = 'D' then gva12.importe else gva12.importe * -1 end as Importe, "
    "case when gva15.tipo_comp = 'D' then gva12.unidades else gva12.unidades * -1 end as unidades, gva12.cotiz, "
    "case when gva12.mon_cte = 1 then 'Local' else 'Extranjera' end as mon_cte, "
    "case when gva12.cod_client = '000000' then gva38.razon_soci else gva14.razon_soci end as razon_soci, "
    "gva12.cod_vended, gva12.cant_imp, Cast ( substring(gva12de.filler,1,2)as int) as Cant_Mail, "
    "Cast (substring(gva12de.filler,3,6) as datetime) as ult_imp, "
    "Cast ( substring(gva12de.filler,9,6)as datetime) as ult_Mail, "
    "case when gva12.cod_client = '000000' then gva38.e_mail else gva14.e_mail end as mail from gva12 "
    "join gva12de on (gva12.t_comp = gva12de.T_comp and gva12.n_comp = gva12de.n_comp) "
    "left join gva14 on (gva12.cod_client=gva14.cod_client) "
    "left join gva38 on (gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = Gva38.N_Comp) "
    "join gva15 on (gva15.ident_comp = gva12.t_comp) "
    "join gva43 on (gva12.talonario = gva43.talonario) WHERE gva12de.estado_de = 'A' ");

TEST(SentenciasSqlServer, AuthorizedQueryAndFilters)
{
    // Without conditions no AND may be added, since the statement would then end in the middle of
    // its WHERE.
    EXPECT_EQ(kSql.procesadas(QString()), kProcesadas);
    EXPECT_EQ(kSql.procesadas(QStringLiteral("GVA12.CANT_IMP = 0")), kProcesadas + "AND GVA12.CANT_IMP = 0");

    struct Caso {
        FiltroProcesadas filtro;
        QString esperado;
    };
    // A condition appears only for a field that was set, and an untouched filter gives an empty
    // text. The order of the conditions is fixed. The full case lists its values without names, so
    // it follows the order in which FiltroProcesadas declares its fields. Dates are written day
    // first: 5 January 2024 becomes 05/01/2024, which a session reading month first would take for
    // 1 May. A quote within a value is doubled, as in 0''1.
    const Caso casos[] = {
        {{}, ""},
        {{.cliente = "000000"}, "GVA14.COD_CLIENT = '000000'"},
        {{.vendedor = "0'1"}, "GVA12.COD_VENDED = '0''1'"},
        {{.talonario = 7}, "GVA12.TALONARIO = 7"},
        {{.soloSinCorreo = true}, "Cast ( substring(gva12de.filler,1,2)as int) = 0"},
        {{"000001", "02", 3, "FAC", "A000100000001", "A000199999999", QDate(2024, 1, 5), QDate(2024, 12, 31), true,
          true},
         "GVA14.COD_CLIENT = '000001' AND GVA12.COD_VENDED = '02' AND GVA12.TALONARIO = 3 AND GVA12.T_COMP = 'FAC' AND "
         "GVA12.N_COMP >= 'A000100000001' AND GVA12.N_COMP <= 'A000199999999' AND GVA12.FECHA_EMIS >= '05/01/2024' AND "
         "GVA12.FECHA_EMIS <= '31/12/2024' AND GVA12.CANT_IMP = 0 AND Cast ( substring(gva12de.filler,1,2)as int) = 0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(kSql.filtroProcesadas(c.filtro), c.esperado);
}

TEST(SentenciasSqlServer, StateUpdatesAndReads)
{
    // The condition on the state is part of the update, so an authorized voucher is not set back
    // to P even if it changed after it was read; the update then touches no row. The batch number
    // 45123456789 does not fit in 32 bits.
    EXPECT_EQ(
        kSql.procesarComprobante(14, 45123456789),
        "UPDATE GVA12DE SET ESTADO_DE = 'P', LOTE_DE = 45123456789 WHERE ID_GVA12DE = 14 AND gva12de.estado_de in "
        "('P','R','')");
    // The reason comes from outside and may contain anything. Its quotes are doubled, and its %1
    // must survive: if the values were filled in one after another with QString::arg, a later
    // value would land inside the message. The run of blanks belongs to the statement. An
    // authorized voucher is again left untouched.
    EXPECT_EQ(kSql.resultadoGva12de("R", "El CUIT 'X' %1 no existe", "10", 45123456789, 14),
              "UPDATE GVA12DE SET ESTADO_DE = 'R', MO_RECHAZO = 'El CUIT ''X'' %1 no existe',                     "
              "MO_NO_CRED = '10' , LOTE_DE = 45123456789 WHERE ID_GVA12DE = 14 AND gva12de.estado_de <> 'A'");
    // 9 February, written day first like the dates of the filter.
    EXPECT_EQ(kSql.resultadoGva12("74182736450118", QDate(2024, 2, 9), 12),
              "UPDATE GVA12 SET CAICAE = '74182736450118', CAICAE_VTO = '09/02/2024' WHERE ID_GVA12 = 12");
    EXPECT_EQ(kSql.buscarResultados("FAC", "A000100000004"),
              "select gva12.caicae,gva12de.estado_de,mo_rechazo From gva12      join gva12de on (gva12.t_comp = "
              "gva12de.t_comp and gva12.n_comp = gva12de.n_comp) where gva12de.T_Comp = 'FAC' and gva12de.n_comp = "
              "'A000100000004'");
    // Both ends belong to the range. Comparing the numbers as text gives their numeric order
    // because they have a fixed width with leading zeros. Rows whose state is null are left out.
    EXPECT_EQ(
        kSql.estadosRango("FAC", "A000100000004", "A000100000006"),
        "select gva12de.estado_de, gva12de.mo_rechazo from gva12de where gva12de.T_Comp = 'FAC' and gva12de.N_Comp >= "
        "'A000100000004' "
        "and gva12de.N_Comp <= 'A000100000006' and gva12de.estado_de is not null");
    // Adds up the amounts of code 90 and of the code passed in, here 5. The sum is null when the
    // voucher has neither.
    EXPECT_EQ(
        kSql.impLiqRni("N/C", "A'000100000004", 5),
        "select sum(importe) imp_rni from gva42 Where T_Comp = 'N/C' and       n_comp = 'A''000100000004' and      "
        "(cod_alicuo = 90 or cod_alicuo = 5) ");
    EXPECT_EQ(kSql.imagenComprobante(14), "select img_typ, asc_anexo5 from gva12de where id_gva12de = 14");
    // The values are bound in the order type, number. The codes 1 to 20 are the same range that
    // the pending query sums as imp_iva, so the lines and that total must be changed together.
    EXPECT_EQ(kSql.lineasIva(), "select cod_alicuo, importe from gva42 where t_comp = ? and n_comp = ? and cod_alicuo "
                                "between 1 and 20 order by cod_alicuo");
    // The installation's column of the customers' VAT condition, in both of their tables.
    EXPECT_TRUE(kSql.pendientes("CONDICION_2")
                    .contains("case when gva12.cod_client = '000000' then gva38.CONDICION_2 else gva14.CONDICION_2 end "
                              "as cond_iva\r\n"));
}

TEST(SentenciasSqlServer, BooksCompanyAndLookups)
{
    // Characters 10 and 11 of the filler switch printing and mailing on. Only S counts as yes; a
    // blank, or a filler too short to reach them, gives 0.
    EXPECT_EQ(kSql.talonarios(), "select Sucursal, Talonario, Descrip, Destino,COMPROB, TIPO,\r\n"
                                 "cast (case substring(filler,10,1) when 'S' then 1 else 0 end as bit) as Imprime,\r\n"
                                 "cast (case substring(filler,11,1) when 'S' then 1 else 0 end as bit) as  Mail,\r\n"
                                 "di_img_typ\r\n"
                                 "from gva43\r\n"
                                 "where doc_electr = 1 and\r\n"
                                 "Comprob in ('FAC','CRE','DEB')");
    // The two flags have opposite defaults: presta_serv is on only for a 1 in position 3, while
    // auten_smtp is off only for a 0 in position 5. An empty filler therefore means no services,
    // but a mail server that asks for a login.
    EXPECT_EQ(kSql.empresa(), "select cuit, serv_smtp, usu_mail, ori_mail, cuer_mail, clave_mail, asun_mail,\r\n"
                              "cast (case substring(filler,3,1) when '1' then 1 else 0 end as bit) presta_serv,\r\n"
                              "cast (case substring(filler,5,1) when '0' then 0 else 1 end as bit) auten_smtp\r\n"
                              "from gva16");
    EXPECT_EQ(kSql.lookupCliente(), "select cod_client, razon_soci from gva14");
    EXPECT_EQ(kSql.lookupVendedor(), "select cod_vended,nombre_ven from gva23");
    EXPECT_EQ(kSql.lookupTipoComp(), "select ident_comp,descripcio from gva15");
    // Unlike talonarios(), this has no condition on Comprob, so it can list electronic books of
    // other voucher types.
    EXPECT_EQ(kSql.lookupTalonario(), "select Talonario, Descrip, Sucursal from gva43 where doc_electr = 1");
}

// The SQLite texts differ only where the engines do.
TEST(SentenciasSQLite, DialectPieces)
{
    const infra::DialectoSQLite sqlite;
    const SentenciasComprobantes s(sqlite);
    // The same builder with the other dialect; the rest of the statement is shared, so only the
    // pieces that differ are checked.
    const QString pendientes = s.pendientes("COND_IVA");
    // Here the earliest due date comes from a subquery for each voucher instead of a grouped join,
    // which is why no "group by" may remain in the text.
    EXPECT_TRUE(pendientes.contains("ifnull((select min(fecha_vto) from gva46 where gva46.t_comp = gva12.t_comp "
                                    "and gva46.n_comp = gva12.n_comp),gva12.fecha_emis) as fecha_venc_pago"));
    EXPECT_FALSE(pendientes.contains("group by"));
    // SQLite compares text exactly. rtrim and nocase make "p " match P, as SQL Server does by
    // padding blanks and with a collation that ignores case.
    EXPECT_TRUE(pendientes.endsWith("where rtrim(gva12de.estado_de) collate nocase in ('P','R','')"));
    // fecha_yymmdd is not built into SQLite, so a connection has to register it before this
    // statement can run.
    EXPECT_TRUE(s.procesadas(QString()).contains("fecha_yymmdd(substring(gva12de.filler,9,6)) as ult_Mail"));
    EXPECT_EQ(s.imagenComprobante(3), "select img_typ, asc_anexo5 from gva12de where id_gva12de = 3");
    // The guards on the state must be as tolerant as the pending query. Otherwise a voucher listed
    // with state "r" could not be updated, and one stored as "a" would not be protected.
    EXPECT_TRUE(s.procesarComprobante(3, 7).endsWith("rtrim(gva12de.estado_de) collate nocase in ('P','R','')"));
    EXPECT_TRUE(s.resultadoGva12de("A", "", "", 7, 3).endsWith("rtrim(gva12de.estado_de) collate nocase <> 'A'"));
    // An empty C.A.E. is written as an empty text, not as null. Dates are written year first with
    // the time, so comparing them as text also gives their order in time.
    EXPECT_EQ(s.resultadoGva12("", QDate(1800, 1, 1), 3),
              "UPDATE GVA12 SET CAICAE = '', CAICAE_VTO = '1800-01-01 00:00:00' WHERE ID_GVA12 = 3");
    // Only the text condition gets nocase; the date, with its fixed format, needs none.
    EXPECT_EQ(s.filtroProcesadas({.tipo = "fac", .fechaDesde = QDate(2024, 1, 5)}),
              "GVA12.T_COMP = 'fac' collate nocase AND GVA12.FECHA_EMIS >= '2024-01-05 00:00:00'");
}

}  // namespace
