// The program's own start-up in this process (login, checks, data module, main window and
// its message loop) on the demo installation: what the main window shows.
#include "InstalacionPrueba.h"

#include "framework/Aplicacion.h"
#include "framework/Ayuda.h"
#include "framework/Mensajes.h"
#include "infra/Formatos.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "startup/InitApplication.h"
#include "store/dmFacturaElectronicaAR.h"
#include "support/Entorno.h"
#include "ui/frmFacturaElectronicaAR.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using startuptest::InstalacionPrueba;

namespace {

// Fixture that runs the whole program inside the test process. SetUp prepares what start-up
// expects to find (environment, command line, session) and records messages; arrancar runs the
// message loop until the window is closed.
class VentanaArranque : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment and the command line are in place before the session is created.
        instalacion::AplicarEntorno(inst_.demo());
        session::LineaComandos::Establecer(QStringList{QStringLiteral("prog")} + inst_.argumentos());
        session::CrearSesion();
        // Each message is noted and answered with kIdOk at once, because a real dialog would wait
        // for a click that never comes. Tests compare mensajes_ with an empty list to prove that
        // start-up had nothing to say.
        anterior_ = framework::EstablecerMostradorMensajes([this](QWidget*, const QString& texto, const QString&, int) {
            mensajes_ << texto;
            return framework::kIdOk;
        });
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so the earlier display must be back before the
        // fixture is destroyed.
        framework::EstablecerMostradorMensajes(anterior_);
        session::DestruirSesion();
        session::LineaComandos::Establecer({});
    }

    // Runs the program's start-up; `mirar` sees the main window once it shows its pending
    // list, and the window is closed after it.
    int arrancar(const std::function<void(QWidget&)>& mirar)
    {
        bool visto = false;
        // After 60 s an empty list no longer holds the test back: mirar gets the window as it is
        // and the test fails on its own checks instead of waiting on.
        const QDeadlineTimer limite(60000);
        QTimer reloj;
        // Start does not return until the message loop ends, so the window can only be looked at
        // from inside that loop, by polling.
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            QWidget* ventana = framework::TAplicacion::VentanaPrincipal();
            if (!ventana || !ventana->isVisible())
                return;
            // Without this tree there is nothing to wait for, and mirar runs at once; with it,
            // ticks pass until the model has a row.
            auto* arbol = ventana->findChild<QTreeView*>(QStringLiteral("cxGPendientes"));
            if (!visto && arbol && arbol->model()->rowCount() == 0 && !limite.hasExpired())
                return;
            // The flag is set before the call, so mirar runs once at most; a later tick only asks
            // the window to close again.
            if (!visto) {
                visto = true;
                mirar(*ventana);
            }
            ventana->close();
        });
        // Started before the loop exists: the ticks are delivered once Start processes events.
        reloj.start(20);
        startup::Tapp app;
        // Closing the window is what brings control back here. If start-up ends before the window
        // was seen, visto is still false and the test fails, yet the caller gets the status.
        const int estado = app.Start(1, startup::kTituloAplicacion, QStringLiteral("2949"));
        EXPECT_TRUE(visto);
        return estado;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testsupport::EntornoAislado entorno_;
    InstalacionPrueba inst_;
    framework::MostradorMensajes anterior_;
    QStringList mensajes_;
};

// Units and amounts in the pending grid take the company's masks (the demo keeps 4 decimals
// for units and 2 for amounts), as the totals under it do.
TEST_F(VentanaArranque, ThePendingGridShowsTheCompanyDecimals)
{
    // What a cell shows and the number behind it, copied out because the comparison comes after
    // the window is closed.
    struct Celda {
        QString campo, texto;
        double valor = 0;
    };
    std::vector<Celda> celdas = {{QStringLiteral("unidades"), {}, 0}, {QStringLiteral("Importe"), {}, 0}};
    // An ASSERT in this lambda leaves only the lambda. The cells then keep their empty text, and
    // the checks below still run.
    const int estado = arrancar([&](QWidget& ventana) {
        auto* arbol = ventana.findChild<QTreeView*>(QStringLiteral("cxGPendientes"));
        ASSERT_NE(arbol, nullptr);
        const store::ModeloPendientes& pendientes = store::TdmFacturaElectronicaAR::Instancia().ADOQPendientes();
        QAbstractItemModel* modelo = arbol->model();
        // The top-level rows are groups, so the first voucher is row 0 under the first group.
        const QModelIndex grupo = modelo->index(0, 0);
        ASSERT_GT(modelo->rowCount(grupo), 0);
        for (Celda& celda : celdas) {
            // The column number comes from the data module's table and is used on the view's
            // model, so both must keep the same column order.
            const QModelIndex indice = modelo->index(0, pendientes.indice(celda.campo), grupo);
            celda.texto = indice.data().toString();
            celda.valor = indice.data(Qt::EditRole).toDouble();
        }
    });
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(mensajes_, QStringList());

    const infra::TFormatos& formatos = session::Sesion().Formatos();
    // The two counts must differ, or a grid that used one mask for both columns would pass.
    ASSERT_EQ(infra::DecimalesDeMascara(formatos.Unidades()), 4);
    ASSERT_EQ(infra::DecimalesDeMascara(formatos.Importes()), 2);
    EXPECT_EQ(celdas[0].texto.toStdString(),
              infra::FormatearNumero(celdas[0].valor, formatos.Unidades()).toStdString());
    // A check that does not depend on FormatearNumero, which gave the expected text above: 12.5000
    // matches, 12.50 does not.
    EXPECT_TRUE(celdas[0].texto.contains(QRegularExpression(QStringLiteral("\\.\\d{4}$"))))
        << celdas[0].texto.toStdString();
    EXPECT_EQ(celdas[1].texto.toStdString(),
              infra::FormatearNumero(celdas[1].valor, formatos.Importes()).toStdString());
}

// F1 on the main window opens the guide beside the program at the page of the tab in view, in
// the guide's own viewer.
TEST_F(VentanaArranque, F1OnTheMainWindowOpensItsPageOfTheGuide)
{
    QStringList paginas;
    const int estado = arrancar([&](QWidget& ventana) {
        // Activation is asynchronous, so the test waits for it before it sends a key that depends
        // on the focus.
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        auto* arbol = ventana.findChild<QTreeView*>(QStringLiteral("cxGPendientes"));
        arbol->setFocus();
        QTest::keyClick(arbol, Qt::Key_F1);
        auto* visor = ventana.findChild<framework::TfrmAyuda*>();
        ASSERT_NE(visor, nullptr);
        EXPECT_TRUE(visor->isVisible());
        paginas << visor->Pagina().toLocalFile();
        EXPECT_TRUE(visor->windowTitle().contains(QStringLiteral("ventana principal")))
            << visor->windowTitle().toStdString();

        auto* solapas = ventana.findChild<QTabWidget*>(QStringLiteral("pcFE"));
        solapas->setCurrentWidget(ventana.findChild<QWidget*>(QStringLiteral("cxTSprocesadas")));
        // The viewer opened by the first F1 may now be the active window, so the main one is
        // activated again.
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        // After the change of tab no child may have the focus; the key then goes to the window
        // itself.
        QWidget* foco = ventana.focusWidget() ? ventana.focusWidget() : &ventana;
        QTest::keyClick(foco, Qt::Key_F1);
        paginas << visor->Pagina().toLocalFile();
        // The second F1 must reuse the viewer. This also backs the reading of the page through the
        // pointer found after the first.
        EXPECT_EQ(ventana.findChildren<framework::TfrmAyuda*>().size(), 1);
    });
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(mensajes_, QStringList());
    const QString guia = QCoreApplication::applicationDirPath() + QStringLiteral("/ayuda/");
    EXPECT_EQ(paginas,
              (QStringList{guia + QStringLiteral("principal.html"), guia + QStringLiteral("autorizados.html")}));
}

}  // namespace
