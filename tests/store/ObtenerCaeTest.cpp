// The CAE workflow against the scripted test library: states through a run, answers,
// failures, messages, the log, and the two status queries.
#include "store/BaseStore.h"

#include "authorization/ElectronicSalesAr.h"
#include "authorization/NvProof.h"
#include "authorization/XmlRtti.h"
#include "infra/Excepciones.h"
#include "store/BloqueoEstaciones.h"
#include "store/CorridaCae.h"
#include "store/EmisionParalela.h"
#include "store/EventosAfip.h"
#include "support/CertificadoPrueba.h"
#include "support/GuionPrueba.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <numeric>
#include <optional>

using authorization::TNvElectronicSalesAr;
using authorization::TNvLotProof;
using authorization::prueba::TGuionPrueba;
using infra::Dialecto;
using infra::Motor;
using storetest::BaseStore;
using Respuesta = TGuionPrueba::TRespuestaLote;

// g++ 12 takes fields left to their defaults in a designated initializer for missing ones.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// What the database holds of a voucher after a run. The defaults, empty texts and lot 0, are also
// what guardado() gives for a voucher it does not find, so a mistyped number shows up as an empty
// state.
struct Guardado {
    // The fields are filled by position from the query in guardado(); a change in the order of
    // either must be made in both.
    QString estado, motivo, observacion, cae;
    qint64 lote = 0;
    QDate vencimiento;
};

// Joins the demo company database of the base fixture with a scripted authorization library. A
// test queues the library's answers in guion_, calls iniciar(), runs, and then compares what
// guardado() reads from the database with the requests that the script recorded.
class Cae : public BaseStore {
protected:
    void SetUp() override
    {
        // The base comes first: it prepares the folder in which the script is placed.
        BaseStore::SetUp();
        guion_ = std::make_unique<TGuionPrueba>(entorno_.raiz() + QStringLiteral("/guion"));
        vaciarGuion();
    }
    // Every run logs in once before it takes a voucher: that answer stays in the script.
    void vaciarGuion()
    {
        // Emptying the script drops the recorded calls along with the pending answers, so counts
        // and request indexes start again from 0. The login answer has to be queued again at once,
        // or the next run would find none.
        guion_->Vaciar();
        guion_->GetAuthentication(true, QStringLiteral("2024-02-10T08:00:00"), QStringLiteral("2024-02-10T20:00:00"));
    }
    // A CAE run over the pending list in view, as the store's ObtenerCAE makes it, with each
    // voucher handed to the emission recorded instead of printed and mailed.
    bool correr(int& rechazados, bool emitir = true)
    {
        // Left empty when nothing is to be emitted; the run then gets a null pointer. The argument
        // is a factory: the outer lambda returns the function that takes a voucher, which here
        // stores a copy and reports a default result.
        std::optional<store::EmisionParalela> emision;
        if (emitir)
            emision.emplace([this] {
                return [this](const store::Comprobante& c) {
                    emisiones_.push_back(c);
                    return store::ResultadoEmision{};
                };
            });
        store::CorridaCae corrida(*dm_, dm_->OnProgreso);
        // The run takes the vouchers in view, so a filter set on the pending list before the call
        // limits what is sent.
        corrida.Correr(dm_->Pendientes(), emision ? &*emision : nullptr);
        rechazados = corrida.Rechazados();
        resultados_ = corrida.Resultados();
        // CorridaCae is used directly here, without the reload that ObtenerCAE makes at its end.
        // Reloading also drops the filter, so a test that runs twice has to set it again.
        dm_->AbrirPendientes();
        // The constant result gives the helper the form of ObtenerCAE, so both can be called in
        // the same way by the tests.
        return true;
    }
    std::vector<store::Comprobante> emisiones_;
    std::vector<store::Comprobante> resultados_;  // of the last run made by correr()

    // The pending voucher `tComp` `nComp`, as a run takes it.
    store::Comprobante pendiente(const QString& tComp, const QString& nComp)
    {
        // The voucher must be in the pending list as last read: fila() gives -1 for one that is
        // not, and that is no row to build a record from. After changing the database, call
        // AbrirPendientes() first.
        return store::ComprobantePendiente(dm_->ADOQPendientes(), fila(dm_->ADOQPendientes(), tComp, nComp));
    }

    // Starts the library from the given folder, by default the scripted one, and then reads the
    // pending list. Answers used at the start must be queued before this call, and changes to the
    // database made before it are seen by the list.
    void iniciar(const QString& sistema = TGuionPrueba::DirectorioBiblioteca())
    {
        dm_->Inicializar(sistema, entorno_.raiz() + QStringLiteral("/trabajo"), QStringLiteral("Empresa de prueba"));
        dm_->AbrirPendientes();
    }

    Guardado guardado(const QString& tComp, const QString& nComp)
    {
        // The query goes through otra_, a connection apart from the one under test, so it shows
        // what was really committed.
        QSqlQuery q = otra_.consultar(
            QStringLiteral("SELECT d.ESTADO_DE, d.MO_RECHAZO, d.MO_NO_CRED, g.CAICAE, d.LOTE_DE, g.CAICAE_VTO "
                           "FROM gva12 g JOIN gva12de d ON g.T_COMP = d.T_COMP AND g.N_COMP = d.N_COMP "
                           "WHERE g.T_COMP = %1 AND g.N_COMP = %2")
                .arg(Dialecto::texto(tComp), Dialecto::texto(nComp)));
        if (!q.next())
            return {};
        // The expiry comes back in the form of each engine, and the dialect turns it into a date;
        // this is what lets the same helper serve the SQL Server tests.
        return {q.value(0).toString(),   q.value(1).toString(),
                q.value(2).toString(),   q.value(3).toString(),
                q.value(4).toLongLong(), dialecto().leerValor(q.value(5), infra::TipoCampo::FechaHora).toDate()};
    }

    // The pending vouchers as the run sends them: by point of sale, letter and type (a series),
    // then number.
    QStringList pendientesOrdenados()
    {
        // The number is cut by position: A000100000006 is letter A, point of sale 0001 and number
        // 00000006. The tests compare positions in this list with the order of the requests, so
        // the ORDER BY has to follow the order of the run.
        return columna("SELECT g.T_COMP || ' ' || g.N_COMP FROM gva12 g JOIN gva12de d ON g.T_COMP = d.T_COMP AND "
                       "g.N_COMP = d.N_COMP WHERE d.ESTADO_DE IN ('P', 'R', '') ORDER BY substr(g.N_COMP, 2, 4), "
                       "substr(g.N_COMP, 1, 1), g.T_COMP, g.N_COMP");
    }

    // For an index past the last request the text is empty, so a test that expects something in it
    // fails on its check instead of reading out of range.
    QString xmlEnviado(int i) { return guion_->Llamadas(QStringLiteral("FEAutRequest")).value(i)["xml"]; }
    // The vouchers the i-th request carried.
    int itemsEnviados(int i) { return int(xmlEnviado(i).count(QStringLiteral("<CBT_DESDE>"))); }

    std::unique_ptr<TGuionPrueba> guion_;
};

// SQL Server would need its own concatenation in the helpers; these tests run on SQLite.
using CaeSqlite = Cae;

TEST_F(CaeSqlite, EveryPendingStateGoesThroughSentToTheAnswer)
{
    // One answer is queued for nine requests: the last answer of the script keeps serving the
    // calls that follow. Its single CAE and expiry also apply to all the vouchers in a request,
    // which is why the fifteen end with the same CAE.
    guion_->FEAutRequest({.cae = "74000000000001", .fechaVto = "20240220"});
    iniciar();
    const QStringList pendientes = pendientesOrdenados();
    ASSERT_EQ(pendientes.size(), 16);
    // Both lots are read before the run, which overwrites them. One of these vouchers keeps its
    // lot and the other does not, and that is checked at the end.
    const qint64 loteEnviado = guardado("FAC", "A000100000006").lote;  // "P": sent, never answered
    const qint64 loteRechazado = guardado("N/C", "A000100000002").lote;
    ASSERT_NE(loteEnviado, 0);
    // The occasional customer's voucher without data of its own has no VAT condition.
    const QString sinCondicion = "FAC B000100000004";
    // Its position tells from which progress call on the rejected count must be 1: the voucher is
    // turned down in its turn, not before the run begins.
    const int local = pendientes.indexOf(sinCondicion);
    ASSERT_GE(local, 0);

    std::vector<std::tuple<int, int, int>> avance;
    dm_->OnProgreso = [&](int total, int actual, int rechazados) { avance.emplace_back(total, actual, rechazados); };
    // Without a stored lot the number comes from the clock. Taking it just before and just after
    // the run gives the limits between which a new lot must lie.
    const qint64 antes = store::TdmFacturaElectronicaAR::NumeroLote(QVariant(), QDateTime::currentDateTime());
    int rechazados = -1;
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    const qint64 despues = store::TdmFacturaElectronicaAR::NumeroLote(QVariant(), QDateTime::currentDateTime());
    EXPECT_EQ(rechazados, 1);
    ASSERT_EQ(avance.size(), 16u);
    // The total stays at 16 throughout, since the voucher that is not sent also counts as
    // processed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(avance[i], std::make_tuple(16, i + 1, i < local ? 0 : 1));

    // Sent in the order of point of sale and number, one request per series (type and point of
    // sale with numbers that follow one another): the demo's 15 make 9.
    QStringList enviados = pendientes;
    // Sixteen are pending and one is turned down locally, so fifteen are expected in the requests.
    enviados.removeOne(sinCondicion);
    ASSERT_EQ(guion_->Cantidad("FEAutRequest"), 9);
    QStringList numerosEnviados, numerosPendientes;
    const QRegularExpression desde(QStringLiteral("<CBT_DESDE>([0-9]+)</CBT_DESDE>"));
    for (int i = 0; i < 9; ++i)
        for (auto it = desde.globalMatch(xmlEnviado(i)); it.hasNext();)
            numerosEnviados << it.next().captured(1);
    // The request carries the number without leading zeros, so the last eight digits go through a
    // number: "00000006" is compared as "6".
    for (const QString& c : enviados)
        numerosPendientes << QString::number(c.right(8).toLongLong());
    EXPECT_EQ(numerosEnviados, numerosPendientes);
    for (const QString& c : enviados) {
        const Guardado g = guardado(c.section(u' ', 0, 0), c.section(u' ', 1));
        EXPECT_EQ(g.estado, "A") << c.toStdString();
        EXPECT_EQ(g.cae, "74000000000001");
        EXPECT_EQ(g.vencimiento, QDate(2024, 2, 20));
        EXPECT_EQ(g.motivo, "");
    }
    const Guardado g = guardado("FAC", "B000100000004");
    // Rejected without having been sent: the reason names the customer and says that the authority
    // did not receive the voucher.
    EXPECT_EQ(g.estado, "R");
    EXPECT_EQ(g.motivo, "El cliente ocasional 000000 (el comprobante FAC B000100000004 no tiene cargados los datos del "
                        "cliente ocasional) no tiene cargada su condición frente al IVA, que la A.F.I.P. exige en cada "
                        "comprobante (R.G. 5616). El comprobante no se envió a la A.F.I.P.");
    EXPECT_EQ(g.cae, "");
    // A request takes the lot of its first voucher when it was sent before, the clock's
    // otherwise; every voucher of it stores that lot.
    EXPECT_EQ(guardado("N/C", "A000100000002").lote, loteRechazado);
    // A000100000006 also had a lot, but it now travels behind A000100000004, which had none. The
    // whole request takes the new lot of its first voucher, and the old one is replaced.
    EXPECT_EQ(guardado("FAC", "A000100000006").lote, guardado("FAC", "A000100000004").lote);
    EXPECT_NE(guardado("FAC", "A000100000006").lote, loteEnviado);
    const qint64 nuevo = guardado("FAC", "A000100000004").lote;
    EXPECT_GE(nuevo, antes);
    EXPECT_LE(nuevo, despues);
    EXPECT_TRUE(emisiones_.empty());
    EXPECT_FALSE(dm_->EnProceso());
}

TEST_F(CaeSqlite, AnAnswerWithoutTheVoucherLeavesItSentWithItsLot)
{
    Respuesta r;
    // The answer has the lot and nothing about the voucher. That is neither an authorization nor a
    // rejection, so it counts as neither.
    r.sinComprobantes = true;
    guion_->FEAutRequest(r);
    iniciar();
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    int rechazados = -1;
    EXPECT_TRUE(correr(rechazados));
    EXPECT_EQ(rechazados, 0);
    const Guardado g = guardado("FAC", "A000100000004");
    EXPECT_EQ(g.estado, "P");
    EXPECT_NE(g.lote, 0);
    // The lot stored is the one that was sent. It has to be written before the call: if the answer
    // is lost, the database still tells under which lot the voucher went.
    EXPECT_TRUE(xmlEnviado(0).contains(QStringLiteral("<IDLOT>%1</IDLOT>").arg(g.lote)));
    EXPECT_TRUE(emisiones_.empty());

    // The next run sends it again in the same lot.
    vaciarGuion();
    guion_->FEAutRequest({.cae = "74000000000002", .fechaVto = "20240221"});
    dm_->AbrirPendientes();
    // The reload has taken the filter off, so it is set again to send just this voucher.
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    EXPECT_TRUE(xmlEnviado(0).contains(QStringLiteral("<IDLOT>%1</IDLOT>").arg(g.lote)));
    EXPECT_EQ(guardado("FAC", "A000100000004").estado, "A");
}

TEST_F(CaeSqlite, RejectionsTakeTheLotReasonWhenTheVoucherHasNone)
{
    // One request: the first voucher with a reason of its own, the second without.
    Respuesta r;
    // A value without separators is the answer for all the vouchers of the request; with "|" the
    // parts go to them by position, as in the reasons below.
    r.resultado = "R";
    // The quotes reach the database exactly as written, the doubled ones included, which shows
    // that the text is quoted when it is stored. The part after "|" is empty, so the second
    // voucher falls back on the reason of the lot.
    r.motivo = "10015: El CUIT 'O''Higgins' no es válido|";
    r.motivoNoCredito = "10|";
    r.motivoLote = "10016: El número no se corresponde con el próximo a autorizar";
    guion_->FEAutRequest(r);
    iniciar();
    // Two consecutive numbers of one series travel in a single request, which this test needs so
    // that a lot reason and a voucher reason meet in the same answer.
    dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000004", "A000100000005");
    std::vector<int> avance;
    // The rejected count is watched as it grows, 1 and then 2, so both vouchers are known to be
    // reported one at a time.
    dm_->OnProgreso = [&](int, int, int rechazados) { avance.push_back(rechazados); };
    int rechazados = 0;
    EXPECT_TRUE(correr(rechazados));
    EXPECT_EQ(rechazados, 2);
    EXPECT_EQ(avance, (std::vector<int>{1, 2}));
    const Guardado propio = guardado("FAC", "A000100000004");
    EXPECT_EQ(propio.estado, "R");
    EXPECT_EQ(propio.motivo, "10015: El CUIT 'O''Higgins' no es válido");
    EXPECT_EQ(propio.observacion, "10");
    const Guardado delLote = guardado("FAC", "A000100000005");
    EXPECT_EQ(delLote.estado, "R");
    EXPECT_EQ(delLote.motivo, "10016: El número no se corresponde con el próximo a autorizar");
    // Without an expiry in the answer the current date is stored.
    EXPECT_EQ(delLote.vencimiento, QDate::currentDate());
    EXPECT_TRUE(emisiones_.empty());
}

TEST_F(CaeSqlite, TheVoucherOwnAnswerDecidesTheEmissionAndOnlyWhenAsked)
{
    // One request answered "R" as a lot: authorized, rejected, authorized.
    Respuesta r{.resultado = "A|R|A",
                .cae = "74000000000003||74000000000004",
                .fechaVto = "20240222||20240222",
                .motivo = "|10015: CUIT inválido|"};
    // The lot as a whole says "R" although two of its vouchers are authorized. The result of each
    // voucher decides, so the CAEs are stored all the same.
    r.resultadoLote = "R";
    guion_->FEAutRequest(r);
    iniciar();
    // The books are loaded before the run because their flags decide which authorized vouchers are
    // emitted.
    dm_->CargarTalonario(false);
    dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000004", "A000100000006");
    int rechazados = 0;
    EXPECT_TRUE(correr(rechazados));
    EXPECT_EQ(rechazados, 1);
    EXPECT_EQ(guardado("FAC", "A000100000004").estado, "A");
    EXPECT_EQ(guardado("FAC", "A000100000004").cae, "74000000000003");
    EXPECT_EQ(guardado("FAC", "A000100000005").estado, "R");
    // The rejected A000100000005 is left out, and the other two arrive in the order of the
    // request.
    ASSERT_EQ(emisiones_.size(), 2u);
    const store::Comprobante& e = emisiones_[0];
    EXPECT_EQ(e.nComp, "A000100000004");
    EXPECT_EQ(e.tComp, "FAC");
    EXPECT_EQ(e.talonario, 1);
    EXPECT_EQ(e.idGva12, 4);
    // Both row ids are carried along because the voucher's data is spread over two tables, and the
    // emission uses the record to find the picture later.
    EXPECT_EQ(e.idGva12de, idGva12de("FAC", "A000100000004"));
    EXPECT_EQ(e.eMail, uno("SELECT c.E_MAIL FROM gva12 g JOIN gva14 c ON c.COD_CLIENT = g.COD_CLIENT WHERE "
                           "g.T_COMP = 'FAC' AND g.N_COMP = 'A000100000004'")
                           .toString());
    EXPECT_FALSE(e.eMail.isEmpty());
    const QString donde = " FROM gva12de WHERE N_COMP = 'A000100000004' AND T_COMP = 'FAC'";
    // Its picture and annex are read by the emission, from the voucher it names.
    const store::ImagenGuardada guardada = dm_->Emision().LeerImagen(e);
    EXPECT_EQ(guardada.imagen, uno("SELECT IMG_TYP" + donde).toString());
    EXPECT_FALSE(guardada.imagen.isEmpty());
    EXPECT_EQ(guardada.anexo, uno("SELECT ASC_ANEXO5" + donde).toString());
    // The answer goes to the emission in memory.
    EXPECT_EQ(e.estado, store::EstadoComprobante::Autorizado);
    EXPECT_EQ(e.cae, "74000000000003");
    EXPECT_EQ(e.vencimientoCae, QDate(2024, 2, 22));
    EXPECT_EQ(emisiones_[1].nComp, "A000100000006");

    // With the emission flag clear nothing is emitted, whatever the books say.
    emisiones_.clear();
    vaciarGuion();
    // With 4 and 6 authorized, numbers 5 and 7 of that series no longer follow one another and
    // need a request each. That makes ten requests, against nine when the whole series was
    // pending.
    guion_->FEAutRequest({.cae = "74000000000005", .fechaVto = "20240222"});
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    EXPECT_TRUE(emisiones_.empty());
    // The other 13 pending and the one rejected, but for the voucher without a VAT condition, in
    // one request per series.
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 10);
}

// An answer that says "A" is believed only with a 14-digit CAE and a real expiry, once per
// voucher; anything else is stored "R" with a reason that says so, and the run goes on.
TEST_F(CaeSqlite, AnAnswerIsCheckedBeforeItIsBelieved)
{
    // Builds a complete answer for point of sale 1, number 4, that is, FAC A000100000004. With
    // veces = 2 the same voucher appears twice, which the run must not accept even though both
    // copies agree.
    const auto item = [](const char* resultado, const char* cae, const char* vto, int veces = 1) {
        QString items;
        for (int i = 0; i < veces; ++i)
            items +=
                QStringLiteral("<NvProof TYPE=\"TNvProof\">\r\n <PUNTO_VTA>1</PUNTO_VTA>\r\n <CBT_DESDE>4</CBT_DESDE>"
                               "\r\n <RESULTADO>%1</RESULTADO>\r\n <CAE>%2</CAE>\r\n <FECHA_VTO>%3</FECHA_VTO>\r\n"
                               "</NvProof>\r\n")
                    .arg(QLatin1String(resultado), QLatin1String(cae), QLatin1String(vto));
        return QStringLiteral(
                   "<NvLotProof TYPE=\"TNvLotProof\">\r\n <RESULTADO>A</RESULTADO>\r\n <IDLOT>5</IDLOT>\r\n") +
               items + QStringLiteral("</NvLotProof>\r\n");
    };
    const struct {
        const char* nombre;
        QString xml;
        const char* estado;
        const char* motivo;  // what the stored reason contains
    } casos[] = {
        {"bien", item("A", "74000000000012", "20240301"), "A", ""},
        {"sin CAE", item("A", "", "20240301"), "R", "el C.A.E. \"\" no tiene 14 dígitos"},
        {"CAE no numérico", item("A", "7400000000001X", "20240301"), "R", "no tiene 14 dígitos"},
        {"CAE corto", item("A", "7400000000001", "20240301"), "R", "no tiene 14 dígitos"},
        {"sin vencimiento", item("A", "74000000000012", ""), "R", "el vencimiento del C.A.E. \"\" no es una fecha"},
        {"vencimiento ilegible", item("A", "74000000000012", "20241345"), "R", "\"20241345\" no es una fecha"},
        {"dos veces", item("A", "74000000000012", "20240301", 2), "R", "trae el comprobante 2 veces"},
        {"resultado extraño", item("X", "74000000000012", "20240301"), "R", "el resultado \"X\" no es A ni R"},
    };
    // The library is started once for all the cases; between them only the database, the script
    // and the list are put back.
    iniciar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Puts both vouchers back to sent without an answer and, in the next statement, clears
        // their CAE. Otherwise the voucher authorized in the first case would no longer be
        // pending, and its old CAE would hide what the later ones store.
        ejecutar("UPDATE gva12de SET ESTADO_DE = 'P', MO_RECHAZO = '' WHERE T_COMP = 'FAC' AND N_COMP IN "
                 "('A000100000004', 'A000100000005')");
        ejecutar("UPDATE gva12 SET CAICAE = '' WHERE T_COMP = 'FAC' AND N_COMP IN ('A000100000004', 'A000100000005')");
        vaciarGuion();
        // The voucher after it goes in the same request; the answer has nothing for it.
        guion_->FEAutRequestXml(c.xml);
        emisiones_.clear();
        dm_->AbrirPendientes();
        dm_->CargarTalonario(false);
        dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000004", "A000100000005");
        int rechazados = -1;
        EXPECT_TRUE(correr(rechazados));
        const Guardado g = guardado("FAC", "A000100000004");
        EXPECT_EQ(g.estado, c.estado);
        // The first case has an empty reason, and any text contains the empty one, so this check
        // says something just for the rejected cases.
        EXPECT_TRUE(g.motivo.contains(QString::fromUtf8(c.motivo))) << g.motivo.toStdString();
        if (g.estado == "A") {
            EXPECT_EQ(g.cae, "74000000000012");
            EXPECT_EQ(g.vencimiento, QDate(2024, 3, 1));
            EXPECT_EQ(rechazados, 0);
        } else {
            // The fixed opening lets a user tell an answer that could not be believed from a
            // rejection by the authority, though both are stored as "R".
            EXPECT_TRUE(g.motivo.startsWith("La respuesta de la A.F.I.P. no es confiable: ")) << g.motivo.toStdString();
            EXPECT_EQ(g.cae, "");
            // An answer that is not believed stores 1800-01-01 as the expiry, even when the answer
            // had a good date and failed for another reason, such as a short CAE.
            EXPECT_EQ(g.vencimiento, QDate(1800, 1, 1));
            EXPECT_EQ(rechazados, 1);
        }
        EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 1);
        // The second voucher went in the same request but got no answer. It stays "P" in all
        // cases: a doubtful answer for one voucher is not extended to its neighbour.
        EXPECT_EQ(guardado("FAC", "A000100000005").estado, "P");
        QStringList emitidos;
        for (const store::Comprobante& e : emisiones_)
            emitidos << e.nComp;
        // Nothing may be printed or mailed for a voucher whose CAE was not believed, so the
        // emission list must be empty in those cases.
        EXPECT_EQ(emitidos, g.estado == "A" ? QStringList({"A000100000004"}) : QStringList());
    }
}

// Another run, workstation or the invoicing process may authorize a voucher after this one
// listed it: it is skipped, never sent again, and keeps its CAE.
TEST_F(CaeSqlite, AVoucherAuthorizedElsewhereIsSkippedAndKeepsItsCae)
{
    guion_->FEAutRequest({.cae = "74000000000014", .fechaVto = "20240301"});
    iniciar();
    dm_->CargarTalonario(false);
    dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000004", "A000100000005");
    // Changed after the list was read, so the list in memory still shows the voucher as pending.
    // The run has to look at the stored state again just before sending it.
    ejecutar("UPDATE gva12de SET ESTADO_DE = 'A' WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000004'");
    ejecutar("UPDATE gva12 SET CAICAE = '74000000000099' WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000004'");
    int rechazados = -1;
    EXPECT_TRUE(correr(rechazados));
    ASSERT_EQ(guion_->Cantidad("FEAutRequest"), 1);
    // The one request holds number 5 alone, so leaving out number 4 did not stop the voucher after
    // it.
    EXPECT_TRUE(xmlEnviado(0).contains("<CBT_DESDE>5</CBT_DESDE>"));
    EXPECT_EQ(guardado("FAC", "A000100000004").estado, "A");
    // The CAE of the other process survives; the one in the scripted answer went to the second
    // voucher alone.
    EXPECT_EQ(guardado("FAC", "A000100000004").cae, "74000000000099");
    EXPECT_EQ(guardado("FAC", "A000100000005").cae, "74000000000014");
    // The skipped voucher is not emitted here either, since this run did not authorize it.
    ASSERT_EQ(emisiones_.size(), 1u);
    EXPECT_EQ(emisiones_[0].nComp, "A000100000005");
    EXPECT_TRUE(log().contains("FORZADO | TdmFacturaElectronicaAR.ObtenerCAE : FAC A000100000004 ya no está "
                               "pendiente; no se envía"));
}

// The pending list shows what the run stored, after a run that ended and after one that failed.
TEST_F(CaeSqlite, ThePendingListIsReloadedAfterEveryRun)
{
    // The second answer has a lot that is not a number, which makes the second run end with an
    // exception after its voucher has been marked as sent.
    guion_->FEAutRequest({.cae = "74000000000015", .fechaVto = "20240301"})
        .FEAutRequestXml("<NvLotProof TYPE=\"TNvLotProof\">\r\n <IDLOT>siete</IDLOT>\r\n</NvLotProof>\r\n");
    iniciar();
    // Counted with no filter set, to be compared with the whole list after the run.
    const int antes = dm_->ADOQPendientes().filas();
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    int rechazados = 0;
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    EXPECT_FALSE(dm_->ADOQPendientes().filtrado());
    // One voucher was authorized and left the list, and the filter is gone, so the rest are in
    // view again.
    EXPECT_EQ(dm_->ADOQPendientes().filas(), antes - 1);
    EXPECT_EQ(fila(dm_->ADOQPendientes(), "FAC", "A000100000004"), -1);

    // Rejected by another process meanwhile: shown after the next run, even a failed one.
    ejecutar("UPDATE gva12de SET ESTADO_DE = 'R', MO_RECHAZO = 'de otro proceso' WHERE T_COMP = 'FAC' AND "
             "N_COMP = 'A000100000001'");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000005");
    // The reload must happen on the way out of the exception too. Otherwise the grid would still
    // show the voucher in its old state, although it is now stored as sent.
    EXPECT_THROW(dm_->ObtenerCAE(false, rechazados), infra::Exception);
    const int i = fila(dm_->ADOQPendientes(), "FAC", "A000100000005");
    ASSERT_GE(i, 0);
    EXPECT_EQ(dm_->ADOQPendientes().valor(i, "estado_de").toString(), "P");
    // This voucher was not in the list before: the other process put it back to "R", which is a
    // pending state, so finding it proves that the list was read again.
    EXPECT_GE(fila(dm_->ADOQPendientes(), "FAC", "A000100000001"), 0);
}

TEST_F(CaeSqlite, AFailedCallIsStoredAndCountedAsRejected)
{
    // Here the library call itself fails, unlike an answer with a rejection. Its text becomes the
    // stored reason, and the run ends normally with the voucher counted as rejected.
    guion_->FEAutRequestFalla("El certificado venció el 01/01/2024");
    iniciar();
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    int rechazados = -1;
    EXPECT_TRUE(correr(rechazados));
    EXPECT_EQ(rechazados, 1);
    const Guardado g = guardado("FAC", "A000100000004");
    EXPECT_EQ(g.estado, "R");
    EXPECT_EQ(g.motivo, "El certificado venció el 01/01/2024");
    EXPECT_EQ(g.observacion, "");
    EXPECT_EQ(g.cae, "");
    // No expiry came back, and the stored date is 1800-01-01. A rejection that the authority did
    // answer stores the current date instead when it brings no expiry.
    EXPECT_EQ(g.vencimiento, QDate(1800, 1, 1));
    // The voucher keeps the lot it was sent with, although the call failed.
    EXPECT_TRUE(xmlEnviado(0).contains(QStringLiteral("<IDLOT>%1</IDLOT>").arg(g.lote)));
    EXPECT_TRUE(log().contains("T_AUDI | TdmFacturaElectronicaAR.ObtenerCAE : Termino de Enviar WSFE: Falló El "
                               "certificado venció el 01/01/2024"));
    EXPECT_TRUE(emisiones_.empty());
}

// A library that cannot start is said once, with its cause, before anything is sent.
TEST_F(CaeSqlite, WithoutAWorkingLibraryTheRunDoesNotStartAndSaysWhy)
{
    const struct {
        const char* nombre;
        bool cargada;
        const char* causa;
    } casos[] = {{"sin biblioteca", false, "No se pudo cargar la biblioteca de autorización: "},
                 {"CUIT inválido", true, "El CUIT 0 no es válido"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The library is shared by the whole process, so without this reset the second case would
        // go on with the state left by the first and not try to start again.
        TNvElectronicSalesAr::ReiniciarParaPruebas();
        vaciarGuion();
        // The cause reaches the second case through the script. In the first the folder has no
        // library, so the message comes from the failed load and the queued answer is not used.
        guion_->InicializarWSAAGateway(false, QString::fromUtf8(c.causa));
        iniciar(c.cargada ? TGuionPrueba::DirectorioBiblioteca() : entorno_.raiz() + QStringLiteral("/sin_biblioteca"));
        const QString causa =
            QStringLiteral("La biblioteca de autorización no pudo iniciarse: ") + QString::fromUtf8(c.causa);
        // The beginning alone is compared, because a failed load may add details of the system
        // after the fixed text.
        EXPECT_TRUE(dm_->ErrorBiblioteca().startsWith(QString::fromUtf8(c.causa)))
            << dm_->ErrorBiblioteca().toStdString();
        // The failure is already logged at the start, before anybody asks for a CAE.
        EXPECT_FALSE(log().filter("#EXCEP | TdmFacturaElectronicaAR.Inicializar: " + causa).isEmpty());
        const QStringList antes = pendientesOrdenados();
        int rechazados = -1;
        try {
            // The start does not raise the error; it is kept and raised here, when a run needs the
            // library.
            dm_->ObtenerCAE(false, rechazados);
            ADD_FAILURE() << "no error";
        } catch (const infra::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(causa)) << e.message().toStdString();
        }
        EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 0);
        // No voucher may be marked as sent or rejected for a fault of the installation, so the
        // pending ones are the same as before.
        EXPECT_EQ(pendientesOrdenados(), antes);
        EXPECT_EQ(guardado("FAC", "A000100000004").estado, "");
    }
}

TEST_F(CaeSqlite, AnUnreadableAnswerStopsTheRunAndKeepsWhatWasWritten)
{
    // The first request is answered normally and the second with a lot that cannot be read as a
    // number, so the run breaks with part of its work already stored.
    guion_->FEAutRequest({.cae = "74000000000006", .fechaVto = "20240223"})
        .FEAutRequestXml("<NvLotProof TYPE=\"TNvLotProof\">\r\n <IDLOT>siete</IDLOT>\r\n</NvLotProof>\r\n");
    iniciar();
    const QStringList enviados = pendientesOrdenados();
    // Entries have the form "FAC A000100000004"; the blank separates the type from the number.
    const auto de = [&](int i) { return guardado(enviados[i].section(u' ', 0, 0), enviados[i].section(u' ', 1)); };
    // The states and lots before the run are kept to show later that the vouchers behind the
    // failing request were not touched.
    std::vector<Guardado> antes;
    for (int i = 0; i < enviados.size(); ++i)
        antes.push_back(de(i));
    std::vector<int> avance;
    dm_->OnProgreso = [&](int, int actual, int) { avance.push_back(actual); };
    int rechazados = -1;
    QString mensaje;
    try {
        dm_->ObtenerCAE(false, rechazados);
        ADD_FAILURE() << "no error";
    } catch (const infra::Exception& e) {
        mensaje = e.message();
    }
    EXPECT_FALSE(mensaje.isEmpty());
    ASSERT_EQ(guion_->Cantidad("FEAutRequest"), 2);
    // The first request stored, the second left sent with its lot, nothing after it touched.
    const int primero = itemsEnviados(0), segundo = itemsEnviados(1);
    // There must be vouchers behind the second request, or the last loop would have nothing to
    // check.
    ASSERT_LT(primero + segundo, enviados.size());
    std::vector<int> esperado(static_cast<size_t>(primero));
    // Gives 1, 2, 3 and so on up to the size of the first request: progress is reported for
    // vouchers whose answer was stored, not for those merely sent.
    std::iota(esperado.begin(), esperado.end(), 1);
    EXPECT_EQ(avance, esperado);
    for (int i = 0; i < primero; ++i)
        EXPECT_EQ(de(i).estado, "A") << i;
    for (int i = primero; i < primero + segundo; ++i) {
        // These stay "P" with the lot that was sent, so the next run can ask for them again under
        // the same lot. The authority may have authorized them even though its answer could not be
        // read.
        EXPECT_EQ(de(i).estado, "P") << i;
        EXPECT_TRUE(xmlEnviado(1).contains(QStringLiteral("<IDLOT>%1</IDLOT>").arg(de(i).lote)));
    }
    for (int i = primero + segundo; i < enviados.size(); ++i) {
        EXPECT_EQ(de(i).estado, antes[size_t(i)].estado) << i;
        EXPECT_EQ(de(i).lote, antes[size_t(i)].lote) << i;
    }
    EXPECT_EQ(log().last(), "#EXCEP | TdmFacturaElectronicaAR.ObtenerCAE:" + mensaje + " dllerror ()");
    // The mark of a run in progress is cleared on the error path too; left set, it would refuse
    // all later runs.
    EXPECT_FALSE(dm_->EnProceso());
}

TEST_F(CaeSqlite, ReadsAnAnswerWithADeclarationAndEntities)
{
    guion_->FEAutRequestXml(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<NvLotProof TYPE=\"TNvLotProof\">\r\n <RESULTADO>R</RESULTADO>\r\n <MOTIVO>Lote</MOTIVO>\r\n"
        " <IDLOT>46371433999</IDLOT>\r\n<NvProof TYPE=\"TNvProof\">\r\n <PUNTO_VTA>1</PUNTO_VTA>\r\n"
        " <CBT_DESDE>4</CBT_DESDE>\r\n <RESULTADO>R</RESULTADO>\r\n"
        " <MOTIVO>Importe &lt; 0 &amp; neto &gt; total</MOTIVO>\r\n <FECHA_VTO>20240301</FECHA_VTO>\r\n"
        "</NvProof>\r\n</NvLotProof>\r\n");
    iniciar();
    QString mensaje;
    EXPECT_TRUE(dm_->ObtenerCAEComprobante("FAC", "A000100000004", mensaje));
    const Guardado g = guardado("FAC", "A000100000004");
    EXPECT_EQ(g.estado, "R");
    // The entities are turned back into characters before the reason is stored, so the user reads
    // < and & instead of their codes.
    EXPECT_EQ(g.motivo, "Importe < 0 & neto > total");
    // The answer's lot number is the one stored.
    EXPECT_EQ(g.lote, 46371433999);
    EXPECT_EQ(g.vencimiento, QDate(2024, 3, 1));
    EXPECT_TRUE(mensaje.startsWith(
        "Comprobante FAC A000100000004 no autorizado.\r\n(Importe < 0 & neto > total)\r\nUna vez solucionado el "
        "inconveniente ejecute el proceso: Administración de comprobantes electrónicos.\r\n"))
        << mensaje.toStdString();
}

TEST_F(CaeSqlite, OneVoucherFromTheCommandLine)
{
    guion_->FEAutRequest({.cae = "74000000000007", .fechaVto = "20240224"});
    iniciar();
    // An old text is left in the message to show that the call replaces it even when there is
    // nothing to send.
    QString mensaje = "de antes";
    // False means that no run took place. Whether the voucher is authorized is a separate
    // question, answered by UltimoResultado(): here it is, since an earlier run had done it.
    EXPECT_FALSE(dm_->ObtenerCAEComprobante("FAC", "A000100000001", mensaje));  // authorized already
    EXPECT_EQ(mensaje, "El comprobante FAC A000100000001 no está pendiente de autorización: ya estaba autorizado.");
    EXPECT_TRUE(dm_->UltimoResultado().TodosAutorizados());
    EXPECT_FALSE(dm_->ObtenerCAEComprobante("FAC", "Z000100000001", mensaje));
    EXPECT_EQ(mensaje, "El comprobante FAC Z000100000001 no está pendiente de autorización.");
    // A voucher that does not exist gives a total of 0, which tells it apart from one that was
    // authorized before.
    EXPECT_EQ(dm_->UltimoResultado().total(), 0);
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 0);

    // The type and number as the filter takes them, in any case.
    EXPECT_TRUE(dm_->ObtenerCAEComprobante("fac", "a000100000004", mensaje));
    // The run's summary follows the outcome.
    EXPECT_EQ(mensaje, "Comprobante fac a000100000004 autorizado.\r\nC.A.E. obtenido 74000000000007\r\n" +
                           dm_->UltimoResumen().Texto());
    EXPECT_TRUE(
        dm_->UltimoResumen().Texto().startsWith("Autorizados: 1. Rechazados por la A.F.I.P.: 0. No enviados: 0."))
        << dm_->UltimoResumen().Texto().toStdString();
    EXPECT_TRUE(dm_->UltimoResultado().TodosAutorizados());
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 1);
    // The books' own flags decide the emission: book 1 prints, on a printer this computer lacks.
    EXPECT_EQ(dm_->dxMDTalonarios().filas(), 9);
    // A failed print is counted and named in the summary but does not undo the authorization,
    // which is why the result above is still that all are authorized.
    ASSERT_EQ(dm_->UltimoResumen().fallasImpresion, 1);
    EXPECT_TRUE(dm_->UltimoResumen().Texto().contains("FAC A000100000004: no se imprimió en EPSON-LX350"))
        << dm_->UltimoResumen().Texto().toStdString();
    // One of the sixteen pending vouchers left the list, and the filter that the call sets for its
    // voucher is taken off again.
    EXPECT_EQ(dm_->ADOQPendientes().filas(), 15);
    EXPECT_FALSE(dm_->ADOQPendientes().filtrado());
    QStringList marco;
    for (const QString& l : log())
        if (l.contains("con parametros"))
            marco << l;
    const QStringList vuelta = {"INICIO | TdmFacturaElectronicaAR.ObtenerCAE con parametros",
                                "SALIDA | TdmFacturaElectronicaAR.ObtenerCAE con parametros"};
    // Three calls were made, two of which sent nothing; all three log both their start and their
    // end.
    EXPECT_EQ(marco, vuelta + vuelta + vuelta);

    // Sent without an answer: it stays pending, and the message says so.
    vaciarGuion();
    Respuesta sinComprobantes;
    sinComprobantes.sinComprobantes = true;
    guion_->FEAutRequest(sinComprobantes);
    // True although the voucher was not authorized, because a run was made. A caller that needs
    // the outcome must look at UltimoResultado().
    EXPECT_TRUE(dm_->ObtenerCAEComprobante("FAC", "A000100000005", mensaje));
    EXPECT_TRUE(mensaje.startsWith(
        "Comprobante FAC A000100000005 no autorizado.\r\n(la A.F.I.P. no respondió por este comprobante; queda "
        "pendiente)\r\nUna vez solucionado el inconveniente ejecute el proceso: Administración de comprobantes "
        "electrónicos.\r\nAutorizados: 0. Rechazados por la A.F.I.P.: 0. No enviados: 1.\r\n"))
        << mensaje.toStdString();
    EXPECT_FALSE(dm_->UltimoResultado().TodosAutorizados());
}

// What a range run tells is what the store holds afterwards.
TEST_F(CaeSqlite, ARangeFromTheCommandLineTellsWhatWasStored)
{
    Respuesta sinComprobantes;
    sinComprobantes.sinComprobantes = true;
    Respuesta rechazo;
    rechazo.resultado = "R";
    // Builds the expected sentence from the counts. The total is their sum, so for one of each it
    // reads "De los 3 comprobantes" with 1, 1 and 1.
    const auto armar = [](int a, int r, int p) {
        return QStringLiteral("De los %1 comprobantes desde el número B000100000002 al B000100000004 se autorizaron "
                              "%2, la A.F.I.P. rechazó %3 y quedaron sin enviar %4.\r\nLos motivos se consultan en "
                              "\"Motivo rechazo\" del proceso: \r\nAdministración de comprobantes electrónicos")
            .arg(a + r + p)
            .arg(a)
            .arg(r)
            .arg(p);
    };
    const struct {
        const char* nombre;
        // Queues the answer of the case once the script has been emptied, so that each case starts
        // with just the login.
        std::function<void(TGuionPrueba&)> guion;
        int autorizados, rechazados, sinEnviar;
        QString mensaje;
    } casos[] = {
        // Stored "R" as the suite expects, but they never reached the authority.
        {"ninguna llamada respondió", [](TGuionPrueba& g) { g.FEAutRequestSinRespuesta(); }, 0, 0, 3, armar(0, 0, 3)},
        {"rechazados", [&](TGuionPrueba& g) { g.FEAutRequest(rechazo); }, 0, 3, 0, armar(0, 3, 0)},
        {"sin respuesta por los comprobantes", [&](TGuionPrueba& g) { g.FEAutRequest(sinComprobantes); }, 0, 0, 3,
         armar(0, 0, 3)},
        {"uno de cada",
         [&](TGuionPrueba& g) {
             // One request: the answer has nothing for the third.
             g.FEAutRequestXml(
                 "<NvLotProof TYPE=\"TNvLotProof\">\r\n <RESULTADO>P</RESULTADO>\r\n <IDLOT>5</IDLOT>\r\n"
                 "<NvProof TYPE=\"TNvProof\">\r\n <PUNTO_VTA>1</PUNTO_VTA>\r\n <CBT_DESDE>2</CBT_DESDE>\r\n"
                 " <RESULTADO>A</RESULTADO>\r\n <CAE>74000000000016</CAE>\r\n <FECHA_VTO>20240301</FECHA_VTO>\r\n"
                 "</NvProof>\r\n<NvProof TYPE=\"TNvProof\">\r\n <PUNTO_VTA>1</PUNTO_VTA>\r\n"
                 " <CBT_DESDE>3</CBT_DESDE>\r\n <RESULTADO>R</RESULTADO>\r\n <FECHA_VTO>20240301</FECHA_VTO>\r\n"
                 "</NvProof>\r\n</NvLotProof>\r\n");
         },
         1, 1, 1, armar(1, 1, 1)},
        {"todos autorizados",
         [](TGuionPrueba& g) { g.FEAutRequest({.cae = "74000000000017", .fechaVto = "20240301"}); }, 3, 0, 0,
         "Se generaron las facturas desde el número B000100000002 al B000100000004"},
    };
    // The occasional customer's voucher gets the data the authority asks of it.
    ejecutar("INSERT INTO gva38 (T_COMP, N_COMP, RAZON_SOCI, TIPO_DOC, N_CUIT, COND_IVA) VALUES ('FAC', "
             "'B000100000004', 'Consumidor Final', 99, '0', 'CF')");
    // The voucher without a VAT condition got its data just before, so the three numbers of the
    // range can go together.
    iniciar();
    // The order of the cases matters: the last one authorizes all three vouchers, and the checks
    // after the loop start from that state.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Puts the three back to not sent before each case, whatever the previous one stored; the
        // list has to be read again to see it.
        ejecutar("UPDATE gva12de SET ESTADO_DE = '' WHERE T_COMP = 'FAC' AND N_COMP LIKE 'B0001%' AND N_COMP BETWEEN "
                 "'B000100000002' AND 'B000100000004'");
        dm_->AbrirPendientes();
        vaciarGuion();
        c.guion(*guion_);
        QString mensaje;
        // True in all five cases, even with nothing authorized, because a run was made each time.
        EXPECT_TRUE(dm_->ObtenerCAERango("FAC", "B000100000002", "B000100000004", mensaje));
        // The outcome, then the run's summary with the same counts.
        EXPECT_EQ(mensaje, c.mensaje + "\r\n" + dm_->UltimoResumen().Texto()) << mensaje.toStdString();
        EXPECT_TRUE(dm_->UltimoResumen().Texto().startsWith(
            QStringLiteral("Autorizados: %1. Rechazados por la A.F.I.P.: %2. No enviados: %3.")
                .arg(c.autorizados)
                .arg(c.rechazados)
                .arg(c.sinEnviar)))
            << dm_->UltimoResumen().Texto().toStdString();
        const store::ResultadoAutorizacion& r = dm_->UltimoResultado();
        // The counts separate what the authority rejected from what did not reach it, so a voucher
        // stored "R" because the call got no reply counts as not sent.
        EXPECT_EQ(std::make_tuple(r.autorizados, r.rechazados, r.sinEnviar),
                  std::make_tuple(c.autorizados, c.rechazados, c.sinEnviar));
        EXPECT_EQ(r.TodosAutorizados(), c.autorizados == 3);
        // The three numbers follow one another in one series, so the five cases each need a single
        // request.
        EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 1);
        EXPECT_FALSE(dm_->ADOQPendientes().filtrado());
    }

    // Nothing left to send: a sentence, and the stored states still decide.
    QString mensaje;
    // Nothing is pending after the last case, so no run is made, but the result is taken from the
    // stored states and says that all are authorized. The range with Z holds no voucher at all and
    // must not count as authorized.
    EXPECT_FALSE(dm_->ObtenerCAERango("fac", "b000100000002", "b000100000004", mensaje));
    EXPECT_EQ(mensaje, "No hay comprobantes fac pendientes de autorización desde el número b000100000002 al "
                       "b000100000004: ya estaban autorizados.");
    EXPECT_TRUE(dm_->UltimoResultado().TodosAutorizados());
    EXPECT_FALSE(dm_->ObtenerCAERango("FAC", "Z000100000002", "Z000100000004", mensaje));
    EXPECT_EQ(mensaje, "No hay comprobantes FAC pendientes de autorización desde el número Z000100000002 al "
                       "Z000100000004.");
    EXPECT_FALSE(dm_->UltimoResultado().TodosAutorizados());

    // An error passes through with the filter off.
    ejecutar("UPDATE gva12de SET ESTADO_DE = 'R' WHERE T_COMP = 'FAC' AND N_COMP = 'B000100000002'");
    dm_->AbrirPendientes();
    vaciarGuion();
    // An empty lot cannot be read as a number, so the call ends with an exception after it has set
    // its filter.
    guion_->FEAutRequestXml("<NvLotProof><IDLOT></IDLOT></NvLotProof>");
    EXPECT_THROW(dm_->ObtenerCAERango("FAC", "B000100000002", "B000100000004", mensaje), infra::Exception);
    EXPECT_FALSE(dm_->ADOQPendientes().filtrado());
    // The error is the last thing logged; no closing line of the call with parameters follows it.
    EXPECT_FALSE(log().last().contains("con parametros"));
}

TEST_F(CaeSqlite, ASecondRunCannotStartDuringARun)
{
    guion_->FEAutRequest({.cae = "74000000000008", .fechaVto = "20240225"});
    iniciar();
    QStringList negativas;
    // The attempts are made from inside the progress call, while the run is still active. This is
    // what happens when a user presses a button while the window is being refreshed.
    dm_->OnProgreso = [&](int, int actual, int) {
        // Trying once is enough; without this the refusals would be repeated for each voucher.
        if (actual != 1)
            return;
        int r = 0;
        QString m;
        // Reading the pending list again is refused too: the run works on that list, and a reload
        // would change it under way.
        const std::vector<std::function<void()>> intentos = {
            [&] { dm_->ObtenerCAE(false, r); },
            [&] { dm_->ObtenerCAEComprobante("FAC", "B000100000002", m); },
            [&] { dm_->AbrirPendientes(); },
        };
        for (const auto& intento : intentos) {
            try {
                intento();
            } catch (const infra::Exception& e) {
                // An attempt that is let through adds nothing here, so the comparison with three
                // identical messages fails if any one of them gets in.
                negativas << e.message();
            }
        }
    };
    int rechazados = 0;
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    const QString aviso = "Hay un pedido de C.A.E. en curso; espere a que termine para volver a empezar.";
    EXPECT_EQ(negativas, (QStringList{aviso, aviso, aviso}));
    // The refused attempts do not disturb the run in progress: it makes its nine requests and
    // reaches the last series.
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 9);
    EXPECT_EQ(guardado("FAC", "B000200000002").estado, "A");
    EXPECT_FALSE(dm_->EnProceso());
}

TEST_F(CaeSqlite, AnEmptyListIsAnError)
{
    // With all vouchers authorized the list comes up empty. ObtenerCAE then raises an error
    // instead of returning with zero rejected, which would look like a run that went well.
    ejecutar("UPDATE gva12de SET ESTADO_DE = 'A'");
    iniciar();
    int rechazados = 0;
    try {
        dm_->ObtenerCAE(false, rechazados);
        ADD_FAILURE() << "no error";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), "No existen comprobantes electrónicos para procesar");
    }
}

TEST_F(CaeSqlite, TheVoucherRecordComesFromThePendingRow)
{
    // A line with rate code 0 is a tax that is told apart from the VAT: its amount must come out
    // in impto_liq_rni.
    ejecutar("INSERT INTO gva42 (T_COMP, N_COMP, COD_ALICUO, IMPORTE) VALUES ('FAC', 'A000100000006', 0, 12.345)");
    iniciar();
    const store::Comprobante comprobante = pendiente("FAC", "A000100000006");
    TNvLotProof lote;
    // The voucher was sent before and has a lot, so the new request takes that lot instead of one
    // from the clock.
    dm_->AsignarLote(lote, comprobante);
    const authorization::TNvProof& p = dm_->AgregarComprobante(lote, comprobante);
    EXPECT_EQ(lote.IdLot(), guardado("FAC", "A000100000006").lote);
    EXPECT_EQ(lote.presta_serv(), 1);
    EXPECT_EQ(lote.Count(), 1);
    EXPECT_EQ(p.tipo_doc(), 80);
    // The tax number has eleven digits and does not fit in 32 bits.
    EXPECT_EQ(p.nro_doc(), 30709512346);
    // The type code depends on the letter as well as on FAC: letter A gives 1 here, and the
    // voucher with letter B further down gives 6.
    EXPECT_EQ(p.tipo_cbte(), 1);
    EXPECT_EQ(p.punto_vta(), 1);
    // First and last number are equal because an item stands for a single voucher.
    EXPECT_EQ(p.cbt_desde(), 6);
    EXPECT_EQ(p.cbt_hasta(), 6);
    // Amounts are texts without trailing zeros, and a zero amount is "0", not an empty text.
    EXPECT_EQ(p.imp_total(), "54728.3");
    EXPECT_EQ(p.imp_op_ex(), "0");
    EXPECT_EQ(p.impto_liq_rni(), "12.345");
    const QDateTime emision = comprobante.fechaEmision;
    // The demo company sells services: the previous month is the service period.
    const QDate mes = emision.date().addMonths(-1);
    // The period starts on the first day of the month before the issue date: a voucher of 15 March
    // gives 1 February. Taking a month off in Qt also works from the 31st, since it falls back to
    // the last day of a shorter month.
    EXPECT_EQ(p.fecha_serv_desde(), QDate(mes.year(), mes.month(), 1).toString("yyyyMMdd"));
    EXPECT_EQ(p.fecha_cbte(), emision.toString("yyyyMMdd"));
    EXPECT_EQ(p.fecha_venc_pago(), emision.addDays(30).toString("yyyyMMdd"));
    EXPECT_EQ(p.Id_Gva12(), 6);
    EXPECT_EQ(p.ID_Gva12DE(), idGva12de("FAC", "A000100000006"));
    // The result is empty until an answer fills it.
    EXPECT_EQ(p.resultado(), "");

    // A voucher without VAT lines sends "0"; a customer without a rate code of its own adds code 0.
    ejecutar("DELETE FROM gva42 WHERE N_COMP = 'B000100000003'");
    ejecutar("INSERT INTO gva42 (T_COMP, N_COMP, COD_ALICUO, IMPORTE) VALUES ('FAC', 'B000100000003', 0, 3.5)");
    dm_->AbrirPendientes();
    TNvLotProof otro;
    const authorization::TNvProof& q = dm_->AgregarComprobante(otro, pendiente("FAC", "B000100000003"));
    // With its VAT lines deleted the voucher still sends "0", and the line of code 0 does not
    // count as VAT.
    EXPECT_EQ(q.impto_liq(), "0");
    EXPECT_EQ(q.impto_liq_rni(), "3.5");
    EXPECT_EQ(q.nro_doc(), 33445566);
    EXPECT_EQ(q.tipo_cbte(), 6);
}

// A voucher in the company's foreign currency goes with the installation's currency code and
// the voucher's own rate; one in pesos with PES and 1.
TEST_F(CaeSqlite, TheVoucherCarriesItsCurrencyAndRate)
{
    iniciar();
    const struct {
        const char* nombre;
        int monCte;
        const char* cotiz;
        QString moneda;  // the installation's setting; empty: the default
        QString monId, monCotiz, mismaMoneda;
    } casos[] = {
        {"pesos", 1, "1", {}, "PES", "1", ""},
        {"dólares por defecto", 0, "875.5", {}, "DOL", "875.5", "N"},
        {"la moneda de la instalación", 2, "1130.25", "060", "060", "1130.25", "N"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ejecutar(QStringLiteral(
                     "UPDATE gva12 SET MON_CTE = %1, COTIZ = %2 WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000005'")
                     .arg(c.monCte)
                     .arg(QLatin1String(c.cotiz)));
        // The setting stays in the object from one case to the next, so it is set in each of them,
        // to DOL where the case relies on the default.
        dm_->setMonedaExtranjeraAfip(c.moneda.isEmpty() ? QStringLiteral("DOL") : c.moneda);
        dm_->AbrirPendientes();
        TNvLotProof lote;
        const authorization::TNvProof& p = dm_->AgregarComprobante(lote, pendiente("FAC", "A000100000005"));
        // A voucher in pesos ignores the setting for foreign currency. The rate goes as stored, so
        // 875.5 is neither rounded nor padded.
        EXPECT_EQ(p.mon_id(), c.monId);
        EXPECT_EQ(p.mon_cotiz(), c.monCotiz);
        // The mark about paying in the same foreign currency goes as "N" for the foreign vouchers
        // and stays empty for pesos, where the question does not arise.
        EXPECT_EQ(p.can_mis_mon_ext(), c.mismaMoneda);
    }
}

// Each customer's VAT condition goes in the lot as the authority's id. A voucher whose customer
// has none the installation knows is stored rejected with the reason before anything is sent.
TEST_F(CaeSqlite, TheReceiverVatConditionGoesInTheLotOrTheVoucherIsNotSent)
{
    const QString sinCondicion = "El cliente %1 no tiene cargada su condición frente al IVA, que la A.F.I.P. exige en "
                                 "cada comprobante (R.G. 5616). El comprobante no se envió a la A.F.I.P.";
    // An authorized voucher is no longer pending, so each accepted case uses a voucher of its own.
    // The last two can share B000100000004 because the first of them leaves it rejected, and a
    // rejected voucher is taken again.
    const struct {
        const char* nombre;
        const char *tComp, *nComp;
        const char* sql;  // run before the list is read
        int id;           // the COND_IVA_RECEPTOR sent; 0: nothing is sent
        QString motivo;
    } casos[] = {
        {"responsable inscripto", "FAC", "A000100000004", "", 1, {}},
        {"monotributo, letra A", "FAC", "A000100000007", "", 6, {}},
        {"exento", "FAC", "B000200000002", "", 4, {}},
        {"consumidor final", "FAC", "B000100000003", "", 5, {}},
        {"no categorizado", "FAC", "B000200000003", "", 7, {}},
        {"cliente ocasional", "FAC", "B000100000002", "", 5, {}},
        {"cliente ocasional, sin mayúsculas ni blancos",
         "N/D",
         "B000100000001",
         "UPDATE gva38 SET COND_IVA = ' ex' WHERE T_COMP = 'N/D' AND N_COMP = 'B000100000001'",
         4,
         {}},
        {"vacía", "FAC", "A000100000005", "UPDATE gva14 SET COND_IVA = '' WHERE COD_CLIENT = '000006'", 0,
         sinCondicion.arg("000006 (Servicios Patagónicos S.A.)")},
        {"nula", "N/D", "A000100000002", "UPDATE gva14 SET COND_IVA = NULL WHERE COD_CLIENT = '000002'", 0,
         sinCondicion.arg("000002 (Ferretería Los Andes S.R.L.)")},
        {"desconocida", "N/C", "B000100000001", "UPDATE gva14 SET COND_IVA = 'XX' WHERE COD_CLIENT = '000003'", 0,
         "La condición frente al IVA \"XX\" del cliente 000003 (Martínez, Juan Carlos) no figura en CondicionesIvaAfip "
         "de la instalación. El comprobante no se envió a la A.F.I.P."},
        // The occasional customer by the voucher's own name, or saying that the voucher lacks it.
        {"cliente ocasional sin datos propios", "FAC", "B000100000004", "", 0,
         sinCondicion.arg("ocasional 000000 (el comprobante FAC B000100000004 no tiene cargados los datos del cliente "
                          "ocasional)")},
        {"cliente ocasional sin condición", "FAC", "B000100000004",
         "INSERT INTO gva38 (T_COMP, N_COMP, RAZON_SOCI, TIPO_DOC, N_CUIT, COND_IVA) VALUES ('FAC', 'B000100000004', "
         "'Pérez, Ana', 96, '20111222', '')",
         0, sinCondicion.arg("ocasional 000000 (Pérez, Ana)")},
    };
    iniciar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        vaciarGuion();
        guion_->FEAutRequest({.cae = "74000000000020", .fechaVto = "20240301"});
        // The first character decides: an empty text stops at its terminator, and the case goes on
        // with the data as it stands.
        if (*c.sql)
            ejecutar(QString::fromUtf8(c.sql));
        dm_->AbrirPendientes();
        const QString tComp = QString::fromLatin1(c.tComp), nComp = QString::fromLatin1(c.nComp);
        QString mensaje;
        // True for the vouchers that are not sent too: turning one down and storing the reason is
        // also a run.
        EXPECT_TRUE(dm_->ObtenerCAEComprobante(tComp, nComp, mensaje));
        const Guardado g = guardado(tComp, nComp);
        if (c.id != 0) {
            ASSERT_EQ(guion_->Cantidad("FEAutRequest"), 1);
            // The neighbouring element is part of the text compared, so the position of the
            // condition in the record is checked along with its value.
            EXPECT_TRUE(xmlEnviado(0).contains(
                QStringLiteral("</CAN_MIS_MON_EXT>\r\n <COND_IVA_RECEPTOR>%1</COND_IVA_RECEPTOR>\r\n").arg(c.id)))
                << xmlEnviado(0).toStdString();
            EXPECT_EQ(g.estado, "A");
            continue;
        }
        EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 0);
        EXPECT_EQ(g.estado, "R");
        EXPECT_EQ(g.motivo, c.motivo);
        // A lot is stored even though nothing went out, as it is for a voucher that was sent.
        EXPECT_NE(g.lote, 0);
        EXPECT_EQ(g.vencimiento, QDate(1800, 1, 1));
        // The user gets the same reason that was stored, in brackets, without having to open the
        // pending list.
        EXPECT_TRUE(mensaje.contains("\r\n(" + c.motivo + ")\r\n")) << mensaje.toStdString();
        EXPECT_TRUE(
            log().contains(QStringLiteral("FORZADO | TdmFacturaElectronicaAR.ObtenerCAE : %1 %2 no se envía: %3")
                               .arg(tComp, nComp, c.motivo)));
    }
}

// The column and its codes are the installation's: another column, numeric codes.
TEST_F(CaeSqlite, TheConditionColumnAndItsCodesAreTheInstallations)
{
    // The column is needed in both tables, since an ordinary customer's condition is read from
    // gva14 and an occasional one's from the voucher's own data in gva38.
    for (const char* tabla : {"gva14", "gva38"})
        ejecutar(QStringLiteral("ALTER TABLE %1 ADD COLUMN SITUACION_IVA SMALLINT").arg(QLatin1String(tabla)));
    ejecutar("UPDATE gva14 SET SITUACION_IVA = 3 WHERE COD_CLIENT = '000004'");
    ejecutar("UPDATE gva38 SET SITUACION_IVA = 2 WHERE T_COMP = 'FAC' AND N_COMP = 'B000100000002'");
    // The blank in front is trimmed, as the later comparison with the plain name shows.
    dm_->setColumnaCondicionIva(" SITUACION_IVA");
    dm_->setCondicionesIvaAfip("1=1;2=5;3=6");
    // A value refused leaves the setting as it was.
    EXPECT_THROW(dm_->setColumnaCondicionIva("SITUACION_IVA FROM gva14 --"), infra::Exception);
    EXPECT_THROW(dm_->setCondicionesIvaAfip("1=1;2"), infra::Exception);
    EXPECT_EQ(dm_->ColumnaCondicionIva(), "SITUACION_IVA");
    const struct {
        const char* nComp;
        int id;
        const char* rechazo;
    } casos[] = {
        {"A000100000004", 6, ""},
        {"B000100000002", 5, ""},
        {"A000100000005", 0,
         "El cliente 000006 (Servicios Patagónicos S.A.) no tiene cargada su condición frente al IVA, que la A.F.I.P. "
         "exige en cada comprobante (R.G. 5616). El comprobante no se envió a la A.F.I.P."},
    };
    // Twice: statements prepared on a connection are not used after it was opened again.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        iniciar();
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nComp);
            TNvLotProof lote;
            // A text from before must be cleared for a voucher that can be sent, or the caller
            // would take it for a rejection.
            QString rechazo = "de antes";
            const authorization::TNvProof& p = dm_->AgregarComprobante(lote, pendiente("FAC", c.nComp), &rechazo);
            // Customer 000004 has 3 in the new column and the setting turns it into 6; the
            // occasional customer goes from 2 to 5. A customer without a value gives 0 in the
            // record, together with the reason that keeps it from being sent.
            EXPECT_EQ(p.cond_iva_receptor(), c.id);
            EXPECT_TRUE(authorization::ObjectToXml(p).contains(
                QStringLiteral(" <COND_IVA_RECEPTOR>%1</COND_IVA_RECEPTOR>\r\n").arg(c.id)));
            EXPECT_EQ(rechazo, QString::fromUtf8(c.rechazo));
        }
    }
}

// The VAT lines go in the lot per rate; lines that cannot be told per rate keep the voucher from
// being sent, and the run goes on.
TEST_F(CaeSqlite, TheVatLinesGoInTheLotPerRateOrTheVoucherIsNotSent)
{
    const QString lineas = "Las líneas de IVA del comprobante FAC A000100000004 (%1) no se pueden informar por "
                           "alícuota: %2. El comprobante no se envió a la A.F.I.P.";
    // With 2100 at 21 % and 4431 at 10.5 % the bases are 10000 and 42200, which add up to the net
    // of 52200. In the last case 4000 at 10.5 % gives 38095.24, so the sum is 48095.24 and the
    // voucher is refused.
    const struct {
        const char* nombre;
        std::vector<std::pair<int, const char*>> lineas;  // besides the perception (90), which is not VAT
        const char* neto;
        const char* alicuotas;
        QString rechazo;
    } casos[] = {
        {"una alícuota", {{1, "10962"}}, "52200", "5:52200:10962", {}},
        {"dos alícuotas", {{1, "2100"}, {2, "4431"}}, "52200", "5:10000:2100;4:42200:4431", {}},
        {"al 0 %", {{1, "2100"}, {6, "0"}}, "52200", "5:10000:2100;3:42200:0", {}},
        {"redondeo", {{2, "52.5"}, {1, "210.01"}}, "1500.03", "5:1000.03:210.01;4:500:52.5", {}},
        {"código desconocido",
         {{1, "10962"}, {7, "10"}},
         "52200",
         "",
         lineas.arg("alícuota 1: 10962; alícuota 7: 10",
                    "la alícuota 7 no figura en AlicuotasIvaAfip de la instalación")},
        {"no cuadran",
         {{1, "2100"}, {2, "4000"}},
         "52200",
         "",
         lineas.arg("alícuota 1: 2100; alícuota 2: 4000",
                    "las bases que dan sus importes suman 48095.24 y el neto gravado es 52200")},
    };
    const auto cargar = [&](const auto& c) {
        // The perception line stays in place, so every case also proves that it is left out of the
        // split.
        ejecutar("DELETE FROM gva42 WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000004' AND COD_ALICUO <> 90");
        for (const auto& [codigo, importe] : c.lineas)
            ejecutar(QStringLiteral("INSERT INTO gva42 (T_COMP, N_COMP, COD_ALICUO, IMPORTE) VALUES ('FAC', "
                                    "'A000100000004', %1, %2)")
                         .arg(codigo)
                         .arg(QLatin1String(importe)));
        ejecutar(QStringLiteral("UPDATE gva12 SET IMPORTE_GR = %1 WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000004'")
                     .arg(QLatin1String(c.neto)));
        // The net is part of the pending list, so the list has to be read again before the record
        // is built.
        dm_->AbrirPendientes();
    };
    iniciar();
    {
        // The demo's invoice with 21 % and 10.5 % lines.
        TNvLotProof lote;
        QString rechazo;
        const authorization::TNvProof& p = dm_->AgregarComprobante(lote, pendiente("FAC", "A000100000007"), &rechazo);
        // The two bases follow from the amounts: 8820 at 21 % is 42000, and 19425 at 10.5 % is
        // 185000.
        EXPECT_TRUE(authorization::ObjectToXml(p).endsWith(
            " <ALICUOTAS_IVA>5:42000:8820;4:185000:19425</ALICUOTAS_IVA>\r\n</NvProof>\r\n"));
        EXPECT_EQ(rechazo, "");
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        cargar(c);
        TNvLotProof lote;
        QString rechazo;
        const authorization::TNvProof& p = dm_->AgregarComprobante(lote, pendiente("FAC", "A000100000004"), &rechazo);
        EXPECT_EQ(p.alicuotas_iva(), QString::fromLatin1(c.alicuotas));
        // Either the split or the reason is filled in, not both: the refused cases send an empty
        // split.
        EXPECT_EQ(rechazo, c.rechazo);
    }

    // The run: the voucher is stored rejected with every reason it has; the next number of its
    // series is not sent, the authority would refuse it.
    ejecutar("UPDATE gva14 SET COND_IVA = '' WHERE COD_CLIENT = '000004'");
    // Takes the sixth case, whose bases do not add up to the net. Adding or moving cases above
    // changes which one this index means.
    cargar(casos[5]);
    guion_->FEAutRequest({.cae = "74000000000021", .fechaVto = "20240301"});
    dm_->CargarTalonario(false);
    dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000004", "A000100000005");
    const QString estadoSiguiente = guardado("FAC", "A000100000005").estado;
    int rechazados = -1;
    EXPECT_TRUE(correr(rechazados));
    // The voucher held back behind the rejected one is not counted as rejected.
    EXPECT_EQ(rechazados, 1);
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 0);
    // Its stored state is the one it had, so a later run takes it once the number before it is
    // authorized. The cause is told in the results of the run and not in the database.
    EXPECT_EQ(guardado("FAC", "A000100000005").estado, estadoSiguiente);
    ASSERT_EQ(resultados_.size(), 2u);
    EXPECT_EQ(resultados_[1].nComp, "A000100000005");
    EXPECT_EQ(resultados_[1].motivo, "no se envió: el comprobante A000100000004 anterior fue rechazado");
    const Guardado g = guardado("FAC", "A000100000004");
    EXPECT_EQ(g.estado, "R");
    // Both reasons are stored, the condition first and then the VAT lines. The closing sentence
    // that it was not sent appears once, at the end, and not after each reason.
    EXPECT_EQ(g.motivo, "El cliente 000004 (Agropecuaria O'Higgins S.A.) no tiene cargada su condición frente al IVA, "
                        "que la A.F.I.P. exige en cada comprobante (R.G. 5616). " +
                            casos[5].rechazo);
    EXPECT_TRUE(emisiones_.empty());
}

TEST_F(CaeSqlite, TheRunWritesItsLogLinesAndNeverThePassword)
{
    guion_->FEAutRequest({.cae = "74000000000009", .fechaVto = "20240226"});
    iniciar();
    // The start has written lines of its own; what comes after this count belongs to the run.
    const int antes = log().size();
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    // Read before the run, since the voucher leaves the pending list once it is authorized. The
    // expected due date is the issue date, unlike the voucher in an earlier test, which is due 30
    // days later.
    const QString vencimiento = dm_->ADOQPendientes().valor(0, "Fecha_Emis").toDateTime().toString("yyyyMMdd");
    int rechazados = 0;
    ASSERT_TRUE(dm_->ObtenerCAE(false, rechazados));
    const qint64 lote = guardado("FAC", "A000100000004").lote;
    const int idDe = idGva12de("FAC", "A000100000004");
    const QStringList lineas = log().mid(antes);
    // An exact count, so a line added to the log anywhere in the run shows here. It also protects
    // the indexes used below.
    ASSERT_EQ(lineas.size(), 12);
    const QString p = "TdmFacturaElectronicaAR.";
    EXPECT_EQ(lineas[0], "INICIO | " + p + "ObtenerCAE");
    EXPECT_EQ(lineas[1], "INICIO | " + p + "ObtenerIMP_LIQ_RNI");
    EXPECT_EQ(lineas[2], "SALIDA | " + p + "ObtenerIMP_LIQ_RNI");
    EXPECT_EQ(lineas[3], QStringLiteral("FORZADO | Lote Nro: %1").arg(lote));
    // The record is logged in full, so this one entry runs over several lines of the file; log()
    // gives it back as a single element.
    EXPECT_TRUE(lineas[4].startsWith(QStringLiteral("FORZADO | IDGVA12 = 4 ; ID_GVA12DE = %1 XMLVALUES = <NvProof "
                                                    "TYPE=\"TNvProof\">\r\n <TIPO_DOC>80</TIPO_DOC>\r\n")
                                         .arg(idDe)))
        << lineas[4].toStdString();
    EXPECT_TRUE(lineas[4].endsWith(" <FECHA_VENC_PAGO>" + vencimiento +
                                   "</FECHA_VENC_PAGO>\r\n <MON_ID>PES</MON_ID>\r\n"
                                   " <MON_COTIZ>1</MON_COTIZ>\r\n <CAN_MIS_MON_EXT></CAN_MIS_MON_EXT>\r\n"
                                   " <COND_IVA_RECEPTOR>1</COND_IVA_RECEPTOR>\r\n"
                                   " <ALICUOTAS_IVA>5:52200:10962</ALICUOTAS_IVA>\r\n</NvProof>\r\n"))
        << lineas[4].toStdString();
    // The voucher is marked as sent between these two lines, before the call to the authority, and
    // its result is written after the answer. A break in between leaves it "P" with its lot.
    EXPECT_EQ(lineas[5], "INICIO | " + p + "ProcesarComprobante");
    EXPECT_EQ(lineas[6], "SALIDA | " + p + "ProcesarComprobante");
    EXPECT_EQ(lineas[7], "T_AUDI | " + p + "ObtenerCAE : Antes de Enviar WSFE");
    EXPECT_EQ(lineas[8], "T_AUDI | " + p + "ObtenerCAE : Termino de Enviar WSFE: OK");
    EXPECT_EQ(lineas[9], "INICIO | " + p + "GrabarResultadosProcesados");
    EXPECT_EQ(lineas[10], "SALIDA | " + p + "GrabarResultadosProcesados");
    EXPECT_EQ(lineas[11], "SALIDA | " + p + "ObtenerCAE");
    // The whole log is searched, not just the lines of this run, so the start is covered too.
    EXPECT_FALSE(logCompleto().contains(dm_->ClaveMail()));
    EXPECT_FALSE(dm_->ClaveMail().isEmpty());
}

TEST_F(CaeSqlite, ServerStatusLinesEndInLineFeedThenCarriageReturn)
{
    // The script takes the texts as application, database and authorization, whereas the query
    // shows authorization before database.
    guion_->FEDummy(true, "OK app", "OK db", "OK auth").FEDummy(false, "", "", "", "Sin conexión con la A.F.I.P.");
    iniciar();
    QString texto;
    EXPECT_TRUE(dm_->EstadoServidorAfip(texto));
    EXPECT_EQ(texto, "Servidor de Aplicaciones: OK app\n\rServidor de Autenticación: OK auth\n\rServidor de Base de "
                     "Datos: OK db");
    EXPECT_FALSE(dm_->EstadoServidorAfip(texto));
    // When the query fails, the message of the library takes the place of the three lines.
    EXPECT_EQ(texto, "Sin conexión con la A.F.I.P.");
    EXPECT_EQ(log().last(), "SALIDA | TdmFacturaElectronicaAR.EstadoServidorAfip");

    // The authority's announcements seen so far follow, each with the day it was first seen.
    QDir().mkpath(entorno_.raiz() + "/trabajo");
    // The announcements are kept in the working folder given to Inicializar, so writing them there
    // makes the query find them. The text has one announcement per line, and they come out as two
    // entries.
    store::EventosAfip(entorno_.raiz() + "/trabajo").Registrar("39: Condicion obligatoria\n41: Otro aviso");
    guion_->FEDummy(true, "OK app", "OK db", "OK auth");
    EXPECT_TRUE(dm_->EstadoServidorAfip(texto));
    const QString hoy = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(texto, "Servidor de Aplicaciones: OK app\n\rServidor de Autenticación: OK auth\n\rServidor de Base de "
                     "Datos: OK db\n\rAvisos de la A.F.I.P.:\n\r" +
                         hoy + " 39: Condicion obligatoria\n\r" + hoy + " 41: Otro aviso");

    // The reset makes the next start look for the library again, in a folder that has none. The
    // query then returns false and clears the text instead of leaving the earlier one.
    TNvElectronicSalesAr::ReiniciarParaPruebas();
    dm_->Inicializar(entorno_.raiz() + "/sin_biblioteca", entorno_.raiz(), "Empresa");
    texto = "anterior";
    EXPECT_FALSE(dm_->EstadoServidorAfip(texto));
    EXPECT_EQ(texto, "");
}

TEST_F(CaeSqlite, ServerStatusWarnsOfTheCertificatesExpiryAndTheStartLogsItOnce)
{
    constexpr long kDia = 24 * 3600;
    struct Caso {
        const char* nombre;
        // A relative path is resolved against the working folder, as the second case shows: the
        // warning names the full path.
        QString configurado;  // as the library's configuration holds it
        long desde, hasta;    // validity from now, in seconds
        bool escribir;        // false: the configured file is not a certificate or is missing
        QString aviso;        // the expected extra line's start; empty: none
    };
    const QString trabajo = entorno_.raiz() + QStringLiteral("/trabajo");
    const auto fecha = [](long segundos) {
        // The date is worked out in the same way as the validity, from now plus seconds, so the
        // text expected stays right whatever day the test runs.
        return QDateTime::currentDateTime().addSecs(segundos).date().toString(QStringLiteral("dd/MM/yyyy"));
    };
    const Caso casos[] = {
        {"vigente un año", entorno_.raiz() + "/anual.crt", -kDia, 365 * kDia, true, {}},
        {"vence en 10 días", "certificados/empresa.crt", -355 * kDia, 10 * kDia, true,
         "El certificado de la A.F.I.P. vence el " + fecha(10 * kDia) + " (en 10 días): " + trabajo +
             "/certificados/empresa.crt. Renuévelo"},
        {"vencido", entorno_.raiz() + "/vencido.crt", -400 * kDia, -3 * kDia, true,
         "El certificado de la A.F.I.P. venció el " + fecha(-3 * kDia) + ": " + entorno_.raiz() + "/vencido.crt."},
        {"ilegible", "vencido.key", 0, 0, false, {}},
        {"inexistente", entorno_.raiz() + "/no_existe.crt", 0, 0, false, {}},
    };
    // The subfolder has to exist before the certificate is written into it.
    QDir(trabajo).mkpath(QStringLiteral("certificados"));
    // Leaves an empty file, which exists but is not a certificate. Like the missing one, it must
    // give no warning and must not spoil the status of the servers.
    QFile(trabajo + "/vencido.key").open(QIODevice::WriteOnly);
    guion_->FEDummy(true, "OK app", "OK db", "OK auth");
    for (const Caso& c : casos) {
        // One answer for the start, one for the status query.
        guion_->GetXmlConfigFile(true, c.configurado, QStringLiteral("empresa.key"), {})
            .GetXmlConfigFile(true, c.configurado, QStringLiteral("empresa.key"), {});
        if (c.escribir) {
            // filePath leaves an absolute path as it is and places a relative one under the
            // working folder, so both kinds of case can share this line.
            const QString archivo = QDir(trabajo).filePath(c.configurado);
            testsupport::escribirCertificado(archivo.toStdString(), (archivo + ".key").toStdString(), c.desde, c.hasta);
        }
    }
    const QString servidores =
        "Servidor de Aplicaciones: OK app\n\rServidor de Autenticación: OK auth\n\rServidor de Base de Datos: OK db";
    for (const Caso& c : casos) {
        // The log goes on growing through the cases, so the lines of this one are those after the
        // count.
        const qsizetype antes = log().size();
        iniciar();
        QString texto;
        EXPECT_TRUE(dm_->EstadoServidorAfip(texto)) << c.nombre;
        const QStringList nuevas = log().mid(antes);
        const QStringList avisos = nuevas.filter(QStringLiteral("El certificado de la A.F.I.P."));
        if (c.aviso.isEmpty()) {
            EXPECT_EQ(texto, servidores) << c.nombre;
            EXPECT_TRUE(avisos.isEmpty()) << c.nombre << avisos.join('\n').toStdString();
            continue;
        }
        EXPECT_TRUE(texto.startsWith(servidores + "\n\r" + c.aviso)) << c.nombre << texto.toStdString();
        // Two separators lie between the three servers, and the third comes before the warning, so
        // there is just one warning line.
        EXPECT_EQ(texto.count(QStringLiteral("\n\r")), 3) << c.nombre;
        // The start logs the warning and the status query shows it without logging it again, hence
        // a single line.
        ASSERT_EQ(avisos.size(), 1) << c.nombre << nuevas.join('\n').toStdString();
        EXPECT_TRUE(avisos[0].startsWith("FORZADO | TdmFacturaElectronicaAR.Inicializar: " + c.aviso))
            << avisos[0].toStdString();
    }
    // Five cases with two readings each, one at the start and one in the query.
    EXPECT_EQ(guion_->Cantidad("GetXmlConfigFile"), 10);
}

TEST_F(CaeSqlite, LastNumbersOfEveryElectronicBook)
{
    // The letter in lower case must give the same type code as in upper case.
    ejecutar("UPDATE gva43 SET TIPO = 'b' WHERE TALONARIO = 2");
    ejecutar("UPDATE gva43 SET TIPO = 'C' WHERE TALONARIO = 12");
    // The numbers run from 101 to 112, all different, so an answer stored in the wrong row would
    // be noticed.
    for (int i = 1; i <= 12; ++i)
        guion_->FERecuperaLastCMPRequest(true, 100 + i);
    iniciar();
    EXPECT_TRUE(dm_->ObtenerUltimosComprobantes());
    const infra::ModeloDatos& t = dm_->dxMDUltimosComprobantes();
    ASSERT_EQ(t.filas(), 12);
    const auto llamadas = guion_->Llamadas("FERecuperaLastCMPRequest");
    ASSERT_EQ(llamadas.size(), 12);
    // Point of sale and type code asked for, in the order of the books. The book changed to letter
    // C above is the last one and is asked with type 0.
    const std::pair<const char*, const char*> pedidos[] = {{"1", "1"}, {"1", "6"}, {"1", "2"}, {"1", "7"},
                                                           {"1", "3"}, {"1", "8"}, {"2", "1"}, {"2", "6"},
                                                           {"2", "2"}, {"2", "7"}, {"2", "3"}, {"2", "0"}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(llamadas[i]["puntoVenta"], pedidos[i].first) << i;
        EXPECT_EQ(llamadas[i]["tipoComprobante"], pedidos[i].second) << i;
        EXPECT_EQ(t.valor(i, "Comprobante").toLongLong(), 101 + i);
    }
    EXPECT_EQ(t.valor(0, "Sucursal").toString(), "0001");
    EXPECT_EQ(t.valor(0, "Descrip").toString(), "Factura A electrónica Suc. 1");
    EXPECT_EQ(t.headerData(0, Qt::Horizontal).toString(), "Pto.Vta.");

    // The first failure stops the whole query with the library's text.
    vaciarGuion();
    // The second book fails, so the query ends there and the error goes to the caller with the
    // text of the library.
    guion_->FERecuperaLastCMPRequest(true, 5).FERecuperaLastCMPRequest(false, 0, "Punto de venta no habilitado");
    try {
        dm_->ObtenerUltimosComprobantes();
        ADD_FAILURE() << "no error";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), "Punto de venta no habilitado");
    }
    EXPECT_EQ(log().last(), "#EXCEP | TdmFacturaElectronicaAR.ObtenerUltimosComprobantes:Punto de venta no habilitado");

    ejecutar("UPDATE gva43 SET DOC_ELECTR = 0");
    // Without electronic books there is nothing to ask: the query succeeds and its table is empty,
    // with no rows left from the earlier call.
    EXPECT_TRUE(dm_->ObtenerUltimosComprobantes());
    EXPECT_EQ(dm_->dxMDUltimosComprobantes().filas(), 0);
}

// A book whose first pending voucher cannot be authorized because the numbers before it are
// not: the last numbers and the server status both name them, with their state.
TEST_F(CaeSqlite, LastNumbersAndServerStatusShowWhatHoldsABookBack)
{
    // The authority has FAC A 0002 up to 1; every other book is ahead of the demo's numbers.
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (int i = 0; i < 12; ++i)
            guion_->FERecuperaLastCMPRequest(true, i == 6 ? 1 : 1000);
    guion_->FEDummy(true, "OK app", "OK db", "OK auth");
    iniciar();
    // Authorized up to 1 and with number 4 as the first one pending, the book is held back by 2
    // and 3. Neither is in a state that a run takes, so each is named with what it has instead.
    const QString hueco = "la A.F.I.P. tiene autorizado hasta el número A000200000001; antes deben autorizarse o "
                          "corregirse: A000200000002 (sin estado electrónico), A000200000003 (en estado \"X\")";
    EXPECT_TRUE(dm_->ObtenerUltimosComprobantes());
    const infra::ModeloDatos& t = dm_->dxMDUltimosComprobantes();
    ASSERT_EQ(t.filas(), 12);
    // The seventh answer is the low one and belongs to the seventh book; the other rows must have
    // an empty text.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t.valor(i, "Bloquean").toString(), i == 6 ? hueco : QString()) << i;
    EXPECT_EQ(t.headerData(t.indice("Bloquean"), Qt::Horizontal).toString(), "Impide avanzar");

    QString texto;
    EXPECT_TRUE(dm_->EstadoServidorAfip(texto));
    // The server status asks for the last numbers again, which is why the script holds two rounds
    // of twelve. The sentence names the book and its point of sale, since here there is no row to
    // tell them.
    EXPECT_TRUE(texto.endsWith("\n\rNumeración de Factura A electrónica Suc. 2 (punto de venta 0002): " + hueco + "."))
        << texto.toStdString();
    EXPECT_EQ(texto.count("Numeración"), 1);
}

// Numbers missing from the company database, or beyond what is listed, are named too.
TEST_F(CaeSqlite, AGapNamesMissingNumbersAndHowManyMore)
{
    iniciar();
    // Number 2 now has no voucher at all, which must be told apart from one that exists without an
    // electronic state.
    ejecutar("DELETE FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = 'A000200000002'");
    const int libro = uno("SELECT TALONARIO FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = 'A000200000004'").toInt();
    // The last two arguments are the last number authorized and the first one pending; the gap is
    // what lies between them, so 1 and 4 give 2 and 3.
    EXPECT_EQ(dm_->HuecoNumeracion(libro, "A0002", 1, 4),
              "la A.F.I.P. tiene autorizado hasta el número A000200000001; antes deben autorizarse o corregirse: "
              "A000200000002 (no está en la base de datos), A000200000003 (en estado \"X\")");
    // The second number is below the first, so there is nothing in between and the text is empty.
    EXPECT_EQ(dm_->HuecoNumeracion(libro, "A0002", 3, 0), QString());
    // Far behind: ten are listed and the rest counted.
    EXPECT_TRUE(dm_->HuecoNumeracion(libro, "A0002", 0, 20).endsWith(", y 9 más"))
        << dm_->HuecoNumeracion(libro, "A0002", 0, 20).toStdString();
}

// The run's writes and reads on SQL Server as well.
using CaeMotor = storetest::EnCadaMotor<Cae>;

TEST_P(CaeMotor, AuthorizesRejectsAndFails)
{
    // The values go by position to the three vouchers. The quotes in the second reason test the
    // writing of texts on both engines.
    guion_->FEAutRequest({.resultado = "A|R|R",
                          .cae = "74000000000010||",
                          .fechaVto = "20240227||",
                          .motivo = "|Motivo con 'comillas'|10016: no es el siguiente"});
    iniciar();
    dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000004", "A000100000006");
    int rechazados = 0;
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    EXPECT_EQ(rechazados, 2);
    // The last one again, and the call fails.
    vaciarGuion();
    guion_->FEAutRequestFalla("Sin respuesta");
    // The third voucher was rejected in the first run, so it is still pending and can be sent
    // again.
    dm_->ADOQPendientes().FiltrarRango("FAC", "A000100000006", "A000100000006");
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    // The count belongs to this run alone; the two rejections of the first are not added to it.
    EXPECT_EQ(rechazados, 1);
    EXPECT_EQ(guardado("FAC", "A000100000004").estado, "A");
    EXPECT_EQ(guardado("FAC", "A000100000004").vencimiento, QDate(2024, 2, 27));
    EXPECT_EQ(guardado("FAC", "A000100000005").motivo, "Motivo con 'comillas'");
    EXPECT_EQ(guardado("FAC", "A000100000006").motivo, "Sin respuesta");
    // The failed call overwrites what the rejection had stored before, the expiry as well as the
    // reason.
    EXPECT_EQ(guardado("FAC", "A000100000006").vencimiento, QDate(1800, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(Motores, CaeMotor, ::testing::Values(Motor::SQLite, Motor::SqlServer), storetest::NombreMotor);

}  // namespace

namespace {

// Another connection holds the company database's write lock during a run: the run waits for
// it, and when it outlasts the wait the step ends with a message naming it, nothing half-done.
TEST_F(CaeSqlite, ADatabaseLockIsWaitedForAndOneThatStaysEndsTheStepCleanly)
{
    guion_->FEAutRequest({.cae = "74000000000031", .fechaVto = "20240301"});
    infra::Conexion::setSegundosEspera(1);
    // The wait is a setting of the class and outlasts this test. The guard puts it back even when
    // an ASSERT leaves the function early; otherwise the tests that follow would run with this
    // wait.
    const auto restaurar = qScopeGuard([] { infra::Conexion::setSegundosEspera(0); });
    iniciar();  // opens the connection with the short wait
    const QString antes = guardado("FAC", "A000100000004").estado;

    // Nothing is changed in this transaction; it is there to hold the lock longer than the one
    // second allowed.
    otra_.iniciarTransaccion();  // takes the write lock
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    int rechazados = 0;
    try {
        dm_->ObtenerCAE(false, rechazados);
        ADD_FAILURE() << "the lock was not met";
    } catch (const infra::EBaseBloqueada& e) {
        // The operation named is the one that marks the voucher as sent, which comes before the
        // call to the authority. That is why nothing has gone out when it fails.
        EXPECT_TRUE(e.message().startsWith("La base de datos de la empresa estuvo bloqueada por otra estación o "
                                           "programa más de 1 segundos (operación ProcesarComprobante)."))
            << e.message().toStdString();
    }
    // Released before the state is compared and before the second part, which needs the lock free.
    otra_.deshacerTransaccion();
    EXPECT_EQ(guardado("FAC", "A000100000004").estado, antes);
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 0);
    EXPECT_FALSE(dm_->EnProceso());

    // A lock released within the wait only delays the run.
    QProcess sostiene;
    // The lock is held by another process so that it can end while this one waits inside the run.
    // It lasts 0.6 seconds, below the wait of 1 second. With isolation_level=None, Python sends
    // BEGIN IMMEDIATE as written and does not manage the transaction itself.
    sostiene.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                               QStringLiteral("import sqlite3, sys, time\n"
                                                              "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                                              "c.execute('BEGIN IMMEDIATE')\n"
                                                              "print('tomado', flush=True)\n"
                                                              "time.sleep(0.6)\n"
                                                              "c.execute('COMMIT')\n"),
                                               entorno_.raiz() + QStringLiteral("/empresa.db")});
    // The text is printed once the lock is taken. Without waiting for it the run could finish
    // before the lock exists, and the test would prove nothing.
    ASSERT_TRUE(sostiene.waitForReadyRead(10000)) << sostiene.readAllStandardError().toStdString();
    // The list is read while the other process holds its lock: in SQLite BEGIN IMMEDIATE keeps
    // other writers out but still lets them read.
    dm_->AbrirPendientes();
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    EXPECT_TRUE(dm_->ObtenerCAE(false, rechazados));
    EXPECT_EQ(guardado("FAC", "A000100000004").estado, "A");
    // Lets the process end by itself before its object is destroyed, since destroying a QProcess
    // kills one that is still running.
    sostiene.waitForFinished(10000);
}

// Two stations on one company database: one CAE run per point of sale at a time; the second
// waits, telling what for, and gives up after its wait with its own error.
TEST_F(CaeSqlite, AnotherStationsRunOnThePointOfSaleIsWaitedFor)
{
    guion_->FEAutRequest({.cae = "74000000000032", .fechaVto = "20240301"});
    iniciar();
    // A lock taken through another connection stands for the other station. It lasts as long as
    // this object, so it is held through the whole run below.
    store::BloqueoEstaciones otraEstacion(otra_);
    ASSERT_NO_THROW(otraEstacion.Tomar({1}, 0, {}));
    QStringList avisos;
    // Collects the texts shown to the user during the wait; the first must already say which point
    // of sale is being waited for.
    dm_->OnEspera = [&](const QString& texto) { avisos << texto; };
    dm_->setSegundosEsperaEstaciones(1);
    dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000004");
    int rechazados = 0;
    try {
        dm_->ObtenerCAE(false, rechazados);
        ADD_FAILURE() << "ran beside the other station";
    } catch (const store::EEstacionOcupada& e) {
        // The error has a type of its own, apart from that of a locked database, and says that
        // nothing was sent, so the user can simply try again.
        EXPECT_EQ(e.message(), "Hace más de 1 segundos que otra estación está pidiendo C.A.E. para el punto de venta "
                               "1; este pedido no envió ningún comprobante. Vuelva a intentarlo cuando termine.");
    }
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_EQ(avisos.first(), "otra estación está pidiendo C.A.E. para el punto de venta 1");
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 0);
    // Another point of sale is free meanwhile.
    store::BloqueoEstaciones tercera(otra_);
    // The lock is taken per point of sale: 2 is free at once, with a wait of 0, while 1 is still
    // held.
    EXPECT_NO_THROW(tercera.Tomar({2}, 0, {}));
}

}  // namespace
