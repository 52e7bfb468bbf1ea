// The authorized-voucher list, its filters and the selection.
#include "store/BaseStore.h"

#include "infra/Excepciones.h"

#include <QDateTime>

using infra::Motor;
using store::FiltroProcesadas;
using storetest::BaseStore;

// g++ 12 takes fields left to their defaults in a designated initializer for missing ones.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Runs the list of authorized vouchers against a real store on each engine and checks the rows,
// the filters, the log and the selection. Each test gets an open store from SetUp, unless the base
// class skipped the engine. listar runs the query and leaves its rows in the store's table, and
// campo then reads single cells of that table. So campo and the selection calls need a listar
// before them, and a change made with ejecutar shows only after the next one.
class Procesadas : public storetest::EnCadaMotor<BaseStore> {
protected:
    void SetUp() override
    {
        EnCadaMotor::SetUp();
        // A skip inside the base SetUp only returns from that function, so without this test the
        // store would be opened on an engine that is not there.
        if (!IsSkipped())
            abrir();
    }
    QStringList listar(const FiltroProcesadas& filtro)
    {
        // The rows are not returned by the call: it fills dxMDProcesados, which the loop below
        // reads.
        EXPECT_TRUE(dm_->ObtenerProcesadas(filtro));
        QStringList r;
        for (int i = 0; i < dm_->dxMDProcesados().filas(); ++i)
            r << dm_->dxMDProcesados().valor(i, "T_comp").toString() + u' ' +
                     dm_->dxMDProcesados().valor(i, "N_Comp").toString();
        // Sorting makes the expected lists independent of the order in which an engine returns its
        // rows.
        r.sort();
        return r;
    }
    // Reads the table as the last listar left it and runs no query of its own.
    QVariant campo(const QString& tComp, const QString& nComp, const char* nombre)
    {
        const int i = fila(dm_->dxMDProcesados(), tComp, nComp);
        // A fatal ASSERT needs a void function, so a missing row is reported here and an empty
        // QVariant returned. An isNull check on such a row would pass by itself, and this line is
        // what makes the test fail.
        EXPECT_GE(i, 0) << nComp.toStdString();
        return i < 0 ? QVariant() : dm_->dxMDProcesados().valor(i, QString::fromLatin1(nombre));
    }
};

TEST_P(Procesadas, ListsEveryAuthorizedVoucherWithoutFilters)
{
    EXPECT_EQ(listar({}),
              (QStringList{"FAC A000100000001", "FAC A000100000002", "FAC A000100000003", "FAC A000200000001",
                           "FAC B000100000001", "FAC B000200000001", "N/C A000100000001", "N/D A000100000001"}));
    EXPECT_EQ(campo("FAC", "A000100000001", "seleccion").toBool(), false);
    EXPECT_EQ(campo("FAC", "A000100000001", "cae").toString(), "74182736450118");
    EXPECT_EQ(campo("FAC", "A000100000001", "id_gva12").toInt(), 1);
    // Characters 2 to 5 of the voucher number: A 0001 00000001 gives 0001.
    EXPECT_EQ(campo("FAC", "A000100000001", "punto_vta").toString(), "0001");
    EXPECT_EQ(campo("FAC", "A000100000001", "cant_imp").toInt(), 1);
    EXPECT_EQ(campo("FAC", "A000100000001", "cant_mail").toInt(), 1);
    EXPECT_EQ(campo("FAC", "A000100000001", "e_mail").toString(), "compras@delplata.example.com");
    EXPECT_EQ(campo("FAC", "A000100000001", "talonario").toInt(), 1);
    EXPECT_TRUE(campo("FAC", "A000100000001", "nombre_ven").isNull());
    // The other dates are expected relative to the issue date read from the same row, so the test
    // does not depend on the day the data was made for.
    const QDate emitido = campo("FAC", "A000100000001", "Fecha_emis").toDateTime().date();
    EXPECT_EQ(campo("FAC", "A000100000001", "ult_imp").toDateTime(), QDateTime(emitido.addDays(1), QTime(0, 0)));
    EXPECT_EQ(campo("FAC", "A000100000001", "ult_mail").toDateTime(), QDateTime(emitido.addDays(1), QTime(0, 0)));
    EXPECT_EQ(campo("FAC", "A000100000001", "caicae_vto").toDateTime(), QDateTime(emitido.addDays(10), QTime(0, 0)));
    // The occasional customer's name and address come from gva38.
    EXPECT_EQ(campo("FAC", "A000100000003", "razon_soci").toString(), "Transportes del Sur S.R.L.");
    EXPECT_EQ(campo("FAC", "A000100000003", "mon_cte").toString(), "Extranjera");
    EXPECT_EQ(campo("FAC", "A000100000003", "cotiz").toString(), "875.5");

    // A credit note shows negative; blank print slots and blank fillers show no date.
    EXPECT_EQ(campo("N/C", "A000100000001", "Importe").toString(), "-10285");
    EXPECT_TRUE(campo("N/C", "A000100000001", "ult_imp").isNull());
    EXPECT_TRUE(campo("N/C", "A000100000001", "ult_mail").toDateTime().isValid());
    EXPECT_TRUE(campo("FAC", "A000100000002", "ult_mail").isNull());
    EXPECT_TRUE(campo("FAC", "A000200000001", "ult_imp").isNull());
    EXPECT_EQ(campo("FAC", "A000200000001", "cant_mail").toInt(), 0);
}

TEST_P(Procesadas, AppliesEachFilter)
{
    // The dialect turns the stored value into a date, so the same filter case serves both engines.
    const QDate emision = dialecto()
                              .leerValor(uno("SELECT FECHA_EMIS FROM gva12 WHERE N_COMP = 'A000100000002' AND "
                                             "T_COMP = 'FAC'"),
                                         infra::TipoCampo::FechaHora)
                              .toDate();
    struct Caso {
        FiltroProcesadas filtro;
        QStringList esperado;
    };
    // The customer code is compared whole, so "O'Hig" matches no row, but its quote must still
    // leave a valid statement. In the range case "fac" finds FAC, and the limits compare as text:
    // A000100000001 lies below A000100000002 and A000200000001 above A000199999999, which leaves
    // numbers 2 and 3 of book prefix A0001.
    const Caso casos[] = {
        // The condition is on gva14, which has no occasional customer.
        {{.cliente = "000000"}, {}},
        {{.cliente = "000002"}, {"FAC A000100000002", "N/D A000100000001"}},
        {{.cliente = "O'Hig"}, {}},
        {{.vendedor = "01"}, {"FAC A000100000001", "FAC A000100000003", "N/C A000100000001"}},
        {{.talonario = 5}, {"N/C A000100000001"}},
        {{.tipo = "fac", .desde = "A000100000002", .hasta = "A000199999999"},
         {"FAC A000100000002", "FAC A000100000003"}},
        {{.fechaDesde = emision, .fechaHasta = emision}, {"FAC A000100000002"}},
        // Blank or "00" mail counters.
        {{.soloSinCorreo = true}, {"FAC A000100000002", "FAC A000200000001", "N/D A000100000001"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(listar(c.filtro), c.esperado) << dm_->ArmarFiltroProcesadas(c.filtro).toStdString();

    // The first two characters are the mail counter, the next six the print date and the last six
    // the mail date. With the counter at 00 the voucher counts as not mailed, although its mail
    // date is filled in.
    ejecutar("UPDATE gva12de SET FILLER = '00261123261123' WHERE N_COMP = 'A000100000001' AND T_COMP = 'FAC'");
    EXPECT_EQ(listar({.soloSinCorreo = true}),
              (QStringList{"FAC A000100000001", "FAC A000100000002", "FAC A000200000001", "N/D A000100000001"}));
    // Only this voucher is changed; the other two expected below already have a print counter of
    // zero.
    ejecutar("UPDATE gva12 SET CANT_IMP = 0 WHERE N_COMP = 'B000100000001' AND T_COMP = 'FAC'");
    EXPECT_EQ(listar({.soloSinImprimir = true}),
              (QStringList{"FAC A000200000001", "FAC B000100000001", "N/C A000100000001"}));
}

TEST_P(Procesadas, LogsTheStatementInsideItsFrame)
{
    listar({.cliente = "O'Hig"});
    const QStringList lineas = log();
    // Fatal, because the lines below index the list.
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_EQ(lineas[0], "INICIO | TdmFacturaElectronicaAR.ObtenerProcesadas");
    EXPECT_TRUE(lineas[1].startsWith("T_AUDI | SQL: select gva12.Id_Gva12")) << lineas[1].toStdString();
    EXPECT_TRUE(lineas[1].contains("AND GVA14.COD_CLIENT = 'O''Hig'")) << lineas[1].toStdString();
    EXPECT_EQ(lineas[2], "SALIDA | TdmFacturaElectronicaAR.ObtenerProcesadas");

    // A failing query leaves the table empty and passes its error on.
    listar({});
    // The statement joins gva15, so the next query must fail on either engine.
    ejecutar("DROP TABLE gva15");
    EXPECT_THROW(dm_->ObtenerProcesadas({}), infra::Exception);
    EXPECT_EQ(dm_->dxMDProcesados().filas(), 0);
    EXPECT_TRUE(log().last().startsWith("#EXCEP | TdmFacturaElectronicaAR.ObtenerProcesadas:"));
}

TEST_P(Procesadas, SelectsAllOrNone)
{
    listar({});
    EXPECT_FALSE(dm_->HaySeleccionados());
    dm_->SeleccionarTodos(true);
    EXPECT_TRUE(dm_->HaySeleccionados());
    for (int i = 0; i < dm_->dxMDProcesados().filas(); ++i)
        EXPECT_TRUE(dm_->dxMDProcesados().Seleccionado(i));
    dm_->SeleccionarTodos(false);
    EXPECT_FALSE(dm_->HaySeleccionados());
    store::ModeloProcesados& m = dm_->dxMDProcesados();
    // Row 3 exists because the unfiltered list has eight rows. This is the way a check box in a
    // view sets the mark, and one marked row is enough for HaySeleccionados.
    EXPECT_TRUE(m.setData(m.index(3, m.indice("seleccion")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(dm_->HaySeleccionados());
    // Only the selection can be changed.
    EXPECT_FALSE(m.setData(m.index(3, m.indice("cae")), "1", Qt::EditRole));
}

INSTANTIATE_TEST_SUITE_P(Motores, Procesadas, ::testing::Values(Motor::SQLite, Motor::SqlServer),
                         storetest::NombreMotor);

}  // namespace
