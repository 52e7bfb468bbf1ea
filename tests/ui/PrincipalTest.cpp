// The main window driven as the user drives it: a demo installation, a session logged in
// through the local access server, the demo company database, the real authorization
// library against the local simulator of the tax authority, a local SMTP server and a
// printer that writes a PDF file.
#include "ui/frmFacturaElectronicaAR.h"

#include "ui_frmFacturaElectronicaAR.h"

#include "DemoDb.h"
#include "authorization/ElectronicSalesAr.h"
#include "emission/Impresoras.h"
#include "framework/Aplicacion.h"
#include "framework/Ayuda.h"
#include "framework/RetencionFoco.h"
#include "framework/frmConfigureKeys.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "store/BloqueoCae.h"
#include "store/Tablas.h"
#include "store/dmFacturaElectronicaAR.h"
#include "support/Biblioteca.h"
#include "support/CertificadoPrueba.h"
#include "support/DemoInstalada.h"
#include "support/Entorno.h"
#include "support/EntornoTrazas.h"
#include "support/NombreCaso.h"
#include "support/ServidorSmtp.h"
#include "support/SimuladorAfip.h"
#include "ui/ModeloAgrupado.h"
#include "ui/PaginasAyuda.h"
#include "ui/frmDestinosImp.h"
#include "ui/frmLogAfip.h"
#include "ui/frmProgress.h"
#include "ui/frmResumen.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>

#include <QKeySequence>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cmath>

#include <memory>

using ui::TfrmFacturaElectronicaAR;

namespace {

// The demo company's CUIT (30-71234567-1) signs with the simulator's client certificate.
constexpr long long kCuitDemo = 30712345671LL;
// The mail tests start their local SMTP server with this user and password. The password is also
// searched for in the text of the test mail, which must not show it.
const QString kUsuarioSmtp = QStringLiteral("facturacion@example.com");
const QString kClaveSmtp = QStringLiteral("Demo.2024");

// Counts the windows of a class that were shown.
class Mostradas : public QObject {
public:
    // The filter sits on the application object, so it sees the events of every object of the main
    // thread, including windows made deep inside the action under test. Counting starts here: a
    // test must create its counter before it runs the action.
    explicit Mostradas(const char* clase) : clase_(clase) { qApp->installEventFilter(this); }
    ~Mostradas() override { qApp->removeEventFilter(this); }
    // Counts Show events and not distinct windows, so one window hidden and shown again adds two.
    int veces = 0;

protected:
    // The class name is compared exactly and with its namespace, as in "ui::TfrmProgress", so a
    // derived class with its own meta-object would not count. A QWindow receives Show events as
    // well, which is why only widgets are looked at.
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Show && objeto->isWidgetType() &&
            qstrcmp(objeto->metaObject()->className(), clase_) == 0)
            ++veces;
        // False lets the event go on to its receiver; true would swallow it and the window under
        // test would behave differently.
        return false;
    }

private:
    // The pointer is kept, not the text, so the name must outlive the counter; the tests pass
    // string literals.
    const char* clase_;
};

// A press and release of the left button, as the user clicks.
void clic(QWidget* destino, const QPoint& punto)
{
    // Both events carry the same global position, worked out from the local point, so that a
    // handler which looks at either one finds the same place.
    const QPointF global = destino->mapToGlobal(QPointF(punto));
    QMouseEvent pulsar(QEvent::MouseButtonPress, QPointF(punto), global, Qt::LeftButton, Qt::LeftButton, {});
    // sendEvent delivers at once and returns after the handlers have run, so whatever the click
    // opens has already been through the dialog hook when clic() returns.
    QApplication::sendEvent(destino, &pulsar);
    // On release the button that changed is the left one but the set of buttons still held is
    // empty, as in a real click.
    QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(punto), global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(destino, &soltar);
}

// The test CA and the demo company's certificate, made once for the program; without a file
// name, their folder.
QString pki(const char* archivo = nullptr)
{
    // A static local, so the folder lives until the program ends and is then removed. It must be
    // constructed before the initializer below, which writes into it.
    static QTemporaryDir dir;
    // The initializer of a static local runs once, on the first call, so all tests of the process
    // share one set of keys and certificates. A test that rewrites one of these files has to put
    // it back.
    static const bool hecha = [] {
        authtest::crearPki(dir.filePath(QStringLiteral("pki")).toStdString(), kCuitDemo);
        return true;
    }();
    (void)hecha;
    // With an example: pki("ca.pem") gives the path of that file inside "pki", while pki() gives
    // "pki" itself, which is what the simulator takes.
    return archivo ? dir.filePath(QStringLiteral("pki/") + QLatin1String(archivo))
                   : dir.filePath(QStringLiteral("pki"));
}

// The authority already holds FAC A 0001 up to 4 and FAC B 0001 up to 1, so the demo's
// FAC A 0001-00000005 is the next one it takes.
const QString kEstadoAfip = QStringLiteral("<afipSim><ultimo ptoVta=\"1\" cbteTipo=\"1\" nro=\"4\" fecha=\"\"/>"
                                           "<ultimo ptoVta=\"1\" cbteTipo=\"6\" nro=\"1\" fecha=\"\"/></afipSim>");

// Each test gets its own folder, company database, simulator, installation and session, all built
// in SetUp. Errors, messages and dialogs go through static hooks that fill errores_, mensajes_ and
// dialogos_ instead of stopping the test on a modal window. A test normally sets respuesta_, calls
// abrir(), runs an action with ejecutar() and then looks at those lists, at the models of dm_ and,
// through otra_, at the database itself.
class VentanaPrincipal : public ::testing::Test {
protected:
    // The steps depend on each other: the simulator must be up before its addresses go into the
    // installation, the installation must exist before the login, and the login must succeed
    // before dm_ is built on the session. An ASSERT that fails here keeps the test body from
    // running.
    void SetUp() override
    {
        const QString raiz = entorno_.raiz();
        base_ = raiz + QStringLiteral("/empresa.db");
        demodb::crearDemoSqlite(base_, false);

        const QString estado = raiz + QStringLiteral("/afip.xml");
        QFile archivo(estado);
        // The state file is written and closed before the simulator is given its path, so that the
        // content is complete on disk by then.
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write(kEstadoAfip.toUtf8());
        archivo.close();
        simulador_ = std::make_unique<authtest::SimuladorAfip>(pki().toStdString(), estado.toStdString());
        // Everything the program will use points at this test's own pieces: the database just
        // made, the simulator's two service addresses and the certificates from pki().
        instalacion::OpcionesDemo opciones;
        opciones.carpeta = raiz + QStringLiteral("/instalacion");
        opciones.baseSqlite = base_;
        opciones.directorioBiblioteca = QString::fromStdString(authtest::carpetaBiblioteca());
        opciones.urlWsaa = QString::fromStdString(simulador_->urlWsaa());
        opciones.urlWsfe = QString::fromStdString(simulador_->urlWsfe());
        opciones.autoridad = pki("ca.pem");
        opciones.certificado = pki("client.pem");
        opciones.clavePrivada = pki("client.key");
        demo_ = testsupport::InstalarDemo(opciones);

        // The books dialog is answered with a print to files in a folder of the test's own:
        // no print system needed.
        impresos_ = raiz + QStringLiteral("/impresos");
        QDir().mkpath(impresos_);

        // These are static calls, so what they reset belongs to the process and not to the
        // fixture: without them a test could start with what the previous one left. The second one
        // is repeated in TearDown.
        logfile::TLogFile::ReiniciarParaPruebas();
        authorization::TNvElectronicSalesAr::ReiniciarParaPruebas();
        QString mensaje;
        ASSERT_TRUE(testsupport::IngresarDemo(mensaje, QCoreApplication::applicationDirPath() + u'/'))
            << mensaje.toStdString();

        // A second connection to the same database file, apart from the one the program works
        // with. Tests use it to change data behind the window's back and to read what was really
        // stored.
        otra_.abrir(QStringLiteral("Provider=SQLite;Data Source=") + base_);
        // Built on the session's editing connection, so it can exist only after the login above,
        // and TearDown must drop it before logging out.
        dm_ = std::make_unique<store::TdmFacturaElectronicaAR>(&session::Sesion().Edicion());

        errores_.clear();
        mensajes_.clear();
        dialogos_.clear();
        // The hook captures this fixture, so TearDown clears it. The program's own exceptions
        // carry their text as a QString and are told apart by the cast; for others what() is read
        // as UTF-8.
        framework::TAplicacion::OnException = [this](const std::exception& e) {
            const auto* propia = dynamic_cast<const infra::Exception*>(&e);
            errores_ << (propia ? propia->message() : QString::fromUtf8(e.what()));
        };
        TfrmFacturaElectronicaAR::MostrarMensaje = [this](QWidget*, const QString& texto) { mensajes_ << texto; };
        // The dialog is noted by class name before it is answered, so dialogos_ keeps the order in
        // which dialogs were handed over. With no respuesta_ set the answer is a rejection, as if
        // the user had cancelled; the dialog's own exec() does not run.
        TfrmFacturaElectronicaAR::EjecutarDialogo = [this](QDialog& d) {
            dialogos_ << QString::fromLatin1(d.metaObject()->className());
            return respuesta_ ? respuesta_(d) : int(QDialog::Rejected);
        };
    }

    // Takes things down in the reverse order of SetUp: the window first, because it was created
    // with a reference to *dm_, then dm_, then the session that dm_ was built on.
    void TearDown() override
    {
        // Where the test has already destroyed the window the QPointer is null, and deleting null
        // does nothing.
        delete ventana_.data();
        dm_.reset();
        // Puts back a hook that really runs the dialog, since the one set in SetUp refers to this
        // fixture.
        TfrmFacturaElectronicaAR::EjecutarDialogo = [](QDialog& d) { return d.exec(); };
        framework::TAplicacion::OnException = nullptr;
        testsupport::SalirDemo();
        authorization::TNvElectronicSalesAr::ReiniciarParaPruebas();
    }

    // The command line for this test's installation. Tests hand the result to
    // LineaComandos::Establecer before abrir(), because the window acts on it while it starts.
    QStringList argumentos(const QStringList& extra) const { return testsupport::ArgumentosDemo(demo_, extra); }

    // Created and shown as the start-up does, with the queued step run.
    TfrmFacturaElectronicaAR& abrir()
    {
        // The window keeps working on *dm_, so dm_ must outlive it. A test may delete the window
        // and call this again to see what a second start finds.
        ventana_ = framework::TFrmAncestroInicial::Crear<TfrmFacturaElectronicaAR>(*dm_);
        ventana_->show();
        // Two passes, so that work which the first pass leaves queued also gets its turn before
        // the test looks at the window.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *ventana_;
    }

    // The window's controls. Valid only while a window exists, that is after abrir() and until the
    // window is deleted.
    Ui::frmFacturaElectronicaAR& c() { return ventana_->Controles(); }

    // Runs an action as the user would find it at that moment. It returns once the action is over,
    // since the dialogs it opens are answered by the hook, and the queued work that follows has
    // had a pass too.
    void ejecutar(QAction* accion)
    {
        // QAction::trigger() does nothing on a disabled action, so the enabled states are brought
        // up to date first; otherwise an action enabled by the test's last step could be skipped
        // in silence.
        ventana_->ActualizarAcciones();
        accion->trigger();
        QCoreApplication::processEvents();
    }

    // The first column of the first row. With no row it gives an invalid QVariant, which reads as
    // 0 or as an empty string, so a test for which "no row" matters must assert on it separately.
    QVariant uno(const QString& sql)
    {
        QSqlQuery q = otra_.consultar(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // Counts the vouchers still waiting: states 'P' and 'R', an empty one, and null, which
    // coalesce turns into empty. Tests that want vouchers out of the way set 'Z', which this list
    // does not contain.
    int pendientesEnBase()
    {
        return uno(QStringLiteral("SELECT COUNT(*) FROM gva12de WHERE coalesce(estado_de,'') IN ('P','R','')")).toInt();
    }

    // Lists every authorized voucher since 2000.
    void listarAutorizados()
    {
        // A start date far back takes in all of the demo's vouchers. The ASSERTs below end only
        // this helper and not the test that called it, though the failure is still recorded.
        c().cxdeEmisDesde->setDate(QDate(2000, 1, 1));
        ejecutar(ventana_->actObtenerProcesados);
        ASSERT_EQ(errores_, QStringList());
        ASSERT_GT(dm_->dxMDProcesados().filas(), 0);
    }

    // Declared first and so destroyed last: the database, the simulator's state and the other
    // files of the test live in its folder while the members below are still in use.
    testsupport::EntornoAislado entorno_;
    std::unique_ptr<authtest::SimuladorAfip> simulador_;
    QString base_;
    // In the books dialog `d`, every book prints to files in impresos_, as the printer choice
    // would set it.
    void imprimirEnArchivos(QDialog& d)
    {
        // Dialogs of another class pass through untouched, so an answer function can call this for
        // each dialog it is given without asking first which one it is.
        auto* libros = qobject_cast<ui::TfrmDestinosImp*>(&d);
        if (!libros)
            return;
        // The printer selector is global to the class. It is replaced just for the loop below, in
        // which choosing a printer for a book calls this function, and the previous one is put
        // back at once.
        const auto anterior =
            ui::TfrmDestinosImp::EstablecerSelectorImpresora([&](QWidget*, emission::DestinoImpresion& destino) {
                // The first part of the destination stays empty and the second is the folder.
                // Returning true means the user accepted the choice.
                destino = {{}, impresos_};
                return true;
            });
        // One row for each book in the table behind the dialog; the row number is what
        // ElegirImpresora takes.
        for (int fila = 0; fila < dm_->dxMDTalonarios().filas(); ++fila)
            libros->ElegirImpresora(fila);
        ui::TfrmDestinosImp::EstablecerSelectorImpresora(anterior);
    }
    // The names of the files printed so far; empty if nothing was printed. The folder belongs to
    // the test, so files of other tests cannot appear in it.
    QStringList impresos() const { return QDir(impresos_).entryList(QDir::Files); }

    QString impresos_;
    instalacion::Demo demo_;
    infra::Conexion otra_;
    std::unique_ptr<store::TdmFacturaElectronicaAR> dm_;
    // A QPointer turns null by itself when the window is destroyed, so the tests and TearDown can
    // delete the window or find it already gone without a dangling pointer.
    QPointer<TfrmFacturaElectronicaAR> ventana_;
    QStringList errores_, mensajes_, dialogos_;
    // The user's answer to a dialog: it may fill in controls, and it returns the dialog's result
    // code. It is called for each dialog in turn, so a run that opens the books dialog and then
    // the summary calls it twice.
    std::function<int(QDialog&)> respuesta_;
};

// The window reopens where and as large as the user left it.
TEST_F(VentanaPrincipal, TheWindowReopensWhereAndAsLargeAsTheUserLeftIt)
{
    // The default size must hold when nothing has been stored yet, which is the case here because
    // the installation is new for each test.
    EXPECT_EQ(abrir().size(), QSize(800, 600));  // the first time
    ventana_->resize(1010, 690);
    ventana_->move(37, 41);
    QCoreApplication::processEvents();
    // Taken after the events have run, so that it is the geometry the window really ended up with
    // and not the one asked for. The second window is compared with this.
    const QRect dejada = ventana_->geometry();
    // Destroying the window is all that happens between the two openings, so the geometry must
    // have been stored by the time its destructor has finished.
    delete ventana_.data();
    EXPECT_EQ(abrir().geometry(), dejada);
}

// Tab leaves a grid for the next control; Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp go
// through the tabs; every action of the bar has a key, shown in its tool tip and menu item.
TEST_F(VentanaPrincipal, TheKeyboardMovesBetweenControlsAndTabs)
{
    TfrmFacturaElectronicaAR& v = abrir();
    v.activateWindow();
    // Keyboard focus exists only in the active window. Setting it directly avoids waiting for the
    // window system, which may not activate a window by itself in a test.
    QApplication::setActiveWindow(&v);
    QTreeView* grilla = c().cxGPendientes;
    grilla->setFocus();
    ASSERT_TRUE(grilla->hasFocus());
    QTest::keyClick(grilla, Qt::Key_Tab);
    EXPECT_FALSE(grilla->hasFocus());
    EXPECT_NE(QApplication::focusWidget(), nullptr);

    // Each step starts on the tab where the previous one ended, so the order of the rows matters.
    // There are two tabs: from the pending one Ctrl+Tab goes to the authorized one, a second
    // Ctrl+Tab wraps round to the pending one, and Ctrl+Shift+Tab wraps back the other way.
    // Ctrl+PgUp and Ctrl+PgDn then go one back and one forward.
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        QWidget* pestana;
    } pasos[] = {
        {Qt::Key_Tab, Qt::ControlModifier, c().cxTSprocesadas},
        {Qt::Key_Tab, Qt::ControlModifier, c().cxTSPendientes},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, c().cxTSprocesadas},
        {Qt::Key_PageUp, Qt::ControlModifier, c().cxTSPendientes},
        {Qt::Key_PageDown, Qt::ControlModifier, c().cxTSprocesadas},
    };
    for (const auto& paso : pasos) {
        // The key goes to whatever holds the focus at that step, since changing tabs moves it, and
        // to the window itself if nothing does. This way a control that eats the key makes the
        // step fail.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &v, paso.tecla, paso.modificadores);
        EXPECT_EQ(c().pcFE->currentWidget(), paso.pestana)
            << QKeySequence(paso.tecla | paso.modificadores).toString().toStdString();
    }

    // Every action of the bar and of the window's buttons has a key, in its tool tip too.
    QList<QAction*> acciones = {v.ActObtenerCAE, v.actObtenerProcesados, v.actSeleccionar, v.actImprimirCompProcesados};
    // Takes in the bar's actions that the user sees as commands: hidden ones, separators, those
    // that open a menu and those without a caption are left out, because no key is asked of them.
    for (const QToolBar* barra : v.findChildren<QToolBar*>())
        for (QAction* accion : barra->actions())
            if (accion->isVisible() && !accion->isSeparator() && !accion->menu() && !accion->text().isEmpty())
                acciones << accion;
    // Four actions were put in by hand, so more than six means that the bars gave at least three;
    // an empty bar would otherwise let the loop pass without proof.
    ASSERT_GT(acciones.size(), 6);
    for (QAction* accion : acciones) {
        SCOPED_TRACE(accion->objectName().toStdString());
        ASSERT_FALSE(accion->shortcut().isEmpty());
        // The tool tip must end with the key in native notation, for example " (F9)" for an action
        // whose shortcut is F9.
        EXPECT_TRUE(accion->toolTip().endsWith(" (" + accion->shortcut().toString(QKeySequence::NativeText) + ")"))
            << accion->toolTip().toStdString();
    }
    // "Parámetros" by its key.
    QString abierto;
    // Replaces the answer for the rest of the test; the dialog is only identified and then
    // rejected, so no setting changes.
    respuesta_ = [&](QDialog& d) {
        abierto = QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    QTest::keyClick(&v, Qt::Key_F2);
    EXPECT_EQ(abierto, "ui::TfrmConfigureAppFE");
}

// At the demo's data on a 1366 by 768 screen no caption is cut.
TEST_F(VentanaPrincipal, NoCaptionIsCut)
{
    TfrmFacturaElectronicaAR& v = abrir();
    listarAutorizados();
    // The window has to fit the screen before the widths below mean anything: a window grown past
    // the screen would show its captions whole and still be cut for the user.
    ASSERT_LE(v.frameGeometry().width(), 1366);
    ASSERT_LE(v.frameGeometry().height(), 768);
    // Both tabs are visited because the controls of the page that is not current are not visible,
    // and the loops skip what is not visible.
    for (QWidget* pestana : {c().cxTSPendientes, c().cxTSprocesadas}) {
        c().pcFE->setCurrentWidget(pestana);
        QCoreApplication::processEvents();
        for (const QLabel* l : v.findChildren<QLabel*>()) {
            // A label that wraps can grow in height instead, so its width says nothing about a cut
            // text.
            if (!l->isVisible() || l->wordWrap() || l->text().isEmpty())
                continue;
            EXPECT_GE(l->width(), l->sizeHint().width())
                << l->objectName().toStdString() << ": " << l->text().toStdString();
        }
        for (const QAbstractButton* b : v.findChildren<QAbstractButton*>()) {
            // The auxiliary button that takes the focus is hidden by having no size.
            if (!b->isVisible() || b->text().isEmpty() || b->objectName() == "BtnAuxiliar")
                continue;
            EXPECT_GE(b->width(), b->sizeHint().width())
                << b->objectName().toStdString() << ": " << b->text().toStdString();
        }
        for (const QHeaderView* h : v.findChildren<QHeaderView*>()) {
            if (!h->isVisible() || h->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < h->count(); ++i) {
                const QString titulo = h->model()->headerData(i, Qt::Horizontal).toString();
                // A column without a title or hidden has nothing that could be cut.
                if (h->isSectionHidden(i) || titulo.isEmpty())
                    continue;
                // Compares the section with the bare text width, without the header's margins, so
                // this is the least a title needs.
                EXPECT_GE(h->sectionSize(i), h->fontMetrics().horizontalAdvance(titulo)) << titulo.toStdString();
            }
        }
    }
}

// A certificate about to expire is seen at every start, in the status bar.
TEST_F(VentanaPrincipal, ACertificateAboutToExpireIsShownAtStart)
{
    // A day in seconds: 24 * 3600 = 86400. The validity below is given as offsets from now in this
    // unit.
    constexpr long kDia = 24 * 3600;
    const QString certificado = pki("client.pem"), clave = pki("client.key");
    // These files are the ones shared by the whole program, so both are read into memory before
    // they are overwritten and closed again before they are written.
    QFile c1(certificado), c2(clave);
    ASSERT_TRUE(c1.open(QIODevice::ReadOnly) && c2.open(QIODevice::ReadOnly));
    const QByteArray original = c1.readAll(), claveOriginal = c2.readAll();
    c1.close();
    c2.close();
    // The guard runs on every way out, also when an ASSERT returns early; without it the later
    // tests would log in with a certificate about to expire.
    const auto restaurar = qScopeGuard([&] {
        QFile a(certificado), b(clave);
        if (a.open(QIODevice::WriteOnly))
            a.write(original);
        if (b.open(QIODevice::WriteOnly))
            b.write(claveOriginal);
    });
    // Valid from 355 days ago until 10 days from now. It is written after SetUp's login and before
    // the window opens, so the notice depends on the certificate being read at that point.
    testsupport::escribirCertificado(certificado.toStdString(), clave.toStdString(), -355 * kDia, 10 * kDia);
    TfrmFacturaElectronicaAR& v = abrir();
    // isVisibleTo asks whether the label would show with its window, whatever the state of the
    // window itself on screen.
    EXPECT_TRUE(c().lblAvisoCertificado->isVisibleTo(&v));
    EXPECT_TRUE(c().lblAvisoCertificado->text().startsWith("El certificado de la A.F.I.P. vence el " +
                                                           QDate::currentDate().addDays(10).toString("dd/MM/yyyy") +
                                                           " (en 10 días)"))
        << c().lblAvisoCertificado->text().toStdString();
}

// Checks the state right after a normal start, before any action: titles, filters, grouping,
// columns, footer and menus. The expected groups and sums are worked out here from the rows of the
// list and compared with what the window shows.
TEST_F(VentanaPrincipal, FirstShowingFillsThePendingTabGroupedByBook)
{
    TfrmFacturaElectronicaAR& v = abrir();
    EXPECT_EQ(v.windowTitle(), "Administración de comprobantes electrónicos");
    EXPECT_EQ(v.size(), QSize(800, 600));
    EXPECT_EQ(c().pcFE->currentWidget(), c().cxTSPendientes);
    EXPECT_EQ(c().dxStatusBarBottomPanel1->text(), session::Sesion().Logueo().NombreEmpresa());
    EXPECT_EQ(c().dxStatusBarBottomPanel2->text(), session::Sesion().Logueo().NombreUsuario());
    EXPECT_FALSE(c().lblAvisoCertificado->isVisibleTo(&v));  // the certificate lasts years
    EXPECT_EQ(framework::TAplicacion::ArchivoAyuda(), QCoreApplication::applicationDirPath() + "/ayuda/index.html");
    EXPECT_EQ(v.ContextoAyuda(), 12900);
    EXPECT_EQ(c().cxdeEmisDesde->date(), QDate::currentDate());
    EXPECT_FALSE(c().cxcbPendImp->isChecked());
    // The number filter is a masked edit: with nothing typed it still shows its blanks and the
    // dash, so it is compared with that text and not with an empty one.
    EXPECT_EQ(c().cxmeCompDesde->displayText(), "     -        ");

    // One group per book, every group open, its vouchers in ascending number.
    const store::ModeloPendientes& pendientes = dm_->ADOQPendientes();
    ASSERT_GT(pendientes.filas(), 0);
    QAbstractItemModel* arbol = c().cxGPendientes->model();
    // A set, so each book counts once; its size is the number of groups the tree must have.
    QSet<QString> libros;
    for (int i = 0; i < pendientes.filas(); ++i)
        libros << pendientes.valor(i, "talonario").toString();
    ASSERT_EQ(arbol->rowCount(), libros.size());
    const int nComp = pendientes.indice("N_Comp");
    int vistas = 0;
    for (int g = 0; g < arbol->rowCount(); ++g) {
        const QModelIndex grupo = arbol->index(g, 0);
        EXPECT_TRUE(c().cxGPendientes->isExpanded(grupo));
        EXPECT_TRUE(grupo.data().toString().startsWith("Talonario: "));
        // The numbers are compared as text. That gives the numeric order because they have a fixed
        // width with leading zeros, so A000100000005 comes before A000100000012.
        for (int r = 1; r < arbol->rowCount(grupo); ++r)
            EXPECT_LT(arbol->index(r - 1, nComp, grupo).data().toString(),
                      arbol->index(r, nComp, grupo).data().toString());
        vistas += arbol->rowCount(grupo);
    }
    // The rows of all groups together must be the rows of the list, so that grouping neither loses
    // a voucher nor shows one twice.
    EXPECT_EQ(vistas, pendientes.filas());

    // Visible columns in the stated order; the book is only the grouping.
    QHeaderView* cabecera = c().cxGPendientes->header();
    // p is a position on screen and logicalIndex(p) the column of the model found there. Going by
    // position gives the order the user sees, which can differ from the model's.
    QStringList visibles;
    for (int p = 0; p < cabecera->count(); ++p)
        if (!cabecera->isSectionHidden(cabecera->logicalIndex(p)))
            visibles << pendientes.columnas()[cabecera->logicalIndex(p)].campo.nombre;
    EXPECT_EQ(visibles, QStringList({"calc_estado", "calc_consulta", "T_Comp", "N_Comp", "Fecha_Emis", "cod_client",
                                     "razon_soci", "mon_cte", "Importe", "unidades", "cotiz"}));
    // Every column at least as wide as its title.
    for (int p = 0; p < cabecera->count(); ++p) {
        const int c = cabecera->logicalIndex(p);
        if (cabecera->isSectionHidden(c))
            continue;
        const QString titulo = pendientes.headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(cabecera->sectionSize(c), cabecera->fontMetrics().horizontalAdvance(titulo)) << titulo.toStdString();
    }

    // The footer sums in pesos, each voucher at its own rate, the waiting ones apart from the
    // ones rejected or not sent, with the company's mask.
    double esperando = 0, conProblemas = 0;
    // Counts the vouchers in another currency. At least one is required below, or the sum would
    // come out right even if the rate were not applied at all.
    int extranjeros = 0;
    for (int i = 0; i < pendientes.filas(); ++i) {
        const bool local = pendientes.valor(i, "mon_cte").toString() == "Local";
        extranjeros += !local;
        // Each voucher is converted and rounded to cents before it is added. For example 100.10 at
        // a rate of 1.005 is 100.6005 and counts as 100.60. Rounding only the total could differ
        // from the footer by some cents.
        const double pesos = std::round(pendientes.valor(i, "Importe").toDouble() *
                                        (local ? 1 : pendientes.valor(i, "cotiz").toDouble()) * 100) /
                             100;
        (pendientes.valor(i, "estado_de").toString().startsWith('R') ? conProblemas : esperando) += pesos;
    }
    ASSERT_GT(extranjeros, 0);
    // The mask comes from the session, so the expected text follows the company's own number
    // format.
    const QString mascara = session::Sesion().Formatos().Importes();
    EXPECT_EQ(v.TotalImportePendientes(), "Pendientes: $ " + infra::FormatearNumero(esperando, mascara) +
                                              "   Rechazados o no enviados: $ " +
                                              infra::FormatearNumero(conProblemas, mascara));

    // Menus and bar: "&Archivo" first, the three new items in the configuration menu.
    ASSERT_FALSE(v.menuBar()->actions().isEmpty());
    EXPECT_EQ(v.menuBar()->actions().first()->text(), "&Archivo");
    if (v.dxBarConfig) {
        const QList<QAction*> config = v.dxBarConfig->actions();
        EXPECT_TRUE(config.contains(v.actParametros) && config.contains(v.actEstadoAfip));
    }
    if (v.Utiles) {
        EXPECT_FALSE(v.Utiles->actions().contains(v.actActualizar));
    }
    // Actions that exist in the window but must not be offered; a null one is simply not there and
    // passes.
    for (QAction* oculta : {v.actFirst, v.actPrior, v.actNext, v.actLast, v.actImprimir, v.ActPerfil})
        if (oculta) {
            EXPECT_FALSE(oculta->isVisible()) << oculta->objectName().toStdString();
        }
}

// Goes through three situations in turn: pending vouchers but nothing listed as authorized, no
// pending voucher, and a filled authorized list. The enabled states are recalculated by hand
// before they are read.
TEST_F(VentanaPrincipal, ActionsFollowTheirRules)
{
    TfrmFacturaElectronicaAR& v = abrir();
    v.ActualizarAcciones();
    EXPECT_TRUE(v.ActObtenerCAE->isEnabled());
    EXPECT_TRUE(c().cxBObtenerCAE->isEnabled());
    EXPECT_EQ(c().cxBObtenerCAE->text(), "Obtener C.A.E.");
    EXPECT_TRUE(v.actObtenerProcesados->isEnabled());
    // Nothing listed yet on the authorized tab.
    EXPECT_FALSE(v.actImprimirCompProcesados->isEnabled());
    EXPECT_FALSE(c().cxBEnviarA->isEnabled());
    EXPECT_FALSE(v.actSeleccionar->isEnabled());

    // No pending voucher: nothing to send; "Actualizar" finds them again.
    otra_.ejecutar("UPDATE gva12de SET estado_de = 'Z' WHERE coalesce(estado_de,'') IN ('P','R','')");
    // The state was changed through the other connection, so the window's list still holds the old
    // rows until this reads them again. With 'Z' no row counts as pending.
    ejecutar(v.actActualizar);
    v.ActualizarAcciones();
    EXPECT_EQ(dm_->ADOQPendientes().filas(), 0);
    EXPECT_FALSE(v.ActObtenerCAE->isEnabled());
    // All of them come back as 'P', including those that were rejected or blank before. The checks
    // that follow need just that there are some.
    otra_.ejecutar("UPDATE gva12de SET estado_de = 'P' WHERE estado_de = 'Z'");
    ejecutar(v.actActualizar);
    v.ActualizarAcciones();
    EXPECT_GT(dm_->ADOQPendientes().filas(), 0);
    EXPECT_TRUE(v.ActObtenerCAE->isEnabled());
    EXPECT_GT(c().cxGPendientes->model()->rowCount(), 0);

    listarAutorizados();
    v.ActualizarAcciones();
    EXPECT_TRUE(v.actImprimirCompProcesados->isEnabled());
    EXPECT_TRUE(c().cxBEnviarA->isEnabled());
    EXPECT_TRUE(v.actSeleccionar->isEnabled());
}

// One combination of filters and what must come of it. The error and the control that takes the
// focus belong together: both are null when the filter is accepted.
struct CasoFiltro {
    // Names the case in the test's name, through PorNombre, so it holds letters only.
    const char* nombre;
    QDate desde, hasta;
    const char* compDesde;
    const char* compHasta;
    const char* error;  // null: listed
    const char* enfocado;
};

// The same fixture, run once for each CasoFiltro, so each case has its own installation and
// window.
class FiltroAutorizados : public VentanaPrincipal, public ::testing::WithParamInterface<CasoFiltro> {};

TEST_P(FiltroAutorizados, WrongRangesStopBeforeTheQuery)
{
    const CasoFiltro& caso = GetParam();
    abrir();
    int consultas = 0;
    // A listing resets the model of the authorized grid, so the number of resets tells whether one
    // took place. The connection is made after abrir(), so anything the start does is not counted.
    QObject::connect(&dm_->dxMDProcesados(), &QAbstractItemModel::modelReset, [&] { ++consultas; });
    c().cxdeEmisDesde->setDate(caso.desde);
    c().cxdeEmisHasta->setDate(caso.hasta);
    c().cxmeCompDesde->setText(QString::fromLatin1(caso.compDesde));
    c().cxmeCompHasta->setText(QString::fromLatin1(caso.compHasta));
    ejecutar(ventana_->actObtenerProcesados);
    // An accepted filter must lead to a listing, but not necessarily to rows: the dates of these
    // cases take in today only.
    if (!caso.error) {
        EXPECT_EQ(errores_, QStringList());
        EXPECT_GT(consultas, 0);
        return;
    }
    // Three things must hold together when a filter is refused: the exact text, no listing, and
    // the focus on the control to correct.
    EXPECT_EQ(errores_, QStringList{QString::fromUtf8(caso.error)});
    EXPECT_EQ(consultas, 0);
    // The window's own focus widget is asked, which holds even if the window is not the active
    // one. With none, the name is empty and the check fails instead of crashing.
    EXPECT_EQ(ventana_->focusWidget() ? ventana_->focusWidget()->objectName() : QString(),
              QString::fromLatin1(caso.enfocado));
}

// Taken once as the program starts, so all cases compare the same day even if midnight passes
// while the tests run.
const QDate kHoy = QDate::currentDate();

// The cases lie on both sides of each limit. Equal dates pass and a start one day later is
// refused. For numbers, 2 to 9 passes and 9 to 2 is refused, and so is 2 with an empty end, which
// counts as smaller than any start.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroAutorizados,
    ::testing::Values(CasoFiltro{"FechasIguales", kHoy, kHoy, "", "", nullptr, nullptr},
                      CasoFiltro{"DesdeUnDiaDespues", kHoy.addDays(1), kHoy, "", "",
                                 "La fecha de imisión desde no puede ser superior a la fecha hasta", "cxdeEmisDesde"},
                      CasoFiltro{"NumeroDesdeSinHasta", kHoy, kHoy, "A0001-00000002", "",
                                 "El número de comprobante desde es mayor al numero de comprobante hasta",
                                 "cxmeCompDesde"},
                      CasoFiltro{"NumerosInvertidos", kHoy, kHoy, "A0001-00000009", "A0001-00000002",
                                 "El número de comprobante desde es mayor al numero de comprobante hasta",
                                 "cxmeCompDesde"},
                      CasoFiltro{"NumerosEnOrden", kHoy, kHoy, "A0001-00000002", "A0001-00000009", nullptr, nullptr}),
    testsupport::PorNombre());

// With the dates' group unchecked and no other filter chosen (a lookup never picks a
// customer, seller, book or type by itself), every authorized voucher is listed.
TEST_F(VentanaPrincipal, WithoutDatesEveryAuthorizedVoucherIsListed)
{
    abrir();
    // The dates are deliberately the wrong way round, a combination that is refused while the
    // group is checked. If the unchecked group were still read, the test would see that error.
    c().cxdeEmisDesde->setDate(kHoy.addDays(1));
    c().cxdeEmisHasta->setDate(kHoy);
    c().gbFechaEmision->setChecked(false);
    ejecutar(ventana_->actObtenerProcesados);
    EXPECT_EQ(errores_, QStringList());
    // The expected number comes from the database and not from the list, so rows dropped by an
    // unwanted filter are noticed.
    const int autorizados = uno("SELECT COUNT(*) FROM gva12de WHERE estado_de = 'A'").toInt();
    ASSERT_GT(autorizados, 0);
    EXPECT_EQ(dm_->dxMDProcesados().filas(), autorizados);
}

// An action run by key or menu does not take the focus from an edit by itself. The window must
// therefore give the edit its chance to validate, and stop without a message if the edit does not
// let go.
TEST_F(VentanaPrincipal, AnEditThatKeepsTheFocusStopsTheAction)
{
    abrir();
    QApplication::setActiveWindow(ventana_);
    int consultas = 0;
    QObject::connect(&dm_->dxMDProcesados(), &QAbstractItemModel::modelReset, [&] { ++consultas; });
    // With this date a listing would find vouchers, so the count of resets below is a real proof
    // that none was made.
    c().cxdeEmisDesde->setDate(QDate(2000, 1, 1));
    // This text does not validate: the edit keeps the focus and nothing is listed.
    framework::RetenerFoco(c().cxmeCompDesde, [](const QLineEdit*) { return false; });
    c().pcFE->setCurrentWidget(c().cxTSprocesadas);
    // The tab is changed first, because an edit on a page that is not shown cannot hold the focus.
    c().cxmeCompDesde->setFocus();
    c().cxmeCompDesde->setText("A0001-00000002");
    ASSERT_EQ(ventana_->focusWidget(), c().cxmeCompDesde);
    ejecutar(ventana_->actObtenerProcesados);
    EXPECT_EQ(consultas, 0);
    EXPECT_EQ(ventana_->focusWidget(), c().cxmeCompDesde);
    EXPECT_EQ(errores_, QStringList());
}

TEST_F(VentanaPrincipal, SelectAllTwiceLeavesNothingSelected)
{
    abrir();
    listarAutorizados();
    store::ModeloProcesados& procesados = dm_->dxMDProcesados();
    // The list has just been filled, and only this brings the select action up to date with it;
    // the check box clicked next works on that action.
    ventana_->ActualizarAcciones();
    // A click on the check box must leave the action and the box in the same state, and the rows
    // selected in the model that the sending reads.
    c().cxcbSeleccionar->click();
    EXPECT_TRUE(ventana_->actSeleccionar->isChecked());
    EXPECT_TRUE(c().cxcbSeleccionar->isChecked());
    for (int i = 0; i < procesados.filas(); ++i)
        EXPECT_TRUE(procesados.Seleccionado(i)) << i;

    c().cxcbSeleccionar->click();
    EXPECT_FALSE(ventana_->actSeleccionar->isChecked());
    EXPECT_FALSE(c().cxcbSeleccionar->isChecked());
    EXPECT_FALSE(dm_->HaySeleccionados());
}

TEST_F(VentanaPrincipal, SendingWithoutSelectionOpensNothing)
{
    abrir();
    listarAutorizados();
    // Created before the action so that a progress window which opens and closes during it is
    // still noticed.
    Mostradas progreso("ui::TfrmProgress");
    ejecutar(ventana_->actImprimirCompProcesados);
    EXPECT_EQ(errores_, QStringList{"Debe seleccionar al menos un comprobante."});
    EXPECT_EQ(dialogos_, QStringList());
    EXPECT_EQ(progreso.veces, 0);
}

TEST_F(VentanaPrincipal, CancellingTheBooksDialogRequestsNoCae)
{
    abrir();
    // Read after the window is open, as requests made until then do not matter; what counts is
    // that the number does not rise.
    const int pedidos = simulador_->contador("requests");
    const int pendientes = pendientesEnBase();
    Mostradas progreso("ui::TfrmProgress");
    respuesta_ = [](QDialog&) { return int(QDialog::Rejected); };
    ejecutar(ventana_->ActObtenerCAE);
    EXPECT_EQ(errores_, QStringList());
    EXPECT_EQ(dialogos_, QStringList{"ui::TfrmDestinosImp"});
    EXPECT_EQ(progreso.veces, 0);
    // The window hooks itself into dm_ to show progress. After a cancelled run the hook must be
    // empty, or dm_ would call into a window that is gone.
    EXPECT_FALSE(dm_->OnProgreso);
    EXPECT_EQ(pendientesEnBase(), pendientes);
    EXPECT_EQ(simulador_->contador("requests"), pedidos);
}

// "Cancelar" in the progress window, pressed before the first request goes, sends nothing: the
// vouchers stay pending as they were and the summary says why.
TEST_F(VentanaPrincipal, CancellingTheRunFromItsWindowSendsNothingMore)
{
    abrir();
    const int pedidos = simulador_->contador("requests");
    const int pendientes = pendientesEnBase();
    // The number of rows the run would work on. With nothing sent, the summary must report exactly
    // that many as not sent.
    const int enVista = dm_->ADOQPendientes().filas();
    // The states and reasons of the vouchers joined into one text. Comparing it before and after
    // also shows a change from one pending state to another, which the count alone would miss.
    const QString estados = uno("SELECT group_concat(coalesce(estado_de,'') || mo_rechazo, '|') FROM gva12de").toString();
    // Presses the button from inside the Show event of the progress window, the earliest moment
    // the user could reach it, and so ahead of the first request.
    class AlMostrarse : public QObject {
    public:
        AlMostrarse() { qApp->installEventFilter(this); }
        ~AlMostrarse() override { qApp->removeEventFilter(this); }
        bool visible = false;

    protected:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<ui::TfrmProgress*>(o)) {
                auto* boton = o->findChild<QPushButton*>("btnCancelar");
                // Kept apart from the click: the test must also fail if the button exists but the
                // user could not see it.
                visible = boton && boton->isVisibleTo(static_cast<QWidget*>(o));
                if (boton)
                    boton->click();
            }
            return false;
        }
    } cancelar;
    QString resumen;
    respuesta_ = [&](QDialog& d) {
        // The header and the notes go into one text, separated by '|', so that the checks below
        // can look at both after the dialog is gone.
        if (auto* r = qobject_cast<ui::TfrmResumen*>(&d))
            resumen = r->Encabezado() + u'|' + r->Atencion().join(u'|');
        return int(QDialog::Accepted);
    };
    ejecutar(ventana_->ActObtenerCAE);
    EXPECT_EQ(errores_, QStringList());
    EXPECT_TRUE(cancelar.visible);
    EXPECT_EQ(simulador_->contador("requests"), pedidos);
    EXPECT_EQ(pendientesEnBase(), pendientes);
    EXPECT_EQ(uno("SELECT group_concat(coalesce(estado_de,'') || mo_rechazo, '|') FROM gva12de").toString(), estados);
    EXPECT_TRUE(resumen.startsWith(QStringLiteral("Autorizados: 0. Rechazados por la A.F.I.P.: 0. No enviados: %1.")
                                       .arg(enVista)))
        << resumen.toStdString();
    EXPECT_TRUE(resumen.contains("la corrida se canceló")) << resumen.toStdString();
}

TEST_F(VentanaPrincipal, NoCaeRunWhileAnotherProcessAuthorizes)
{
    abrir();
    // A second lock on the same output folder, held by this test until its end, plays the part of
    // the other process.
    store::BloqueoCae otroProceso(dm_->DirectorioSalida());
    ASSERT_TRUE(otroProceso.Tomar());
    const int pedidos = simulador_->contador("requests");
    const int pendientes = pendientesEnBase();
    Mostradas progreso("ui::TfrmProgress");
    // The books dialog would be accepted, so the lock alone is what stops the run.
    respuesta_ = [](QDialog&) { return int(QDialog::Accepted); };
    ejecutar(ventana_->ActObtenerCAE);
    EXPECT_EQ(errores_, QStringList{store::BloqueoCae::Mensaje()});
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_STRNE(w->metaObject()->className(), "ui::TfrmProgress");
    EXPECT_EQ(pendientesEnBase(), pendientes);
    EXPECT_EQ(simulador_->contador("requests"), pedidos);
}

TEST_F(VentanaPrincipal, KeyConfigurationShowsTheWindowActionsWithTheirKeys)
{
    abrir();
    // The demo's shortcut table gives "Obtener C.A.E." F9.
    EXPECT_EQ(ventana_->ActObtenerCAE->shortcut(), QKeySequence(Qt::Key_F9));
    QStringList filas;
    // The dialog for the keys can hold ejecutar() until it is closed, so the test cannot look at
    // it from the line after. The timer fires inside whatever event loop is showing it, reads its
    // rows and closes it.
    QTimer cerrar;
    QObject::connect(&cerrar, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialogo = qobject_cast<framework::TfrmConfigureKeys*>(w);
            // The timer may fire before the dialog is up; it then finds nothing and tries again 10
            // ms later.
            if (!dialogo || !dialogo->isVisible())
                continue;
            // Each row becomes one text of description and key, for example "Obtener C.A.E.=F9",
            // which is looked for below.
            QTreeWidget* arbol = dialogo->lbxAcciones();
            for (int i = 0; i < arbol->topLevelItemCount(); ++i)
                filas << arbol->topLevelItem(i)->text(framework::TfrmConfigureKeys::dxColDesc) + u'=' +
                             arbol->topLevelItem(i)->text(framework::TfrmConfigureKeys::dxColShortCut);
            dialogo->close();
            cerrar.stop();
        }
    });
    cerrar.start(10);
    ejecutar(ventana_->actConfigurarTeclas);
    EXPECT_TRUE(filas.contains("Obtener C.A.E.=F9")) << filas.join(" | ").toStdString();
    EXPECT_EQ(errores_, QStringList());
}

// Each window the clerk can meet opens its own page of the guide with F1: every help context of
// the table is some window's, and every window's context has its page beside the program.
TEST_F(VentanaPrincipal, EveryWindowOfTheProgramHasItsOwnPageOfTheGuide)
{
    // Walks through the windows one after another and notes the help context of each. At the end
    // the contexts found must be exactly those of the table: a page without a window and a window
    // without a page both fail.
    TfrmFacturaElectronicaAR& v = abrir();
    QMap<int, QString> vistos;  // context -> the window that has it
    // Inserting a context that is already there replaces its window. Two windows sharing a context
    // therefore leave one entry, and the name shown in a failure is that of the last.
    const auto anotar = [&](QWidget* ventana, const QString& cual) {
        vistos.insert(framework::ContextoAyudaDe(ventana), cual);
    };
    // The main window has one context for each tab, so it is noted twice, and the change back must
    // bring the first one again.
    anotar(&v, "pendientes");
    c().pcFE->setCurrentWidget(c().cxTSprocesadas);
    anotar(&v, "autorizados");
    c().pcFE->setCurrentWidget(c().cxTSPendientes);
    EXPECT_EQ(v.ContextoAyuda(), ui::kAyudaPendientes);

    // The dialogs as they are handed over to be shown; the progress window as it shows.
    class AlMostrarse : public QObject {
    public:
        explicit AlMostrarse(std::function<void(QWidget*)> f) : f_(std::move(f)) { qApp->installEventFilter(this); }
        ~AlMostrarse() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Child widgets get Show events as well; only top-level windows are passed on.
            if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
                f_(static_cast<QWidget*>(o));
            return false;
        }

    private:
        std::function<void(QWidget*)> f_;
    } progreso([&](QWidget* w) {
        if (qobject_cast<ui::TfrmProgress*>(w))
            anotar(w, "progreso");
    });
    // The context is read while the dialog is alive and before it is answered, as it would be when
    // the user presses F1.
    respuesta_ = [&](QDialog& d) {
        anotar(&d, d.windowTitle());
        // The CAE run goes on (CAE only), to show its progress and its summary.
        return int(qobject_cast<ui::TfrmDestinosImp*>(&d) && d.windowTitle() == "Obtener C.A.E." ? QDialog::Accepted
                                                                                                 : QDialog::Rejected);
    };
    ejecutar(ventana_->actParametros);
    ejecutar(ventana_->actObtenerUltNumComp);
    QTreeView* arbol = c().cxGPendientes;
    // Puts the current cell on the "Consultar" column of the first voucher of the first book,
    // because the handler called next works from the grid's current row.
    arbol->setCurrentIndex(
        arbol->model()->index(0, dm_->ADOQPendientes().indice("calc_consulta"), arbol->model()->index(0, 0)));
    ventana_->cxGPendientesDBTableView1calc_consultaPropertiesStartClick();
    ejecutar(ventana_->ActObtenerCAE);
    // Back to the main window, as the clerk is once the run's windows close.
    ventana_->activateWindow();
    // Lets the activation take effect before the next action is asked for.
    QCoreApplication::processEvents();
    listarAutorizados();
    ventana_->ActualizarAcciones();
    c().cxcbSeleccionar->click();
    // The same class of dialog opens here under another title, so it is noted and rejected:
    // nothing is printed or mailed in this test.
    ejecutar(ventana_->actImprimirCompProcesados);
    QTimer teclas;
    QObject::connect(&teclas, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialogo = qobject_cast<framework::TfrmConfigureKeys*>(w); dialogo && dialogo->isVisible()) {
                anotar(dialogo, "teclas");
                dialogo->close();
                teclas.stop();
            }
    });
    teclas.start(10);
    ejecutar(ventana_->actConfigurarTeclas);
    EXPECT_EQ(errores_, QStringList());

    QSet<int> tabla;
    for (const ui::PaginaContexto& p : ui::PaginasAyuda())
        tabla.insert(p.contexto);
    // Compared as sets, in both directions at once. The names of the windows visited are printed
    // on failure, which shows the one that is absent.
    EXPECT_EQ(QSet<int>(vistos.keyBegin(), vistos.keyEnd()), tabla) << vistos.values().join(", ").toStdString();
    const QDir guia = QFileInfo(framework::TAplicacion::ArchivoAyuda()).dir();
    for (auto it = vistos.cbegin(); it != vistos.cend(); ++it)
        EXPECT_TRUE(QFileInfo(guia.filePath(ui::PaginaAyuda(it.key()))).isFile())
            << it.value().toStdString() << " (" << it.key() << ")";
}

TEST_F(VentanaPrincipal, TheRejectionReasonOpensWithOneClick)
{
    // Written before the window opens, so its first list already has the rejected state. The CR
    // and LF make a reason of two lines, to see that both reach the window.
    otra_.ejecutar("UPDATE gva12de SET estado_de = 'R', mo_rechazo = 'Primera línea' || char(13) || char(10) || "
                   "'Segunda línea' WHERE coalesce(estado_de,'') IN ('P','R','')");
    abrir();
    QString leido;
    respuesta_ = [&](QDialog& d) {
        if (auto* log = qobject_cast<ui::TfrmLogAfip*>(&d))
            leido = log->texto();
        // The window with the reason is recognized by its class; its text is copied because the
        // dialog does not outlive the call.
        return int(QDialog::Accepted);
    };
    // The cell is found through the tree's own model: the first voucher below the first group, in
    // the column that shows "Consultar".
    QTreeView* arbol = c().cxGPendientes;
    const QModelIndex celda =
        arbol->model()->index(0, dm_->ADOQPendientes().indice("calc_consulta"), arbol->model()->index(0, 0));
    ASSERT_TRUE(celda.isValid());
    EXPECT_EQ(celda.data().toString(), "Consultar");
    // The click needs a point inside the viewport, so a cell that lies beyond its edge is brought
    // into view first.
    arbol->scrollTo(celda);
    // One click and no selection beforehand, since a single click has to be enough to open the
    // reason.
    clic(arbol->viewport(), arbol->visualRect(celda).center());
    EXPECT_EQ(dialogos_, QStringList{"ui::TfrmLogAfip"});
    // A reason that is not the authority's: the voucher never reached it.
    EXPECT_EQ(leido.split(QRegularExpression("\r?\n")),
              QStringList({"El comprobante no llegó a la A.F.I.P.; no fue rechazado por ella. Una vez resuelto el "
                           "motivo, vuelva a pedir su C.A.E.:",
                           "Primera línea", "Segunda línea"}));
    // The state shown in the same row must agree with the text: not sent, and not rejected,
    // although the stored state is 'R'.
    EXPECT_EQ(arbol->model()
                  ->index(0, dm_->ADOQPendientes().indice("calc_estado"), arbol->model()->index(0, 0))
                  .data()
                  .toString(),
              "No enviado");
}

// The whole way of one voucher: authorized at the simulator, printed to a file, mailed through the
// local server and summed up. Each outcome is checked where it ends up, in the database, in the
// folder and in the server's mailbox.
TEST_F(VentanaPrincipal, ObtainingAndEmittingAuthorizesPrintsAndMails)
{
    // Only FAC A 0001-00000005 pending: its book prints and mails.
    otra_.ejecutar("UPDATE gva12de SET estado_de = 'Z' WHERE coalesce(estado_de,'') IN ('P','R','') "
                   "AND NOT (t_comp = 'FAC' AND n_comp = 'A000100000005')");
    const QString donde = QStringLiteral(" WHERE t_comp = 'FAC' AND n_comp = 'A000100000005'");
    emisiontest::ServidorSmtp smtp(entorno_.raiz() + QStringLiteral("/smtp"), kUsuarioSmtp, kClaveSmtp, true, true);
    ASSERT_TRUE(smtp.iniciado()) << smtp.error().toStdString();

    abrir();
    // The server's port is known only once it is running, so port and CA file are handed to dm_
    // here and not by the installation.
    dm_->setPuertoSmtp(smtp.puerto());
    emission::OpcionesSmtp opciones;
    opciones.archivoCa = smtp.archivoCa();
    dm_->setOpcionesSmtp(opciones);
    ASSERT_EQ(dm_->ADOQPendientes().filas(), 1);
    // Read before the run, because the demo's counter may already be above zero; the check later
    // asks for one more.
    const int impresionesAntes = uno("SELECT cant_imp FROM gva12" + donde).toInt();
    Mostradas progreso("ui::TfrmProgress");
    QString resumen;
    respuesta_ = [&](QDialog& d) {
        // The choice to emit as well as authorize exists only in the books dialog. findChild gives
        // null in the summary, which is then just read and accepted.
        if (auto* emitir = d.findChild<QRadioButton*>("cxrbEmitirComp"))
            emitir->setChecked(true);
        if (auto* r = qobject_cast<ui::TfrmResumen*>(&d))
            resumen = r->Encabezado() + u'|' + r->Atencion().join(u'|');
        imprimirEnArchivos(d);
        return int(QDialog::Accepted);
    };
    ejecutar(ventana_->ActObtenerCAE);
    EXPECT_EQ(errores_, QStringList());
    // The run ends with its summary.
    EXPECT_EQ(dialogos_, QStringList({"ui::TfrmDestinosImp", "ui::TfrmResumen"}));
    // The text ends in '|' with nothing after it: no voucher needs attention.
    EXPECT_EQ(resumen, "Autorizados: 1. Rechazados por la A.F.I.P.: 0. No enviados: 0.\nImpresos: 1. Enviados por "
                       "correo: 1. No se pudieron imprimir: 0. No se pudieron enviar por correo: 0.|");
    EXPECT_EQ(progreso.veces, 1);
    // With the run over, no progress hook and no progress window may be left behind.
    EXPECT_FALSE(dm_->OnProgreso);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_STRNE(w->metaObject()->className(), "ui::TfrmProgress");

    // Authorized, printed and mailed, with both audits in the company database.
    EXPECT_EQ(uno("SELECT estado_de FROM gva12de" + donde).toString(), "A")
        << uno("SELECT mo_rechazo FROM gva12de" + donde).toString().toStdString();
    // A C.A.E. has 14 digits; here only its length is checked, as the simulator chooses the
    // number.
    EXPECT_EQ(uno("SELECT length(caicae) FROM gva12" + donde).toInt(), 14);
    EXPECT_EQ(simulador_->contador("authorized"), 1);
    EXPECT_EQ(uno("SELECT cant_imp FROM gva12" + donde).toInt(), impresionesAntes + 1);
    EXPECT_EQ(uno("SELECT substr(filler,1,2) FROM gva12de" + donde).toString().toInt(), 1);
    // The file is named after the voucher, type and number together: FAC and A000100000005.
    ASSERT_EQ(impresos(), QStringList{"FACA000100000005.pdf"});
    QFile pdf(impresos_ + QStringLiteral("/FACA000100000005.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with "%PDF", so a file that is empty or of another kind fails here.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    ASSERT_EQ(smtp.mensajes().size(), 1);
    EXPECT_EQ(smtp.mensajes()[0].adjuntos.size(), 4);
}

// "Probar correo" in the configuration menu mails the company's own address and shows the
// server's answer, or why the message did not go.
TEST_F(VentanaPrincipal, TheTestMailShowsTheServersAnswer)
{
    emisiontest::ServidorSmtp smtp(entorno_.raiz() + QStringLiteral("/smtp"), kUsuarioSmtp, kClaveSmtp, true, true);
    ASSERT_TRUE(smtp.iniciado()) << smtp.error().toStdString();
    // A port on which nobody listens, kept for the whole test so that connecting to it is refused.
    const emisiontest::PuertoCerrado cerrado;
    TfrmFacturaElectronicaAR& v = abrir();
    ASSERT_TRUE(v.dxBarConfig);
    EXPECT_TRUE(v.dxBarConfig->actions().contains(v.actProbarCorreo));
    EXPECT_EQ(v.actProbarCorreo->text(), "Probar correo");
    emission::OpcionesSmtp opciones;
    opciones.archivoCa = smtp.archivoCa();
    dm_->setOpcionesSmtp(opciones);
    // The expected sender and addressee is read from the company's own data and is also filled
    // into the texts below.
    const QString origen = uno("SELECT ori_mail FROM gva16").toString();
    const QString empresa = session::Sesion().Logueo().NombreEmpresa();
    // clang-format off
    const std::pair<int, QString> casos[] = {
        {smtp.puerto(),    "El servidor SMTP (127.0.0.1:%1, con STARTTLS) aceptó el mensaje de prueba para %2.\r\n"
                           "Respuesta del servidor: 250 2.0.0 Recibido el mensaje 1"},
        {cerrado.puerto(), "No se pudo enviar el mensaje de prueba a %2 por el servidor SMTP (127.0.0.1:%1, con "
                           "STARTTLS):\r\nSe ha producido un error al conectarse al servidor SMTP."},
    };
    // clang-format on
    for (const auto& [puerto, texto] : casos) {
        // The port tells the two cases apart in a failure.
        SCOPED_TRACE(puerto);
        // Cleared on each round, so that exactly one message belongs to the case being tried.
        mensajes_.clear();
        dm_->setPuertoSmtp(puerto);
        ejecutar(v.actProbarCorreo);
        EXPECT_EQ(errores_, QStringList());
        ASSERT_EQ(mensajes_.size(), 1);
        // In both texts %1 is the port and %2 the address. arg() fills the lowest number first, so
        // the order of the calls is right even where %2 stands before %1. Only the beginning is
        // compared, as the system may add its own detail after it.
        EXPECT_TRUE(mensajes_[0].startsWith(texto.arg(puerto).arg(origen))) << mensajes_[0].toStdString();
        EXPECT_FALSE(mensajes_[0].contains(kClaveSmtp));
    }
    // One message for two attempts: the second went to the closed port and must not have reached
    // the server.
    ASSERT_EQ(smtp.mensajes().size(), 1);
    EXPECT_EQ(smtp.mensajes()[0].para, QStringList{origen});
    EXPECT_EQ(smtp.mensajes()[0].nombreDe, empresa);
    EXPECT_EQ(smtp.mensajes()[0].asunto, "Prueba de correo de comprobantes electrónicos " + empresa);
}

// After "Enviar a" and after "Obtener C.A.E." with emission, the authorized grid shows the new
// print and mail counters, and the vouchers just authorized, without listing again.
TEST_F(VentanaPrincipal, TheAuthorizedGridShowsTheCountersAfterEachEmission)
{
    emisiontest::ServidorSmtp smtp(entorno_.raiz() + QStringLiteral("/smtp"), kUsuarioSmtp, kClaveSmtp, true, true);
    ASSERT_TRUE(smtp.iniciado()) << smtp.error().toStdString();
    abrir();
    dm_->setPuertoSmtp(smtp.puerto());
    emission::OpcionesSmtp opciones;
    opciones.archivoCa = smtp.archivoCa();
    dm_->setOpcionesSmtp(opciones);
    listarAutorizados();
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    // A voucher of the book that prints and mails, to a customer with an address.
    int fila = -1;
    // Looks for a voucher that will really be both printed and mailed: it must be of book 1 and
    // its customer's address must not be blank. It stops at the first one.
    for (int i = 0; i < p.filas() && fila < 0; ++i)
        if (p.valor(i, "talonario").toInt() == 1 && !p.valor(i, "e_mail").toString().trimmed().isEmpty())
            fila = i;
    ASSERT_GE(fila, 0);
    const QString nComp = p.valor(fila, "N_Comp").toString();
    // Ticks the row in the model, as the grid's check box would, so the sending finds exactly one
    // voucher.
    p.asignar(fila, "seleccion", true);
    // What the grid shows in a column of the voucher `numero`'s row; empty when it is not there.
    QAbstractItemModel* grilla = c().cxGrid1->model();
    // Reads through the grid's model and not through dm_, since the test is about what the user
    // sees. The row is found by its raw number, with the edit role, and the result is the text as
    // displayed.
    const auto celda = [&](const QString& numero, const char* campo) {
        const int columna = p.indice(QLatin1String(campo));
        for (int r = 0; r < grilla->rowCount(); ++r)
            if (grilla->index(r, p.indice("N_Comp")).data(Qt::EditRole).toString() == numero)
                return grilla->index(r, columna).data().toString();
        return QString();
    };
    // An empty or absent counter reads as 0, so the checks of "one more" below hold for a voucher
    // that was never printed or mailed.
    const int impresiones = celda(nComp, "cant_imp").toInt();
    const int correos = celda(nComp, "cant_mail").toInt();
    respuesta_ = [&](QDialog& d) {
        if (auto* emitir = d.findChild<QRadioButton*>("cxrbEmitirComp"))
            emitir->setChecked(true);
        imprimirEnArchivos(d);
        return int(QDialog::Accepted);
    };

    ejecutar(ventana_->actImprimirCompProcesados);
    EXPECT_EQ(errores_, QStringList());
    ASSERT_EQ(smtp.mensajes().size(), 1);
    // The grid is not listed again in between, so the new counters must have come from the
    // emission itself.
    EXPECT_EQ(celda(nComp, "cant_imp"), QString::number(impresiones + 1));
    EXPECT_EQ(celda(nComp, "cant_mail"), QString::number(correos + 1));
    EXPECT_FALSE(celda(nComp, "ult_mail").isEmpty());

    // Only FAC A 0001-00000005 pending: authorized, printed and mailed, and listed.
    otra_.ejecutar("UPDATE gva12de SET estado_de = 'Z' WHERE coalesce(estado_de,'') IN ('P','R','') "
                   "AND NOT (t_comp = 'FAC' AND n_comp = 'A000100000005')");
    ejecutar(ventana_->actActualizar);
    ASSERT_EQ(dm_->ADOQPendientes().filas(), 1);
    // Proves that the voucher was not in the grid before, so its row afterwards can only have been
    // added by the run.
    ASSERT_TRUE(celda("A000100000005", "cant_imp").isEmpty());
    ejecutar(ventana_->ActObtenerCAE);
    EXPECT_EQ(errores_, QStringList());
    ASSERT_EQ(smtp.mensajes().size(), 2);
    // First print and first mail of a voucher just authorized, so both counters stand at 1.
    EXPECT_EQ(celda("A000100000005", "cant_imp"), "1");
    EXPECT_EQ(celda("A000100000005", "cant_mail"), "1");
}

TEST_F(VentanaPrincipal, CommandLineSingleVoucherShowsItsMessageAndCloses)
{
    // The voucher is chosen from the data: the type of the lowest pending number first, and then
    // the lowest number of that type. Rejected ones are left out.
    const QString tComp =
        uno("SELECT t_comp FROM gva12de WHERE coalesce(estado_de,'') IN ('P','') ORDER BY n_comp").toString();
    const QString nComp = uno("SELECT n_comp FROM gva12de WHERE coalesce(estado_de,'') IN ('P','') AND t_comp = '" +
                              tComp + "' ORDER BY n_comp")
                              .toString();
    ASSERT_FALSE(nComp.isEmpty());
    // Type and first number with an empty last number ask for a single voucher. It has to be set
    // before abrir(), because the window runs the request as it starts.
    session::LineaComandos::Establecer(argumentos({tComp, nComp, QString()}));
    abrir();
    QCoreApplication::processEvents();
    EXPECT_EQ(errores_, QStringList());
    EXPECT_EQ(mensajes_.size(), 1);
    // The window may have been destroyed on closing or only hidden; both count as closed.
    EXPECT_TRUE(ventana_.isNull() || !ventana_->isVisible());
}

// The suite's shell waits for the process and reads its status: the window closes after an
// error too, and the status tells the stored outcome.
TEST_F(VentanaPrincipal, ACommandLineRunAlwaysClosesWithItsStatus)
{
    // Held by another process of the installation: the error is shown and the window closes.
    {
        // The lock lives in this block and ends with it. The second run below must find the folder
        // free, or it would end with the same error.
        session::LineaComandos::Establecer(argumentos({"FAC", "A000100000005", "A000100000005"}));
        store::BloqueoCae otroProceso(demo_.directorioTrabajo);
        ASSERT_TRUE(otroProceso.Tomar());
        abrir();
        QCoreApplication::processEvents();
        EXPECT_EQ(errores_, QStringList{store::BloqueoCae::Mensaje()});
        EXPECT_FALSE(ventana_->isVisible());
        // 2 stands for a run stopped by an error. The second half of this test gives 1 for a
        // voucher that was sent and rejected, and the range test gives 0 for one authorized.
        EXPECT_EQ(ventana_->EstadoSalida(), 2);
        // The first window goes before the next is made; ventana_ can hold only one.
        delete ventana_.data();
    }
    // Sent but rejected by the authority (its number is not the next one): 1.
    errores_.clear();
    // The authority's last number of this type is 4, so it expects 5. Asking for 6 directly makes
    // it refuse the voucher.
    session::LineaComandos::Establecer(argumentos({"FAC", "A000100000006", "A000100000006"}));
    abrir();
    QCoreApplication::processEvents();
    EXPECT_EQ(errores_, QStringList());
    ASSERT_EQ(mensajes_.size(), 1);
    EXPECT_TRUE(mensajes_[0].startsWith("De los 1 comprobantes desde el número A000100000006"))
        << mensajes_[0].toStdString();
    EXPECT_FALSE(ventana_->isVisible());
    EXPECT_EQ(ventana_->EstadoSalida(), 1);
}

// While a run or an emission goes on, the progress window is the only one that takes input
// and no action of the main window runs.
TEST_F(VentanaPrincipal, NothingStartsWhileARunOrAnEmissionGoesOn)
{
    abrir();
    listarAutorizados();
    const QList<QAction*> acciones = {ventana_->ActObtenerCAE, ventana_->actImprimirCompProcesados,
                                      ventana_->actObtenerProcesados, ventana_->actSeleccionar,
                                      ventana_->actActualizar};
    QStringList modales;
    int reinicios = 0;
    bool probado = false;
    // EnProceso() counts as 1 while a run goes on and as 0 otherwise, so only resets during a run
    // are added. Such a reset would take the rows away under the vouchers being worked on.
    QObject::connect(&dm_->ADOQPendientes(), &QAbstractItemModel::modelReset, [&] { reinicios += dm_->EnProceso(); });
    QObject::connect(&dm_->dxMDProcesados(), &QAbstractItemModel::modelReset, [&] { reinicios += dm_->EnProceso(); });
    // An interval of 0 makes the timer fire whenever events are processed, so it gets its turn
    // from inside the run, each time the progress window is kept alive.
    QTimer durante;
    QObject::connect(&durante, &QTimer::timeout, [&] {
        // Does its work once in each run: not before it has begun, and not again after the first
        // time, until probado is set back.
        if (!dm_->EnProceso() || probado)
            return;
        probado = true;
        QWidget* modal = QApplication::activeModalWidget();
        modales << (modal ? QString::fromLatin1(modal->metaObject()->className()) : QString());
        // The selection action can be toggled, so a false result alone is not enough: its state
        // must also be the same as before.
        const bool seleccion = ventana_->actSeleccionar->isChecked();
        // Through the action list, as buttons, menus and keys run them.
        for (QAction* accion : acciones)
            EXPECT_FALSE(ventana_->actLst()->Ejecutar(accion)) << accion->text().toStdString();
        EXPECT_EQ(ventana_->actSeleccionar->isChecked(), seleccion);
    });
    durante.start(0);

    respuesta_ = [](QDialog&) { return int(QDialog::Accepted); };
    ejecutar(ventana_->ActObtenerCAE);
    EXPECT_TRUE(probado);
    // Set back so that the second run, the emission, is tried as well. Both must leave it true, or
    // the timer never got its turn.
    probado = false;
    c().cxcbSeleccionar->click();
    ASSERT_TRUE(dm_->HaySeleccionados());
    ejecutar(ventana_->actImprimirCompProcesados);
    EXPECT_TRUE(probado);

    EXPECT_EQ(modales, QStringList({"ui::TfrmProgress", "ui::TfrmProgress"}));
    // One books dialog for each run: none opened from inside it.
    EXPECT_EQ(dialogos_,
              QStringList({"ui::TfrmDestinosImp", "ui::TfrmResumen", "ui::TfrmDestinosImp", "ui::TfrmResumen"}));
    // Neither list was read again from the start while a run was going on.
    EXPECT_EQ(reinicios, 0);
    EXPECT_EQ(errores_, QStringList());
}

TEST_F(VentanaPrincipal, CommandLineRangeRunsWithProgressAndCloses)
{
    // The same number at both ends: a range of one voucher, the next one that the authority takes.
    session::LineaComandos::Establecer(argumentos({"FAC", "A000100000005", "A000100000005"}));
    Mostradas progreso("ui::TfrmProgress");
    abrir();
    QCoreApplication::processEvents();
    EXPECT_EQ(errores_, QStringList());
    EXPECT_EQ(progreso.veces, 1);
    EXPECT_FALSE(dm_->OnProgreso);
    // Authorized; the book's printer is not installed and no mail server listens here, and the
    // message says so.
    ASSERT_EQ(mensajes_.size(), 1);
    EXPECT_TRUE(mensajes_[0].startsWith("Se generaron las facturas desde el número A000100000005 al A000100000005\r\n"))
        << mensajes_[0].toStdString();
    EXPECT_TRUE(mensajes_[0].contains("FAC A000100000005: no se imprimió en EPSON-LX350: "))
        << mensajes_[0].toStdString();
    EXPECT_TRUE(mensajes_[0].contains("FAC A000100000005: no se envió por correo (")) << mensajes_[0].toStdString();
    EXPECT_EQ(uno("SELECT estado_de FROM gva12de WHERE t_comp = 'FAC' AND n_comp = 'A000100000005'").toString(), "A");
    EXPECT_FALSE(ventana_->isVisible());
    // The status is 0 although the voucher was neither printed nor mailed: it tells of the
    // authorization, and the message tells of the rest.
    EXPECT_EQ(ventana_->EstadoSalida(), 0);
}

TEST_F(VentanaPrincipal, SendingTheSelectedVouchersPrintsThem)
{
    abrir();
    listarAutorizados();
    // The sum over all vouchers, with 0 for an empty table, so it does not matter which of the
    // selected ones get printed.
    const int impresionesAntes = uno("SELECT coalesce(SUM(cant_imp),0) FROM gva12").toInt();
    c().cxcbSeleccionar->click();
    ASSERT_TRUE(dm_->HaySeleccionados());
    Mostradas progreso("ui::TfrmProgress");
    QString caption;
    respuesta_ = [&](QDialog& d) {
        // The summary goes through the same function, so the title is taken from the books dialog
        // only.
        if (qobject_cast<ui::TfrmDestinosImp*>(&d))
            caption = d.windowTitle();
        imprimirEnArchivos(d);
        return int(QDialog::Accepted);
    };
    ejecutar(ventana_->actImprimirCompProcesados);
    EXPECT_EQ(errores_, QStringList());
    EXPECT_EQ(dialogos_, QStringList({"ui::TfrmDestinosImp", "ui::TfrmResumen"}));
    EXPECT_EQ(caption, "Enviar a");
    EXPECT_EQ(progreso.veces, 1);
    EXPECT_FALSE(dm_->OnProgreso);
    // Each print writes one file, so the counters must have risen by the number of files. The
    // check below keeps this from holding trivially with none.
    EXPECT_EQ(uno("SELECT coalesce(SUM(cant_imp),0) FROM gva12").toInt(), impresionesAntes + impresos().size());
    EXPECT_GT(impresos().size(), 0);
}

// A type alone names no voucher to run, so the window must stay open and say nothing.
TEST_F(VentanaPrincipal, WithOnlyTheVoucherTypeTheWindowStaysInteractive)
{
    session::LineaComandos::Establecer(argumentos({QStringLiteral("FAC")}));
    abrir();
    EXPECT_TRUE(ventana_->isVisible());
    EXPECT_EQ(mensajes_, QStringList());
}

// Texts that the pending grid shows cut: the widths of the voucher numbers, dates and
// amounts, and the group rows, which name their book.
void comprobarGrillaPendientes(QTreeView* arbol, const store::ModeloPendientes& pendientes,
                               const std::function<QVariant(const QString&)>& consultar)
{
    // The book's description is read from the database, so that the group's text is compared with
    // the data and not with itself.
    const auto descripcion = [&](const QString& libro) {
        return consultar("SELECT descrip FROM gva43 WHERE talonario = " + libro).toString().trimmed();
    };
    QAbstractItemModel* modelo = arbol->model();
    ASSERT_GT(modelo->rowCount(), 0);
    const QFontMetrics metricas = arbol->fontMetrics();
    for (int g = 0; g < modelo->rowCount(); ++g) {
        const QModelIndex grupo = modelo->index(g, 0);
        ASSERT_GT(modelo->rowCount(grupo), 0);
        // The group row shows only a finished text, so the book's number is taken from its first
        // voucher.
        const QString libro = modelo->index(0, pendientes.indice("talonario"), grupo).data().toString();
        // The whole text is compared: number, description and the count of vouchers, as in
        // "Talonario: 1 - ... (12)" for a book with twelve of them.
        EXPECT_EQ(
            grupo.data().toString(),
            QStringLiteral("Talonario: %1 - %2 (%3)").arg(libro, descripcion(libro)).arg(modelo->rowCount(grupo)));
        for (int r = 0; r < modelo->rowCount(grupo); ++r)
            for (const char* campo : {"N_Comp", "Fecha_Emis", "Importe", "unidades", "calc_estado"}) {
                const QModelIndex celda = modelo->index(r, pendientes.indice(campo), grupo);
                // Measures the cell's real rectangle in the view against its displayed text, so
                // both the column's width and the number format play a part.
                EXPECT_GE(arbol->visualRect(celda).width(), metricas.horizontalAdvance(celda.data().toString()))
                    << campo << " " << celda.data().toString().toStdString();
            }
    }
}

// The text of each group row is drawn: its band of the grid, past the branch, holds more
// than a background.
void comprobarGruposDibujados(QTreeView* arbol)
{
    QAbstractItemModel* modelo = arbol->model();
    // On a screen with a scale factor the image has more pixels than the viewport has units.
    // Scaling it to the viewport's size lets the rectangles of the cells be used as pixel
    // positions.
    const QImage imagen = arbol->viewport()->grab().toImage().scaled(arbol->viewport()->size());
    const int primera = ui::PrimeraColumnaVisible(*arbol->header());
    // Starts to the right of the expand mark: two indentations past the first visible column. The
    // mark has colours of its own and would make an empty row look drawn.
    const int desde = arbol->header()->sectionViewportPosition(primera) + 2 * arbol->indentation();
    for (int g = 0; g < modelo->rowCount(); ++g) {
        const QRect fila = arbol->visualRect(modelo->index(g, primera));
        // Groups come in order from top to bottom, so after the first one that is not wholly in
        // the image the rest are further down still.
        if (fila.bottom() >= imagen.height())
            break;
        QSet<QRgb> colores;
        for (int y = fila.top(); y <= fila.bottom(); ++y)
            for (int x = desde; x < imagen.width(); ++x)
                colores << imagen.pixel(x, y);
        // A plain or simply shaded band has few colours, while the smoothed edges of letters add
        // several more.
        EXPECT_GT(colores.size(), 4) << "group " << g;
    }
}

TEST_F(VentanaPrincipal, GridsShowWholeVoucherNumbersAndTheirBooks)
{
    abrir();
    const auto consultar = [this](const QString& sql) { return uno(sql); };
    comprobarGrillaPendientes(c().cxGPendientes, dm_->ADOQPendientes(), consultar);
    comprobarGruposDibujados(c().cxGPendientes);

    // A column narrowed below its format comes back; the user's own widths come back with the
    // window.
    QHeaderView* cabecera = c().cxGPendientes->header();
    const int nComp = dm_->ADOQPendientes().indice("N_Comp");
    const int cliente = dm_->ADOQPendientes().indice("razon_soci");
    // Far too narrow for a voucher number; the window must widen it again by itself, which the
    // repeated check confirms.
    cabecera->resizeSection(nComp, 10);
    comprobarGrillaPendientes(c().cxGPendientes, dm_->ADOQPendientes(), consultar);
    // 40 more than needed: a width that only the user could have chosen, so finding it again
    // proves it was stored and not worked out anew.
    const int anchoNumero = cabecera->sectionSize(nComp) + 40;
    cabecera->resizeSection(nComp, anchoNumero);
    cabecera->resizeSection(cliente, 321);
    listarAutorizados();
    QHeaderView* autorizados = c().cxGrid1->horizontalHeader();
    const int fecha = dm_->dxMDProcesados().indice("Fecha_emis");
    autorizados->resizeSection(fecha, autorizados->sectionSize(fecha) + 25);
    const int anchoFecha = autorizados->sectionSize(fecha);
    // As with the window's geometry, the widths must be stored by the time the window is
    // destroyed.
    delete ventana_.data();

    abrir();
    EXPECT_EQ(c().cxGPendientes->header()->sectionSize(nComp), anchoNumero);
    EXPECT_EQ(c().cxGPendientes->header()->sectionSize(cliente), 321);
    EXPECT_EQ(c().cxGrid1->horizontalHeader()->sectionSize(fecha), anchoFecha);
}

// A list longer than a part: the window is painted with its first rows and reads the rest
// while in use, keeping the open books and the voucher the user is on; the totals come once
// the list is whole, and a run on the list reads it whole first.
TEST_F(VentanaPrincipal, ALongPendingListShowsItsFirstRowsAndTheRestAfterwards)
{
    // Copies of the demo's pending vouchers, numbered on in their own books.
    otra_.ejecutar(QStringLiteral("CREATE TEMP TABLE n AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < 1500) SELECT i FROM n"));
    // Copies each pending voucher 1500 times. The new number keeps the first five characters and
    // adds 50000000 + id * 10000 + i: id 3 and i 7 give 50030007. As i stays below 10000, copies
    // of different vouchers cannot meet. Amounts and units also vary with i, so that a total with
    // a row too few or too many shows.
    otra_.ejecutar(QStringLiteral(
        "INSERT INTO gva12 (T_COMP, N_COMP, TALONARIO, FECHA_EMIS, COD_CLIENT, IMPORTE, IMPORTE_EX, IMPORTE_GR, "
        "UNIDADES, COTIZ, MON_CTE, SERV_DESDE, SERV_HASTA, COD_VENDED) "
        "SELECT g.T_COMP, substr(g.N_COMP, 1, 5) || printf('%08d', 50000000 + g.ID_GVA12 * 10000 + n.i), g.TALONARIO, "
        "g.FECHA_EMIS, "
        "g.COD_CLIENT, g.IMPORTE + n.i / 100.0, g.IMPORTE_EX, g.IMPORTE_GR, g.UNIDADES + n.i, g.COTIZ, g.MON_CTE, "
        "g.SERV_DESDE, g.SERV_HASTA, g.COD_VENDED FROM gva12 g JOIN gva12de d ON d.T_COMP = g.T_COMP AND "
        "d.N_COMP = g.N_COMP CROSS JOIN n WHERE coalesce(d.ESTADO_DE, '') IN ('P', 'R', '')"));
    // Finds the copies by the 5 that their number begins with after the first five characters. The
    // state follows the id: divisible by 3 is blank, remainder 1 is 'P', remainder 2 is 'R', so
    // both sums of the footer get vouchers.
    otra_.ejecutar(QStringLiteral("INSERT INTO gva12de (T_COMP, N_COMP, ESTADO_DE) SELECT g.T_COMP, g.N_COMP, "
                                  "CASE g.ID_GVA12 % 3 WHEN 0 THEN '' WHEN 1 THEN 'P' ELSE 'R' END FROM gva12 g "
                                  "WHERE substr(g.N_COMP, 6, 1) = '5'"));

    // abrir() is not used here: it processes events, and the rest of the list would begin to come
    // in before the first part could be looked at.
    ventana_ = framework::TFrmAncestroInicial::Crear<TfrmFacturaElectronicaAR>(*dm_);
    ventana_->show();
    const store::ModeloPendientes& pendientes = dm_->ADOQPendientes();
    ASSERT_TRUE(pendientes.cargando());
    // 2000 rows is the size of the first part, read before the window is first shown.
    EXPECT_EQ(pendientes.filas(), 2000);
    EXPECT_EQ(ventana_->TotalImportePendientes(), "Pendientes: leyendo los comprobantes...");
    QTreeView* grilla = c().cxGPendientes;
    const QModelIndex primero = grilla->model()->index(0, 0);
    ASSERT_TRUE(primero.isValid());
    // The second voucher of the first book is made current. Rows arriving later may be placed
    // before it, so its number is kept to recognize it afterwards.
    const QModelIndex actual = grilla->model()->index(1, pendientes.indice("N_Comp"), primero);
    grilla->setCurrentIndex(actual);
    const QString numero = actual.data().toString();
    ASSERT_FALSE(numero.isEmpty());

    // The rest is read from the event loop, so the test has to turn it. The limit of a minute ends
    // the wait if the reading never finishes.
    QDeadlineTimer limite(60000);
    while (pendientes.cargando() && !limite.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_FALSE(pendientes.cargando());
    const int total = pendientes.filas();
    // More than three times the first part, so several parts have been added and not just one.
    ASSERT_GT(total, 3 * 2000);
    EXPECT_EQ(grilla->currentIndex().data().toString(), numero);
    // Every voucher once, in its open book, in ascending number.
    QAbstractItemModel* arbol = grilla->model();
    const int nComp = pendientes.indice("N_Comp");
    const int tComp = pendientes.indice("T_Comp");
    QSet<QString> vistos;
    for (int g = 0; g < arbol->rowCount(); ++g) {
        const QModelIndex grupo = arbol->index(g, 0);
        EXPECT_TRUE(grilla->isExpanded(grupo));
        // The count in the group's text must have grown along with the rows added to it.
        EXPECT_TRUE(grupo.data().toString().endsWith(QStringLiteral(" (%1)").arg(arbol->rowCount(grupo))));
        for (int r = 0; r < arbol->rowCount(grupo); ++r) {
            // Type and number together identify a voucher, as different types may share a number.
            // Since the set drops repeats, its size equals the total only if no voucher appears
            // twice or is absent.
            vistos << arbol->index(r, tComp, grupo).data().toString() + arbol->index(r, nComp, grupo).data().toString();
            if (r > 0) {
                EXPECT_LT(arbol->index(r - 1, nComp, grupo).data().toString(),
                          arbol->index(r, nComp, grupo).data().toString());
            }
        }
    }
    EXPECT_EQ(vistos.size(), total);
    // The sums are taken with the program's own amount type and conversion: over thousands of
    // vouchers sums in double could drift away from the footer by a cent.
    infra::Importe esperando, conProblemas;
    for (int i = 0; i < pendientes.filas(); ++i)
        (pendientes.valor(i, "estado_de").toString().startsWith('R') ? conProblemas : esperando) +=
            store::ImporteEnPesos(pendientes, i);
    const QString mascara = session::Sesion().Formatos().Importes();
    EXPECT_EQ(ventana_->TotalImportePendientes(), "Pendientes: $ " + infra::FormatearNumero(esperando, mascara) +
                                                      "   Rechazados o no enviados: $ " +
                                                      infra::FormatearNumero(conProblemas, mascara));

    // What the CAE run starts with (the books of the list) sees every row.
    dm_->AbrirPendientesPorPartes(100);
    // Opened in parts of 100, so that nearly the whole list is still to come when the books are
    // loaded.
    ASSERT_EQ(pendientes.filas(), 100);
    // Must read the remaining rows before it gathers the books, or a book found only further down
    // would be absent from the run.
    dm_->CargarTalonario(false);
    EXPECT_FALSE(pendientes.cargando());
    EXPECT_EQ(pendientes.filas(), total);
    // The same rows as the list read whole.
    dm_->AbrirPendientes();
    // Reading in parts and reading at once must come to the same number of rows.
    EXPECT_EQ(pendientes.filas(), total);
}

// A table that appends several rows at once, as a list read in parts does.
class TablaPorPartes : public QAbstractTableModel {
public:
    // Zero below a valid index: the table is flat, and the model tester used on top checks that
    // kind of answer.
    int rowCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : int(filas_.size()); }
    int columnCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int rol) const override
    {
        if (!i.isValid() || (rol != Qt::DisplayRole && rol != Qt::EditRole))
            return {};
        // The pair is book and number; column 0 gives the first and column 1 the second, the same
        // for display and for editing.
        const auto& [libro, numero] = filas_[size_t(i.row())];
        return i.column() == 0 ? QVariant(libro) : QVariant(numero);
    }
    // Announces the whole block as one insertion, which is what the grouped model has to cope
    // with. The block must not be empty: the last row announced is count + size - 1, which would
    // then lie before the first.
    void anexar(const std::vector<std::pair<int, QString>>& filas)
    {
        // The range is worked out before the rows go in, as Qt asks: with 300 rows present and 20
        // to add it is 300 to 319.
        beginInsertRows({}, rowCount(), rowCount() + int(filas.size()) - 1);
        filas_.insert(filas_.end(), filas.begin(), filas.end());
        endInsertRows();
    }

private:
    std::vector<std::pair<int, QString>> filas_;
};

// Rows appended in parts go into their groups in place, also into a book that sorts before the
// others, into the middle of a long one or scattered all over it, so that a view keeps its
// current row; they end grouped as a regrouping of the whole table gives them.
TEST(ModeloAgrupado, RowsAppendedInPartsEndAsTheWholeTableGrouped)
{
    // Eight digits with leading zeros, so that the order of the texts is that of the numbers: 14
    // gives A000100000014.
    const auto numero = [](int i) { return QStringLiteral("A0001%1").arg(i, 8, 10, QLatin1Char('0')); };
    std::vector<std::vector<std::pair<int, QString>>> partes(4);
    // Odd i go to book 5 and even i to book 3, 150 rows each. Book 3 gets 0, 4, 8 and so on, and
    // book 5 gets 2, 6, 10, 14 and so on, which leaves gaps for the later parts.
    for (int i = 0; i < 300; ++i)
        partes[0].emplace_back(i % 2 ? 5 : 3, numero(2 * i));
    // A new book in front, and a few numbers into the middle of book 3.
    for (int i = 0; i < 10; ++i) {
        // Book 1 sorts before both existing books and so shifts the groups. The ten numbers for
        // book 3 run from 201 to 219, between its 200 and its 220.
        partes[1].emplace_back(1, numero(i));
        partes[1].emplace_back(3, numero(201 + 2 * i));
    }
    // A single voucher in a new book that sorts after the others.
    partes[2].emplace_back(9, numero(1));
    // Numbers scattered all over book 5.
    for (int i = 0; i < 300; ++i)
        partes[3].emplace_back(5, numero(2 * i + 1));

    TablaPorPartes tabla;
    // The first part is there before the grouped model is made, so it is grouped as a whole; the
    // other parts arrive one by one as insertions.
    tabla.anexar(partes[0]);
    ui::ModeloAgrupado agrupado(&tabla, 0, 1, [](const QVariant& v) { return v.toString(); });
    // Watches the model's signals and indexes on every change and ends the program at the first
    // breach, so a wrong insertion is caught where it happens and not just in the final
    // comparison.
    QAbstractItemModelTester comprobador(&agrupado, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView vista;
    vista.setModel(&agrupado);
    vista.expandAll();
    // Group 1 is book 5 at this point, as only 3 and 5 exist. Its fourth row holds 14, after 2, 6
    // and 10.
    const QModelIndex actual = agrupado.index(3, 1, agrupado.index(1, 0));
    vista.setCurrentIndex(actual);
    const QString elegido = actual.data().toString();
    ASSERT_EQ(elegido, numero(14));
    for (size_t p = 1; p < partes.size(); ++p) {
        // After each part the view must still be on the same voucher in an open group, even though
        // the first one moves its group from position 1 to 2 and the last one puts rows before it.
        tabla.anexar(partes[p]);
        EXPECT_EQ(vista.currentIndex().data().toString(), elegido) << p;
        EXPECT_TRUE(vista.isExpanded(vista.currentIndex().parent())) << p;
    }
    // 150 rows of the first part and 10 of the second make 160 for book 3; 150 and 300 make 450
    // for book 5.
    EXPECT_EQ(agrupado.index(1, 0).data().toString(), "3 (160)");
    EXPECT_EQ(vista.currentIndex().parent().data().toString(), "5 (450)");

    // Built on the finished table, so it groups everything at once and serves as the measure for
    // the one that grew. Books 1, 3, 5 and 9 give four groups.
    ui::ModeloAgrupado entero(&tabla, 0, 1, [](const QVariant& v) { return v.toString(); });
    ASSERT_EQ(agrupado.grupos(), 4);
    ASSERT_EQ(entero.grupos(), 4);
    for (int g = 0; g < entero.grupos(); ++g) {
        const QModelIndex a = agrupado.index(g, 0), b = entero.index(g, 0);
        EXPECT_EQ(a.data().toString(), b.data().toString());
        ASSERT_EQ(agrupado.rowCount(a), entero.rowCount(b)) << g;
        for (int r = 0; r < entero.rowCount(b); ++r) {
            EXPECT_EQ(agrupado.index(r, 1, a).data().toString(), entero.index(r, 1, b).data().toString()) << g;
            // The source row is compared as well as the text, because clicks and selections in the
            // grid lead back to the table through it.
            EXPECT_EQ(agrupado.filaOrigen(agrupado.index(r, 1, a)), entero.filaOrigen(entero.index(r, 1, b))) << g;
        }
    }
}

// The window's own commit step runs after the ancestor's timing, not instead of it.
TEST_F(VentanaPrincipal, EachActionIsTimedAtTheNextIdleMoment)
{
    abrir();
    // The tracing is set up after the window is open, so the start leaves no lines in it.
    EntornoTrazas trazas(entorno_);
    const QString carpeta = trazas.carpeta(QStringLiteral("trazas"));
    trazas.configurar(carpeta, QStringLiteral("TI"), QString());

    // Clicked on the button itself, as the user does, so that the line in the trace comes from the
    // usual path of an action.
    c().cxBObtenerProcesados->click();
    // The time is written when the actions are next brought up to date, which the program does
    // when idle. The first call writes the line and the second must not repeat it.
    ventana_->ActualizarAcciones();
    ventana_->ActualizarAcciones();  // nothing more to trace
    EXPECT_EQ(errores_, QStringList());

    const QStringList lineas = EntornoTrazas::lineas(carpeta);
    // Exactly one line: none would mean that the window's own step had replaced the timing, and
    // two that it was written twice.
    ASSERT_EQ(lineas.size(), 1) << lineas.join(" | ").toStdString();
    EXPECT_TRUE(lineas[0].contains(QStringLiteral(";Tiempos;&Obtener comprobantes(actObtenerProcesados) ")))
        << lineas[0].toStdString();
}

// The window on the demo data under a real X server: drawn, not blank, with whole voucher
// numbers and its books' group rows. The outer test runs this program again under Xvfb with
// the xcb platform, asking for this case only.
TEST_F(VentanaPrincipal, ScreenshotUnderXvfbIsNotBlank)
{
    // The variable decides which of two parts this case plays. Without it the case starts the
    // program again and judges the picture; with it, it is that second program and saves the
    // picture at the path given.
    const QString destino = qEnvironmentVariable("FEAR_CAPTURA_PRINCIPAL");
    if (destino.isEmpty()) {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            GTEST_SKIP() << "xvfb-run not installed";
        const QString captura = entorno_.raiz() + QStringLiteral("/principal.png");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Passes on both the role and the target. The file lies in the folder of the outer test,
        // which waits for the second program and so still has its folder when the picture is read.
        env.insert(QStringLiteral("FEAR_CAPTURA_PRINCIPAL"), captura);
        p.setProcessEnvironment(env);
        // Both outputs in one, so that the second program's failures can be printed with those of
        // this one.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=VentanaPrincipal.ScreenshotUnderXvfbIsNotBlank")});
        // Two minutes for starting the X server, building the installation and drawing; a program
        // that hangs fails here instead of holding up the suite.
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString salida = QString::fromLocal8Bit(p.readAll());
        // The exit code of a test program is not 0 when one of its checks fails, so the checks on
        // the grid made over there count here too.
        ASSERT_EQ(p.exitCode(), 0) << salida.toStdString();
        const QImage imagen(captura);
        ASSERT_FALSE(imagen.isNull()) << salida.toStdString();
        QSet<QRgb> colores;
        // Every second pixel in both directions is enough to tell a drawn window from an empty
        // one, and takes a quarter of the work.
        for (int y = 0; y < imagen.height(); y += 2)
            for (int x = 0; x < imagen.width(); x += 2)
                colores << imagen.pixel(x, y);
        EXPECT_GT(colores.size(), 16);
        return;
    }
    // From here on this is the second program. Without a real X platform the picture would prove
    // nothing.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    abrir();
    // Under X a window is shown some time after show(), so events are processed until it is
    // exposed, for 30 seconds at most.
    const QDeadlineTimer limite(30000);
    while (!(ventana_->windowHandle() && ventana_->windowHandle()->isExposed()) && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(ventana_->windowHandle()->isExposed());
    // One more pass, so that painting still queued after the exposure is done before the grid is
    // looked at.
    QCoreApplication::processEvents();
    // Whole voucher numbers and the books' group rows, on screen.
    comprobarGrillaPendientes(c().cxGPendientes, dm_->ADOQPendientes(),
                              [this](const QString& sql) { return uno(sql); });
    comprobarGruposDibujados(c().cxGPendientes);
    // Taken from the whole window, after the checks on the grid have looked at its cells and group
    // rows.
    const QImage imagen = ventana_->grab().toImage();
    ASSERT_TRUE(imagen.save(destino));
    ASSERT_FALSE(::testing::Test::HasFailure());
}

}  // namespace
