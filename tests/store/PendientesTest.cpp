// The pending-voucher list, the state writes around a request and the lot numbers.
#include "store/BaseStore.h"

#include "infra/Excepciones.h"

#include <QDateTime>

using infra::Dialecto;
using infra::Motor;
using storetest::BaseStore;

namespace {

// The fixture runs its tests on both engines named at the end of the file. Its helpers read two
// different places: campo looks in the list the data module has loaded, while gva12de and gva12
// query the tables, so a test can see what was really stored after a write.
class Pendientes : public storetest::EnCadaMotor<BaseStore> {
protected:
    QVariant campo(const QString& tComp, const QString& nComp, const char* nombre)
    {
        // fila gives a negative index when the voucher is not listed. The check is an EXPECT
        // because a fatal ASSERT cannot be used in a function that returns a value; the null
        // QVariant returned next keeps a missing row from being read by index.
        const int i = fila(dm_->ADOQPendientes(), tComp, nComp);
        EXPECT_GE(i, 0) << nComp.toStdString();
        return i < 0 ? QVariant() : dm_->ADOQPendientes().valor(i, QString::fromLatin1(nombre));
    }
    QVariant gva12de(const QString& nComp, const char* columna)
    {
        // Both placeholders are filled by one arg call, so a percent sign inside the voucher
        // number is not taken for another placeholder. The type is fixed to FAC, so credit and
        // debit notes can't be read through this helper.
        return uno(QStringLiteral("SELECT %1 FROM gva12de WHERE T_COMP = 'FAC' AND N_COMP = %2")
                       .arg(QLatin1String(columna), Dialecto::texto(nComp)));
    }
    QVariant gva12(const QString& nComp, const char* columna)
    {
        return uno(QStringLiteral("SELECT %1 FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = %2")
                       .arg(QLatin1String(columna), Dialecto::texto(nComp)));
    }
};

TEST_P(Pendientes, ListsPendingAndRejectedVouchersWithTheirFields)
{
    abrir();
    dm_->AbrirPendientes();
    const store::ModeloPendientes& p = dm_->ADOQPendientes();
    // The count depends on the rows BaseStore loads; adding a pending or rejected voucher there
    // changes it here and in the two tests that follow.
    EXPECT_EQ(p.filas(), 16);
    // A NULL state and a state the authority invented stay out of the list.
    EXPECT_EQ(fila(p, "FAC", "A000200000002"), -1);
    EXPECT_EQ(fila(p, "FAC", "A000200000003"), -1);
    EXPECT_EQ(fila(p, "FAC", "A000100000001"), -1);

    // An invoice never sent, without due dates: its issue date is the payment due date.
    EXPECT_EQ(campo("FAC", "A000100000004", "tipo_cbte").toInt(), 1);
    EXPECT_EQ(campo("FAC", "A000100000004", "punto_vta").toString(), "0001");
    EXPECT_EQ(campo("FAC", "A000100000004", "cbt_desde").toString(), "00000004");
    EXPECT_EQ(campo("FAC", "A000100000004", "cbt_hasta").toString(), "00000004");
    EXPECT_EQ(campo("FAC", "A000100000004", "imp_total").toString(), "79412");
    EXPECT_EQ(campo("FAC", "A000100000004", "Importe").toString(), "79412");
    EXPECT_EQ(campo("FAC", "A000100000004", "razon_soci").toString(), "Agropecuaria O'Higgins S.A.");
    EXPECT_EQ(campo("FAC", "A000100000004", "nro_doc").toString(), "30-71122334-3");
    EXPECT_EQ(campo("FAC", "A000100000004", "tipo_doc").toInt(), 80);
    EXPECT_EQ(campo("FAC", "A000100000004", "mon_cte").toString(), "Local");
    EXPECT_EQ(campo("FAC", "A000100000004", "imp_op_ex").toInt(), 0);
    EXPECT_EQ(campo("FAC", "A000100000004", "calc_estado").toString(), "Pendiente");
    EXPECT_EQ(campo("FAC", "A000100000004", "calc_consulta").toString(), "Consultar");
    EXPECT_EQ(campo("FAC", "A000100000004", "fecha_venc_pago").toDateTime(),
              campo("FAC", "A000100000004", "Fecha_Emis").toDateTime());
    EXPECT_TRUE(campo("FAC", "A000100000004", "Fecha_Emis").toDateTime().isValid());
    EXPECT_EQ(campo("FAC", "A000100000006", "imp_total").toString(), "54728.3");
    // With a due date on record the list shows that date, here 30 days after issue, instead of
    // falling back to the issue date as the previous invoice does.
    EXPECT_EQ(campo("FAC", "A000100000006", "fecha_venc_pago").toDateTime(),
              campo("FAC", "A000100000006", "Fecha_Emis").toDateTime().addDays(30));
    EXPECT_EQ(campo("FAC", "A000100000006", "estado_de").toString(), "P");

    // A credit note shows negative amounts and is sent with positive ones.
    EXPECT_EQ(campo("N/C", "A000100000002", "tipo_cbte").toInt(), 3);
    EXPECT_EQ(campo("N/C", "A000100000002", "Importe").toString(), "-9438");
    EXPECT_EQ(campo("N/C", "A000100000002", "imp_total").toString(), "9438");
    // Quantities carry the sign of the displayed amount, so a credit note lowers the units as well
    // as the money.
    EXPECT_LT(campo("N/C", "A000100000002", "unidades").toDouble(), 0);
    EXPECT_EQ(campo("N/C", "A000100000002", "calc_estado").toString(), "Rechazado");
    EXPECT_EQ(campo("N/D", "B000100000001", "tipo_cbte").toInt(), 7);
    EXPECT_EQ(campo("FAC", "B000100000002", "tipo_cbte").toInt(), 6);

    // The occasional customer's data comes from gva38; without that row it is empty.
    EXPECT_EQ(campo("FAC", "B000100000002", "razon_soci").toString(), "Sánchez, Ana María");
    EXPECT_EQ(campo("FAC", "B000100000002", "nro_doc").toString(), "28123456");
    EXPECT_EQ(campo("FAC", "B000100000004", "razon_soci").toString(), "");
    EXPECT_EQ(campo("FAC", "B000100000004", "nro_doc").toString(), "");
    // So does the VAT condition.
    EXPECT_EQ(campo("FAC", "A000100000004", "cond_iva").toString(), "RI");
    EXPECT_EQ(campo("FAC", "B000100000002", "cond_iva").toString(), "CF");
    EXPECT_EQ(campo("FAC", "B000100000004", "cond_iva").toString(), "");
}

TEST_P(Pendientes, StatesAndCodesAtTheEdges)
{
    agregarComprobante("FAC", "C000100000001", 1, "");   // neither letter A nor B
    agregarComprobante("FAC", "A000100000101", 1, " ");  // a blank state
    agregarComprobante("FAC", "A000100000102", 1, "p");  // SQL Server compares ignoring case
    agregarComprobante("FAC", "A000100000103", 1, "r");
    agregarComprobante("FAC", "A000100000104", 1, "A ");  // authorized, with a trailing blank
    // The rows go in and out before abrir, so the list is loaded from the altered tables. Removing
    // the VAT lines of this one voucher leaves nothing to sum for it.
    ejecutar("DELETE FROM gva42 WHERE N_COMP = 'A000100000101'");
    abrir();
    dm_->AbrirPendientes();
    // The 16 loaded vouchers plus the five added make 21, less the authorized one: its "A " is
    // still recognized as a state that is not pending, which leaves 20.
    EXPECT_EQ(dm_->ADOQPendientes().filas(), 20);
    EXPECT_EQ(campo("FAC", "C000100000001", "tipo_cbte").toInt(), 0);
    // toInt gives 0 for a null as well, so the check above can't tell a missing type from a stored
    // zero. This one does.
    EXPECT_TRUE(campo("FAC", "C000100000001", "tipo_cbte").isNull());
    EXPECT_EQ(campo("FAC", "A000100000101", "calc_estado").toString(), "Pendiente");
    // Without VAT lines coded 1 to 20 the voucher has no VAT total.
    EXPECT_TRUE(campo("FAC", "A000100000101", "impto_liq").isNull());
    EXPECT_EQ(campo("FAC", "A000100000102", "impto_liq").toString(), "21");
    // Only an upper-case "R" reads as rejected.
    EXPECT_EQ(campo("FAC", "A000100000103", "calc_estado").toString(), "Pendiente");
}

TEST_P(Pendientes, SortsAndFiltersOnTheClient)
{
    abrir();
    dm_->AbrirPendientes();
    store::ModeloPendientes& p = dm_->ADOQPendientes();
    // The columns are named here as n_comp and below as N_Comp: the list finds a column whatever
    // the case of its name.
    p.ordenar({"punto_vta", "n_comp"});
    QStringList orden;
    for (int i = 0; i < p.filas(); ++i)
        orden << p.valor(i, "punto_vta").toString() + p.valor(i, "N_Comp").toString();
    QStringList esperado = orden;
    // Comparing the joined texts matches sorting by the two columns in turn only while punto_vta
    // has a fixed width, as in "0001".
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(orden, esperado);

    p.FiltrarComprobante("fac", "a000100000004");
    ASSERT_EQ(p.filas(), 1);
    EXPECT_EQ(p.valor(0, "N_Comp").toString(), "A000100000004");
    // A new filter replaces the previous one. Were they combined, the invoice selected above would
    // leave no row in this range. Three rows, 2 to 4, also show that both ends are included.
    p.FiltrarRango("FAC", "B000100000002", "B000100000004");
    EXPECT_EQ(p.filas(), 3);
    // Reversed limits give an empty list; they are not swapped.
    p.FiltrarRango("FAC", "B000100000004", "B000100000002");
    EXPECT_EQ(p.filas(), 0);
    p.QuitarFiltro();
    EXPECT_EQ(p.filas(), 16);
}

// The lot number is worked out from its two arguments without a database, so this is a plain test
// that runs once and not per engine.
TEST(NumeroLote, KeepsTheStoredLotOrTakesTheClock)
{
    const QDateTime mediodia(QDate(2024, 1, 15), QTime(12, 0));
    struct Caso {
        // The stored lot may arrive as a double, an integer or a text, and all three must give the
        // same number. Null and zero both mean that no lot is stored, and then the clock decides.
        QVariant loteDe;
        QDateTime ahora;
        qint64 esperado;
    };
    // The clock gives days since 30 December 1899 times 1,000,000, with the fraction cut off. Noon
    // on 15 January 2024 is day 45306.5, hence 45306500000. Adding 86 ms is 0.995 of a unit and
    // changes nothing, where rounding would add one; 87 ms is 1.007 units and adds one. These
    // values exceed 32 bits, so the result must stay a qint64.
    const Caso casos[] = {
        {QVariant(46371433819.0), mediodia, 46371433819},
        {QVariant(qint64(46371433819)), mediodia, 46371433819},
        {QVariant(QStringLiteral("46371433819")), mediodia, 46371433819},
        {QVariant(), mediodia, 45306500000},
        {QVariant(0.0), mediodia, 45306500000},
        // One unit is 86.4 ms: two lots within it share their number.
        {QVariant(), mediodia.addMSecs(86), 45306500000},
        {QVariant(), mediodia.addMSecs(87), 45306500001},
        {QVariant(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(store::TdmFacturaElectronicaAR::NumeroLote(c.loteDe, c.ahora), c.esperado)
            << c.loteDe.toString().toStdString() << " " << c.ahora.toString(Qt::ISODateWithMs).toStdString();
}

TEST_P(Pendientes, MarksSentAndWritesTheAnswer)
{
    abrir();
    // A voucher has a row in each of two tables with its own key: idDe finds the gva12de row, with
    // the state, lot and reason, and id the gva12 row, with the C.A.E. and its expiry. Swapping
    // them would update other rows.
    const int idDe = idGva12de("FAC", "A000100000004");
    const int id = uno("SELECT ID_GVA12 FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000004'").toInt();
    EXPECT_TRUE(dm_->ProcesarComprobante(idDe, 46371433819));
    EXPECT_EQ(gva12de("A000100000004", "ESTADO_DE").toString(), "P");
    EXPECT_EQ(gva12de("A000100000004", "LOTE_DE").toLongLong(), 46371433819);

    const QString motivo = QStringLiteral("10016: El comprobante 'A' no corresponde");
    // The answer brings its own lot, one higher than the lot taken above, so the check below shows
    // that it overwrites the earlier one. The quotes inside the reason must come back unchanged.
    EXPECT_TRUE(dm_->GrabarResultadosProcesados(id, idDe, 46371433820, QDateTime(QDate(2024, 2, 9), QTime(13, 5)), "R",
                                                "10", motivo, ""));
    EXPECT_EQ(gva12de("A000100000004", "ESTADO_DE").toString(), "R");
    EXPECT_EQ(gva12de("A000100000004", "MO_RECHAZO").toString(), motivo);
    EXPECT_EQ(gva12de("A000100000004", "MO_NO_CRED").toString(), "10");
    EXPECT_EQ(gva12de("A000100000004", "LOTE_DE").toLongLong(), 46371433820);
    // The answer came with 13:05 but only the day is kept. The raw column goes through leerValor
    // because the engines need not hand back a date in the same form.
    EXPECT_EQ(dialecto().leerValor(gva12("A000100000004", "CAICAE_VTO"), infra::TipoCampo::FechaHora).toDateTime(),
              QDateTime(QDate(2024, 2, 9), QTime(0, 0)));

    // The C.A.E. starts with a text of its own, so finding it empty afterwards proves that
    // BuscarResultados wrote it.
    QString leidoMotivo, cae = "sin leer", estado;
    EXPECT_TRUE(dm_->BuscarResultados("FAC", "A000100000004", leidoMotivo, cae, estado));
    EXPECT_EQ(leidoMotivo, motivo);
    EXPECT_EQ(cae, "");
    EXPECT_EQ(estado, "R");

    // A reason longer than mo_rechazo keeps what fits instead of stopping the run.
    const QString largo = QString(995, u'x') + QStringLiteral("ñandú") + QString(500, u'y');
    EXPECT_TRUE(dm_->GrabarResultadosProcesados(id, idDe, 46371433820, QDateTime(QDate(2024, 2, 19), QTime()), "A", "",
                                                largo, "74182736450118"));
    // The reason has 995 + 5 + 500 = 1500 characters, and the cut at 1000 falls right after
    // "ñandú". Its two accented letters take two bytes each in UTF-8, so a limit counted in bytes
    // would cut earlier and fail here.
    EXPECT_EQ(gva12de("A000100000004", "MO_RECHAZO").toString(), largo.left(1000));
    EXPECT_EQ(gva12("A000100000004", "CAICAE").toString(), "74182736450118");

    QString m = "m", c = "c", e = "e";
    // When the voucher doesn't exist the result is false and the three output texts keep what the
    // caller had in them.
    EXPECT_FALSE(dm_->BuscarResultados("FAC", "Z000100000004", m, c, e));
    EXPECT_EQ(m + c + e, "mce");
    // The command line may name the type in lower case, as SQL Server matches it.
    EXPECT_TRUE(dm_->BuscarResultados("fac", "A000100000004", m, c, e));
    EXPECT_EQ(e, "A");
}

// Whether a run may take a voucher, and whether an answer may be written over it, is decided
// by the state stored at that moment: another run may have taken or authorized it.
TEST_P(Pendientes, OnlyAPendingVoucherIsTakenAndAnAuthorizedOneKeepsItsCae)
{
    abrir();
    const int idDe = idGva12de("FAC", "A000100000004");
    const int id = uno("SELECT ID_GVA12 FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000004'").toInt();
    // Taking works from a list of accepted states, not from "anything but A": an unknown "Z" is
    // refused too. Case is ignored both ways, so "r" can be taken and "a" can't.
    const struct {
        const char* estado;
        bool tomado;
    } tomas[] = {{"", true}, {"P", true}, {"R", true}, {"r", true}, {"A", false}, {"a", false}, {"Z", false}};
    for (const auto& t : tomas) {
        // Each round puts back the state and lot 5, so a lot of 777 can only come from the call
        // being tested.
        ejecutar(QStringLiteral("UPDATE gva12de SET ESTADO_DE = %1, LOTE_DE = 5 WHERE ID_GVA12DE = %2")
                     .arg(Dialecto::texto(QString::fromLatin1(t.estado)), QString::number(idDe)));
        EXPECT_EQ(dm_->ProcesarComprobante(idDe, 777), t.tomado) << t.estado;
        // A refused voucher keeps its state exactly as it was, lower case included. Trimming drops
        // any padding the column may add.
        EXPECT_EQ(gva12de("A000100000004", "ESTADO_DE").toString().trimmed(),
                  t.tomado ? QStringLiteral("P") : QString::fromLatin1(t.estado))
            << t.estado;
        EXPECT_EQ(gva12de("A000100000004", "LOTE_DE").toLongLong(), t.tomado ? 777 : 5) << t.estado;
    }

    ejecutar(QStringLiteral("UPDATE gva12de SET ESTADO_DE = 'A', MO_RECHAZO = '', LOTE_DE = 5 WHERE ID_GVA12DE = %1")
                 .arg(idDe));
    ejecutar(QStringLiteral("UPDATE gva12 SET CAICAE = '74000000000099' WHERE ID_GVA12 = %1").arg(id));
    // Even a second approval with another C.A.E. is refused, not just rejections and connection
    // errors: the number already granted, ending in 99, must not give way to the one ending in
    // 100.
    const struct {
        const char* resultado;
        const char* motivo;
        const char* cae;
    } respuestas[] = {{"R", "10016: rechazado", ""}, {"R", "Sin conexión", ""}, {"A", "", "74000000000100"}};
    for (const auto& r : respuestas) {
        EXPECT_FALSE(dm_->GrabarResultadosProcesados(id, idDe, 9, QDateTime(QDate(1800, 1, 1), QTime()),
                                                     QString::fromLatin1(r.resultado), "",
                                                     QString::fromLatin1(r.motivo), QString::fromLatin1(r.cae)))
            << r.motivo;
        EXPECT_EQ(gva12de("A000100000004", "ESTADO_DE").toString(), "A");
        EXPECT_EQ(gva12de("A000100000004", "MO_RECHAZO").toString(), "");
        EXPECT_EQ(gva12de("A000100000004", "LOTE_DE").toLongLong(), 5);
        EXPECT_EQ(gva12("A000100000004", "CAICAE").toString(), "74000000000099");
    }
    // Refusing the write must also end its transaction, or the next one on this connection would
    // start inside it.
    EXPECT_FALSE(dm_->ADOConn().enTransaccion());
    EXPECT_TRUE(log().contains(QStringLiteral("FORZADO | TdmFacturaElectronicaAR.GrabarResultadosProcesados: "
                                              "ID_GVA12DE = %1 ya está autorizado; se conserva su C.A.E.")
                                   .arg(idDe)));
}

TEST_P(Pendientes, WritesBothRowsOrNeither)
{
    // The trigger makes any update of gva12 fail while gva12de stays writable. Each engine needs
    // its own syntax to raise the error.
    ejecutar(sqlServer()
                 ? "CREATE TRIGGER falla ON gva12 INSTEAD OF UPDATE AS RAISERROR('CAE rechazado', 16, 1)"
                 : "CREATE TRIGGER falla BEFORE UPDATE ON gva12 BEGIN SELECT RAISE(ABORT, 'CAE rechazado'); END");
    abrir();
    const int idDe = idGva12de("FAC", "A000100000006");
    EXPECT_THROW(dm_->GrabarResultadosProcesados(6, idDe, 1, QDateTime::currentDateTime(), "A", "", "", "1"),
                 infra::Exception);
    EXPECT_FALSE(dm_->ADOConn().enTransaccion());
    // Whichever row is written first, the gva12de row must show its earlier state and lot: a
    // voucher marked "A" without its C.A.E. would no longer be taken by ProcesarComprobante.
    EXPECT_EQ(gva12de("A000100000006", "ESTADO_DE").toString(), "P");
    EXPECT_NE(gva12de("A000100000006", "LOTE_DE").toLongLong(), 1);
    const QStringList lineas = log();
    // A failed call leaves its opening line and one error line carrying the engine's message, with
    // nothing logged after them.
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_EQ(lineas[0], "INICIO | TdmFacturaElectronicaAR.GrabarResultadosProcesados");
    EXPECT_TRUE(lineas[1].startsWith("#EXCEP | TdmFacturaElectronicaAR.GrabarResultadosProcesados:"))
        << lineas[1].toStdString();
    EXPECT_TRUE(lineas[1].contains("CAE rechazado")) << lineas[1].toStdString();

    ejecutar("DROP TRIGGER falla");
    // The same call now succeeds, which shows that the trigger alone caused the failure and that
    // the connection is still usable after it.
    EXPECT_TRUE(dm_->GrabarResultadosProcesados(6, idDe, 1, QDateTime::currentDateTime(), "A", "", "", "1"));
    EXPECT_EQ(gva12de("A000100000006", "ESTADO_DE").toString(), "A");
}

TEST_P(Pendientes, ReadingTheAnswerLogsOnlyItsErrors)
{
    abrir();
    QString m, c, e;
    EXPECT_TRUE(dm_->BuscarResultados("FAC", "A000100000005", m, c, e));
    // Unlike GrabarResultadosProcesados, a successful read writes no INICIO line.
    EXPECT_TRUE(log().isEmpty());
    // Closing the connection is a simple way to make the read fail on both engines. The error
    // reaches the caller as well as the log.
    dm_->ADOConn().cerrar();
    EXPECT_THROW(dm_->BuscarResultados("FAC", "A000100000005", m, c, e), infra::EDatabaseError);
    EXPECT_EQ(log(), QStringList{"#EXCEP | TdmFacturaElectronicaAR.BuscarResultados:La conexión con la base de datos "
                                 "no está abierta."});
}

TEST_P(Pendientes, SumsTheNonRegisteredSurcharge)
{
    agregarComprobante("FAC", "A000100000201", 1, "");
    // The three lines have amounts whose sums all differ, so each total below tells which codes
    // were added.
    for (const auto& [codigo, importe] : {std::pair{90, "10.5"}, {0, "5"}, {5, "7.25"}})
        ejecutar(QStringLiteral("INSERT INTO gva42 (T_COMP, N_COMP, COD_ALICUO, IMPORTE) VALUES ('FAC', "
                                "'A000100000201', %1, %2)")
                     .arg(codigo)
                     .arg(QLatin1String(importe)));
    abrir();
    // Rate 90 always counts; a customer without a code of its own adds code 0.
    EXPECT_EQ(dm_->ObtenerIMP_LIQ_RNI("FAC", "A000100000201", 0).texto(), "15.5");
    // With a code of its own the customer adds that line to rate 90, 10.5 + 7.25, and the 5 under
    // code 0 is left out. Code 3 has no line, so 10.5 remains.
    EXPECT_EQ(dm_->ObtenerIMP_LIQ_RNI("FAC", "A000100000201", 5).texto(), "17.75");
    EXPECT_EQ(dm_->ObtenerIMP_LIQ_RNI("FAC", "A000100000201", 3).texto(), "10.5");
    // A voucher without lines gives "0", not an empty text.
    EXPECT_EQ(dm_->ObtenerIMP_LIQ_RNI("FAC", "A000100000999", 0).texto(), "0");
    EXPECT_EQ(log().first(), "INICIO | TdmFacturaElectronicaAR.ObtenerIMP_LIQ_RNI");
    // Four calls leave two log lines each.
    EXPECT_EQ(log().size(), 8);
}

INSTANTIATE_TEST_SUITE_P(Motores, Pendientes, ::testing::Values(Motor::SQLite, Motor::SqlServer),
                         storetest::NombreMotor);

}  // namespace
