/*
 * Checks the two ancestor windows, the plain one and the query one, with real Qt widgets: tests
 * create a window, show or activate it, send keys or trigger actions, and then look at focus,
 * visibility, messages and handlers. Ventana adds sample controls to either ancestor, plus a hook
 * that can run code or throw while the window opens; DataSetVector plays the records being
 * browsed. Much of what is tested is process-wide state (application handlers, main window,
 * settings store, session, command line), so it has to be set before the window that depends on it
 * is created or used.
 */
#include "framework/PruebaVentanas.h"

#include "framework/Ayuda.h"
#include "framework/FrmAncestroConsultas.h"
#include "framework/FrmAncestroInicial.h"
#include "framework/RetencionFoco.h"
#include "infra/Excepciones.h"
#include "infra/TraduccionErrores.h"
#include "infra/Trazas.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"

#include "DemoDb.h"

#include "support/NombreCaso.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>

using framework::TAplicacion;
using framework::TfrmAncestroConsultas;
using framework::TFrmAncestroInicial;

namespace {

// A window with an edit, a memo, a grid and a second tab page holding another edit.
template <class Base>
class Ventana : public Base {
public:
    // The two pages are created without a parent because addTab hands them to the tab widget. The
    // second page is not the current one, so `oculto` starts out of sight and serves to test focus
    // on a hidden page.
    explicit Ventana(QWidget* dueno = nullptr) : Base(dueno)
    {
        auto* central = new QWidget(this);
        auto* columna = new QVBoxLayout(central);
        paginas = new QTabWidget(central);
        auto* primera = new QWidget;
        auto* filas = new QVBoxLayout(primera);
        edit = new QLineEdit(primera);
        memo = new QPlainTextEdit(primera);
        grilla = new QTableView(primera);
        // The model is made a child of the grid because setModel does not take ownership.
        auto* modelo = new QStandardItemModel(2, 2, grilla);
        grilla->setModel(modelo);
        filas->addWidget(edit);
        filas->addWidget(memo);
        filas->addWidget(grilla);
        auto* segunda = new QWidget;
        auto* filas2 = new QVBoxLayout(segunda);
        oculto = new QLineEdit(segunda);
        filas2->addWidget(oculto);
        paginas->addTab(primera, QStringLiteral("Uno"));
        paginas->addTab(segunda, QStringLiteral("Dos"));
        columna->addWidget(paginas);
        // `this->` is needed: the base is a template parameter, so its members are not found by
        // their plain name.
        this->setCentralWidget(central);
    }

    // Runs at the end of FormShow; left empty, it has no effect. Whatever it captures must outlive
    // the window's last showing.
    std::function<void()> alMostrar;
    QTabWidget* paginas;
    QLineEdit* edit;
    QPlainTextEdit* memo;
    QTableView* grilla;
    QLineEdit* oculto;

protected:
    // The ancestor's handler goes first, so an exception there keeps the hook from running. An
    // exception from the hook leaves through FormShow, as one from a derived window's own opening
    // code would.
    void FormShow() override
    {
        Base::FormShow();
        if (alMostrar)
            alMostrar();
    }
};

using VentanaInicial = Ventana<TFrmAncestroInicial>;
using VentanaConsultas = Ventana<TfrmAncestroConsultas>;

// A main dataset over `total` records.
class DataSetVector : public framework::TDataSetPrincipal {
public:
    // Positions run from 0 to total - 1: with 3 records, Ultimo goes to 2 and a further Siguiente
    // stays there. The moves do not look at `abierto`, so when a closed dataset stays put, it is
    // the window that held the action back.
    explicit DataSetVector(int total) : total_(total) {}
    bool Abierto() const override { return abierto; }
    bool AlInicio() const override { return posicion == 0; }
    bool AlFinal() const override { return posicion == total_ - 1; }
    bool EnNavegacion() const override { return navegacion; }
    void Primero() override { posicion = 0; }
    void Ultimo() override { posicion = total_ - 1; }
    void Siguiente() override { posicion = std::min(posicion + 1, total_ - 1); }
    void Anterior() override { posicion = std::max(posicion - 1, 0); }
    void Refrescar() override { ++refrescos; }

    // The state is public so that a test can set it and read the result without going through the
    // window.
    int posicion = 0;
    int refrescos = 0;
    bool abierto = true;
    bool navegacion = true;

private:
    int total_;
};

using Prueba = pruebas::PruebaVentanas;

// Table cases print as their names.
template <class Caso>
requires requires(const Caso& c) { c.nombre; }
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the case structs. The constraint limits it to types with a `nombre` member.
void PrintTo(const Caso& caso, std::ostream* salida) { *salida << caso.nombre; }

// --- Escape -------------------------------------------------------------------------------

struct CasoEscape {
    const char* nombre;
    bool memo;                 // type into the memo instead of the edit
    QString textoTrasPrimero;  // what the control keeps after the first Escape
};

class EscapeTest : public Prueba, public ::testing::WithParamInterface<CasoEscape> {};

// Typing modifies the control, and that is what makes the first Escape stay inside it. The edit
// goes from "abc" to empty and the memo keeps "abc", yet in both cases the window remains open;
// the second Escape closes it.
TEST_P(EscapeTest, PrimerEscapeLimpiaElControlModificadoYElSegundoCierra)
{
    const CasoEscape caso = GetParam();
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(ventana.get()));
    // The cast gives both branches of the conditional one type, since a memo pointer and an edit
    // pointer do not convert to each other.
    QWidget* control = caso.memo ? static_cast<QWidget*>(ventana->memo) : ventana->edit;
    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control);
    QTest::keyClicks(control, QStringLiteral("abc"));

    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_TRUE(ventana->isVisible());
    const QString texto = caso.memo ? ventana->memo->toPlainText() : ventana->edit->text();
    EXPECT_EQ(texto, caso.textoTrasPrimero);

    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(ventana->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Controles, EscapeTest,
                         ::testing::Values(CasoEscape{"Edit", false, QString()},
                                           CasoEscape{"Memo", true, QStringLiteral("abc")}),
                         testsupport::PorNombre());

// Counterpart of the table above: with nothing typed, a single Escape is enough.
TEST_F(Prueba, EscapeSobreUnControlSinCambiosCierraEnseguida)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(ventana.get()));
    ventana->edit->setFocus();
    QTest::keyClick(ventana->edit, Qt::Key_Escape);
    EXPECT_FALSE(ventana->isVisible());
}

TEST_F(Prueba, EscapeDeUnaGrillaEditandoQuedaEnLaGrilla)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(ventana.get()));
    QTableView* grilla = ventana->grilla;
    grilla->setFocus();
    const QModelIndex celda = grilla->model()->index(0, 0);
    grilla->setCurrentIndex(celda);
    // Opening the editor moves the focus to a widget that the view creates inside its viewport,
    // which is how the test gets hold of it.
    grilla->edit(celda);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // If the editor had not opened, the focus widget would be the grid itself and the Escape below
    // would test the wrong control.
    ASSERT_TRUE(grilla->viewport()->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("x"));

    // The grid takes it: the editor closes, the window stays.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grilla);
}

// Turns Escape off through the virtual method and leaves the rest of the window unchanged.
class VentanaSinEscape : public VentanaInicial {
public:
    using VentanaInicial::VentanaInicial;
    bool EscapeHabilitado() override { return false; }
};

// The edit is untouched, the situation in which Escape closes the window in the earlier test, so
// staying open is due to EscapeHabilitado.
TEST_F(Prueba, EscapeDeshabilitadoNoCierra)
{
    std::unique_ptr<VentanaSinEscape> ventana(TFrmAncestroInicial::Crear<VentanaSinEscape>());
    ASSERT_TRUE(Activar(ventana.get()));
    ventana->edit->setFocus();
    QTest::keyClick(ventana->edit, Qt::Key_Escape);
    EXPECT_TRUE(ventana->isVisible());
}

// --- Busy cursor ----------------------------------------------------------------------------

TEST_F(Prueba, ElCursorDeEsperaSigueAlContador)
{
    // Two starts need two ends: the count goes up to 2, then down to 1 with the wait cursor still
    // on, then to 0 with no override cursor. The check before starting rules out a cursor left
    // over from elsewhere, which would make the last check fail.
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ventana->IniciarEspera();
    ventana->IniciarEspera();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ventana->TerminarEspera();
    EXPECT_EQ(ventana->Espera(), 1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    ventana->TerminarEspera();
    EXPECT_EQ(ventana->Espera(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The override cursor belongs to the application and not to the window, so a window destroyed with
// a pending wait has to give it back, or it would stay on afterwards. The pointer is raw because
// the test itself chooses the moment of destruction.
TEST_F(Prueba, CerrarUnaVentanaOcupadaDevuelveElCursor)
{
    auto* ventana = TFrmAncestroInicial::Crear<VentanaInicial>();
    ventana->IniciarEspera();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    delete ventana;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// --- Commit before an action ---------------------------------------------------------------

struct CasoConfirmacion {
    const char* nombre;
    QString texto;
    // Whether the action's code is expected to run.
    bool corre;
};

class ConfirmacionTest : public Prueba, public ::testing::WithParamInterface<CasoConfirmacion> {};

// Triggering a QAction does not by itself take the focus from an edit, so leaving the field cannot
// be relied on to validate it. The pending text has to be checked before the action's code runs,
// and text that does not validate stops it.
TEST_P(ConfirmacionTest, UnEditQueNoValidaDetieneLaAccion)
{
    const CasoConfirmacion caso = GetParam();
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    QLineEdit* edit = ventana->edit;
    // In the mask, `x` is an optional character and each `9` a required digit, so twelve digits
    // are needed: "A12" is incomplete and "A1234-12345678" is complete.
    edit->setInputMask(QStringLiteral("x9999-99999999;_"));
    framework::RetenerFoco(edit);
    int corridas = 0;
    QAction* accion = ventana->actLst()->Agregar(QStringLiteral("actPrueba"), QStringLiteral("Prueba"));
    // Counting, rather than setting a flag, also catches an action that runs twice, since the
    // expected value is exactly 1.
    ventana->actLst()->setEjecutar(accion, [&] { ++corridas; });
    ASSERT_TRUE(Activar(ventana.get()));
    edit->setFocus();
    edit->setText(caso.texto);

    accion->trigger();
    EXPECT_EQ(corridas, caso.corre ? 1 : 0);
    // Either way the focus is where the user left it.
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// An empty text does not fill the mask either, but the action still runs: a user who typed nothing
// in the field is not held up by it.
INSTANTIATE_TEST_SUITE_P(Textos, ConfirmacionTest,
                         ::testing::Values(CasoConfirmacion{"Incompleto", QStringLiteral("A12"), false},
                                           CasoConfirmacion{"Completo", QStringLiteral("A1234-12345678"), true},
                                           CasoConfirmacion{"SinTocar", QString(), true}),
                         testsupport::PorNombre());

// --- Navigation ------------------------------------------------------------------------------

std::vector<bool> Habilitadas(const TfrmAncestroConsultas& v)
{
    // The order is first, prior, next, last, refresh; the expected vectors in the tests below
    // depend on it.
    return {v.actFirst->isEnabled(), v.actPrior->isEnabled(), v.actNext->isEnabled(), v.actLast->isEnabled(),
            v.actActualizar->isEnabled()};
}

// Three actions are turned off first, so the all-true result has to come from ActualizarAcciones
// and not from the initial state. Triggering refresh and next without a dataset must neither fail
// nor change those states.
TEST_F(Prueba, SinDataSetPrincipalTodaLaNavegacionEstaHabilitada)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    for (QAction* a : {ventana->actFirst, ventana->actNext, ventana->actActualizar})
        a->setEnabled(false);
    ventana->ActualizarAcciones();
    EXPECT_EQ(Habilitadas(*ventana), (std::vector<bool>{true, true, true, true, true}));
    ventana->actActualizar->trigger();  // nothing to refresh: only the focus handling
    ventana->actNext->trigger();
    ventana->ActualizarAcciones();
    EXPECT_EQ(Habilitadas(*ventana), (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(Prueba, LaNavegacionSigueAlDataSetPrincipal)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    DataSetVector datos(3);
    ventana->DataSetPrincipal = &datos;
    ventana->ActualizarAcciones();
    // Record 0 of 3 is the start, so first and prior are off while next, last and refresh are on.
    EXPECT_EQ(Habilitadas(*ventana), (std::vector<bool>{false, false, true, true, true}));

    ventana->actLast->trigger();
    EXPECT_EQ(datos.posicion, 2);
    // At once, before any update runs.
    EXPECT_FALSE(ventana->actNext->isEnabled());
    EXPECT_FALSE(ventana->actLast->isEnabled());
    ventana->ActualizarAcciones();
    // At position 2 the pairs swap: the backward actions come on and the forward ones stay off.
    // Refresh does not depend on the position.
    EXPECT_EQ(Habilitadas(*ventana), (std::vector<bool>{true, true, false, false, true}));

    // From 2, prior goes to 1 and first goes to 0, where the two backward actions turn off again
    // without a call to ActualizarAcciones.
    ventana->actPrior->trigger();
    EXPECT_EQ(datos.posicion, 1);
    ventana->actFirst->trigger();
    EXPECT_EQ(datos.posicion, 0);
    EXPECT_FALSE(ventana->actFirst->isEnabled());
    EXPECT_FALSE(ventana->actPrior->isEnabled());

    // Refresh follows EnNavegacion and is off while that is false. The flag is restored and the
    // actions updated before triggering, because a disabled QAction ignores trigger().
    datos.navegacion = false;
    ventana->ActualizarAcciones();
    EXPECT_FALSE(ventana->actActualizar->isEnabled());
    datos.navegacion = true;
    ventana->ActualizarAcciones();
    ventana->actActualizar->trigger();
    EXPECT_EQ(datos.refrescos, 1);
}

// With 3 records, actLast would move the dataset to 2. Staying at 0 shows that the window did not
// ask a closed dataset to move.
TEST_F(Prueba, UnDataSetCerradoNoSeMueve)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    DataSetVector datos(3);
    datos.abierto = false;
    ventana->DataSetPrincipal = &datos;
    ventana->actLast->trigger();
    EXPECT_EQ(datos.posicion, 0);
}

// Suspension outranks the state of the individual actions: after an update the whole list is off.
// Once it is lifted, the second ActualizarAcciones works the states out again, and without a
// dataset navigation comes back enabled.
TEST_F(Prueba, ConAccionesSuspendidasTodoSeDeshabilita)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    ventana->setAccionesSuspendidas(true);
    ventana->ActualizarAcciones();
    for (QAction* a : ventana->actLst()->Acciones())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    ventana->setAccionesSuspendidas(false);
    ventana->ActualizarAcciones();
    EXPECT_TRUE(ventana->actImprimir->isEnabled());
    EXPECT_TRUE(ventana->actFirst->isEnabled());
}

// --- Show traps ----------------------------------------------------------------------------

struct CasoApertura {
    const char* nombre;
    bool consultas;
    int error;  // 0 database error, 1 other error, 2 abort
    // True when the window itself shows the error, false when the application's handler receives
    // it.
    bool mensaje;
    bool cierra;
};

class AperturaTest : public Prueba, public ::testing::WithParamInterface<CasoApertura> {};

// Throws from inside the opening and looks at where the error ends up. Either window reports a
// database error and closes. Another error splits them: the query window treats it, and an abort
// too, in the same way, while the plain window passes it on to OnException and stays open.
TEST_P(AperturaTest, LaTrampaDeLaAperturaAvisaYCierra)
{
    const CasoApertura caso = GetParam();
    // Kept to compute the expected text. It is not thrown from here, since `throw *error` would
    // throw the static type, infra::Exception, and lose the derived type that the windows tell
    // apart.
    std::unique_ptr<infra::Exception> error;
    if (caso.error == 0)
        error = std::make_unique<infra::EDatabaseError>(QStringLiteral("No se encontró la tabla"));
    else if (caso.error == 1)
        error = std::make_unique<infra::EQuil>(QStringLiteral("Otra falla"));
    else
        error = std::make_unique<framework::EAbort>();
    // Captures by reference. `caso` and `error` are declared before `ventana`, so they are still
    // alive for as long as the window holds this hook.
    auto lanzar = [&] {
        if (caso.error == 0)
            throw infra::EDatabaseError(error->message());
        if (caso.error == 1)
            throw infra::EQuil(error->message());
        framework::Abort();
    };
    std::vector<QString> manejadas;
    TAplicacion::OnException = [&](const std::exception& e) { manejadas.push_back(QString::fromUtf8(e.what())); };

    std::unique_ptr<TFrmAncestroInicial> ventana;
    // alMostrar belongs to Ventana and not to the common ancestor, so it has to be set before the
    // pointer loses its concrete type.
    if (caso.consultas) {
        auto* v = TFrmAncestroInicial::Crear<VentanaConsultas>();
        v->alMostrar = lanzar;
        ventana.reset(v);
    } else {
        auto* v = TFrmAncestroInicial::Crear<VentanaInicial>();
        v->alMostrar = lanzar;
        ventana.reset(v);
    }
    ventana->show();
    // Handles the events still queued after show(), so that a deferred close has taken place
    // before the checks.
    QCoreApplication::processEvents();

    if (caso.mensaje) {
        // An ASSERT and not an EXPECT, because the following lines index the first message and
        // must not run without one.
        ASSERT_EQ(mensajes_.size(), 1u);
        EXPECT_EQ(mensajes_[0].texto,
                  infra::TranslateExc(*error) + QStringLiteral(" No se pudo realizar la acción solicitada."));
        EXPECT_EQ(mensajes_[0].titulo, QStringLiteral("Título de prueba"));
        // The mask keeps the low four bits of the style, so higher flags do not affect the
        // comparison of the buttons.
        EXPECT_EQ(mensajes_[0].estilo & 0xF, framework::kMbOk);
        EXPECT_TRUE(manejadas.empty());
    } else {
        EXPECT_TRUE(mensajes_.empty());
        // Not the window's to handle: the application's handler gets it.
        ASSERT_EQ(manejadas.size(), 1u);
        EXPECT_EQ(manejadas[0], error->message());
    }
    EXPECT_EQ(ventana->isVisible(), !caso.cierra);
}

INSTANTIATE_TEST_SUITE_P(Errores, AperturaTest,
                         ::testing::Values(CasoApertura{"InicialBaseDeDatos", false, 0, true, true},
                                           CasoApertura{"InicialOtroError", false, 1, false, false},
                                           CasoApertura{"ConsultasBaseDeDatos", true, 0, true, true},
                                           CasoApertura{"ConsultasOtroError", true, 1, true, true},
                                           CasoApertura{"ConsultasAbort", true, 2, true, true}),
                         testsupport::PorNombre());

// Mostrar differs from show(): the kind of error that show() hands to OnException comes back to
// the caller here, so the code that opens a window can react to it. No message is shown on the
// way.
TEST_F(Prueba, MostrarDevuelveElErrorQueLaVentanaNoManeja)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ventana->alMostrar = [] { throw infra::EQuil(QStringLiteral("Falla al abrir")); };
    EXPECT_THROW(ventana->Mostrar(), infra::EQuil);
    EXPECT_TRUE(mensajes_.empty());
}

// The flag is set after creation and before showing. The hook sits at the end of FormShow, so
// `mostrada` staying false means that the opening did not run to its end before the window closed.
TEST_F(Prueba, CerrarAlMostrarCierraSinMostrar)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    bool mostrada = false;
    ventana->alMostrar = [&] { mostrada = true; };
    ventana->CerrarAlMostrar = true;
    ventana->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mostrada);
    EXPECT_FALSE(ventana->isVisible());
}

// --- Help ---------------------------------------------------------------------------------

TEST_F(Prueba, LaAyudaHeredaElContextoDelDuenoMasExterno)
{
    // abuela owns madre and madre owns hija. hija has no context of its own and gets 12, from the
    // outermost owner, not the 30 of the nearer one.
    VentanaInicial abuela;
    abuela.setContextoAyuda(12);
    auto* madre = new VentanaInicial(&abuela);
    madre->setContextoAyuda(30);
    // madre is built with `new` and not with Crear, so the creation step is called by hand, after
    // its context has been set.
    madre->DoCreate();
    auto* hija = TFrmAncestroInicial::Crear<VentanaInicial>(madre);
    EXPECT_EQ(hija->ContextoAyuda(), 12);
    EXPECT_EQ(madre->ContextoAyuda(), 30);  // its own context stays

    // A window owned by a control (not a window) keeps 0.
    auto* nieta = TFrmAncestroInicial::Crear<VentanaInicial>(hija->edit);
    EXPECT_EQ(nieta->ContextoAyuda(), 0);

    std::vector<int> temas;
    // The handler gets the topic in `datos` and decides through `llamar` whether the help file is
    // opened afterwards; true lets the request go on to the opener installed below.
    TAplicacion::OnHelp = [&](int comando, int datos, bool& llamar) {
        EXPECT_EQ(comando, 1);
        temas.push_back(datos);
        llamar = true;
        return true;
    };
    QStringList abiertos;
    TAplicacion::setArchivoAyuda(QStringLiteral("/opt/gv/GV_2.CHM"));
    // Replaces the opener, so the test records the path and no external program is started.
    TAplicacion::setAbridorAyuda([&](const QString& archivo) { abiertos << archivo; });
    hija->actAyuda->trigger();
    EXPECT_EQ(temas, std::vector<int>{12});
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("/opt/gv/GV_2.CHM")});
}

// The query window calls AntesDeAyuda on its way to the help. The handler here sets `llamar` to
// false, so the topic 12900 is delivered but the opener stays unused.
TEST_F(Prueba, LaAyudaDeConsultasAvisaAntes)
{
    class ConAyuda : public VentanaConsultas {
    public:
        using VentanaConsultas::VentanaConsultas;
        void AntesDeAyuda() override { antes = true; }
        bool antes = false;
    };
    std::unique_ptr<ConAyuda> ventana(TFrmAncestroInicial::Crear<ConAyuda>());
    ventana->setContextoAyuda(12900);
    int tema = 0;
    TAplicacion::OnHelp = [&](int, int datos, bool& llamar) {
        tema = datos;
        llamar = false;  // handled: the help file is not opened
        return true;
    };
    bool abierto = false;
    TAplicacion::setArchivoAyuda(QStringLiteral("/opt/gv/GV_2.CHM"));
    TAplicacion::setAbridorAyuda([&](const QString&) { abierto = true; });
    ventana->actAyuda->trigger();
    EXPECT_TRUE(ventana->antes);
    EXPECT_EQ(tema, 12900);
    EXPECT_FALSE(abierto);
}

// F1 asks for the help of the window in use: its own context, or its owners' for a plain dialog
// without one; only the nearest ancestor window answers, once.
TEST_F(Prueba, F1PideLaAyudaDeLaVentanaEnUso)
{
    // Topics pile up over the whole test, so each comparison also shows that one key press asked
    // for help exactly once.
    std::vector<int> temas;
    TAplicacion::OnHelp = [&](int comando, int datos, bool& llamar) {
        EXPECT_EQ(comando, 1);
        temas.push_back(datos);
        llamar = false;
        return true;
    };
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ventana->setContextoAyuda(30);
    ASSERT_TRUE(Activar(ventana.get()));
    ventana->edit->setFocus();
    QTest::keyClick(ventana->edit, Qt::Key_F1);
    QTest::keyClick(ventana->edit, Qt::Key_F1, Qt::ShiftModifier);  // not the help key
    EXPECT_EQ(temas, std::vector<int>{30});

    // A dialog of the window's own, with a context and without one.
    QDialog propio(ventana.get());
    auto* campo = new QLineEdit(&propio);
    framework::AsignarContextoAyuda(&propio, 45);
    ASSERT_TRUE(Activar(&propio));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_F1);
    // Hidden before the next dialog is activated, so that the two do not compete for being the
    // active window.
    propio.hide();
    QDialog sinContexto(ventana.get());
    auto* otro = new QLineEdit(&sinContexto);
    ASSERT_TRUE(Activar(&sinContexto));
    otro->setFocus();
    QTest::keyClick(otro, Qt::Key_F1);
    sinContexto.hide();
    // 45 is the first dialog's own context; the second dialog has none and falls back to the 30 of
    // its owner.
    EXPECT_EQ(temas, (std::vector<int>{30, 45, 30}));
    EXPECT_EQ(framework::ContextoAyudaDe(campo), 45);
    EXPECT_EQ(framework::ContextoAyudaDe(otro), 30);

    // A window of the framework owned by another answers for its own dialogs alone.
    auto* hija = TFrmAncestroInicial::Crear<VentanaInicial>(ventana.get());
    // hija lies between the dialog and `ventana`, so the search stops there: 60 is added once and
    // the 30 further out is not asked again.
    hija->setContextoAyuda(60);
    QDialog deLaHija(hija);
    auto* nieto = new QLineEdit(&deLaHija);
    ASSERT_TRUE(Activar(&deLaHija));
    nieto->setFocus();
    QTest::keyClick(nieto, Qt::Key_F1);
    EXPECT_EQ(temas, (std::vector<int>{30, 45, 30, 60}));
}

TEST_F(Prueba, F1EnUnaVentanaDeConsultasPasaPorSuAyuda)
{
    // The hook raises the context by one. The topic is 12901 if the hook runs before the context
    // is read, and would be 12900 if F1 took a way around the window's own help action.
    class ConAyuda : public VentanaConsultas {
    public:
        using VentanaConsultas::VentanaConsultas;
        void AntesDeAyuda() override { setContextoAyuda(ContextoAyuda() + 1); }
    };
    std::unique_ptr<ConAyuda> ventana(TFrmAncestroInicial::Crear<ConAyuda>());
    ventana->setContextoAyuda(12900);
    int tema = 0;
    TAplicacion::OnHelp = [&](int, int datos, bool& llamar) {
        tema = datos;
        llamar = false;
        return true;
    };
    ASSERT_TRUE(Activar(ventana.get()));
    ventana->edit->setFocus();
    QTest::keyClick(ventana->edit, Qt::Key_F1);
    EXPECT_EQ(tema, 12901);
}

namespace {

// QFile's destructor closes the file on return, so the page is complete before a viewer loads it.
// ASSERT_TRUE requires a function that returns void, and on failure it leaves this helper but not
// the calling test.
void EscribirPagina(const QString& archivo, const QString& titulo, const QString& cuerpo)
{
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><title>%1</title></head>"
                           "<body>%2</body></html>")
                .arg(titulo, cuerpo)
                .toUtf8());
}

}  // namespace

TEST_F(Prueba, ElVisorMuestraLaPaginaVuelveAlIndiceYSeReutiliza)
{
    // Declared before the window, so the folder is removed after the window and its viewer are
    // gone.
    QTemporaryDir guia;
    const QString indice = guia.filePath(QStringLiteral("index.html"));
    const QString pagina = guia.filePath(QStringLiteral("b.html"));
    EscribirPagina(indice, QStringLiteral("Índice"), QStringLiteral("<a href=\"b.html\">B</a>"));
    EscribirPagina(pagina, QStringLiteral("Página B"), QStringLiteral("<p>Texto de B</p>"));

    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(ventana.get()));
    ASSERT_TRUE(framework::AbrirPaginaAyuda(pagina));
    // AbrirPaginaAyuda takes no owner: the viewer becomes a child of the window in use, hence the
    // activation above and the search among this window's children.
    auto* visor = ventana->findChild<framework::TfrmAyuda*>();
    ASSERT_NE(visor, nullptr);
    EXPECT_TRUE(visor->isVisible());
    EXPECT_EQ(visor->Pagina(), QUrl::fromLocalFile(pagina));
    // The second half of the title comes from the title element of the page, not from its file
    // name.
    EXPECT_EQ(visor->windowTitle(), QStringLiteral("Ayuda - Página B"));
    EXPECT_TRUE(visor->Texto()->toPlainText().contains(QStringLiteral("Texto de B")));

    auto* indiceBoton = visor->findChild<QToolButton*>(QStringLiteral("btnIndice"));
    auto* atras = visor->findChild<QToolButton*>(QStringLiteral("btnAtras"));
    ASSERT_TRUE(indiceBoton && atras);
    // There is nothing to go back to yet. The index button loads index.html, which here lies
    // beside the open page, and that step is what enables going back to b.html.
    EXPECT_FALSE(atras->isEnabled());
    indiceBoton->click();
    EXPECT_EQ(visor->Pagina(), QUrl::fromLocalFile(indice));
    EXPECT_EQ(visor->windowTitle(), QStringLiteral("Ayuda - Índice"));
    EXPECT_TRUE(atras->isEnabled());
    atras->click();
    EXPECT_EQ(visor->Pagina(), QUrl::fromLocalFile(pagina));

    // The window in use keeps one viewer; a page that is not there opens nothing.
    ASSERT_TRUE(Activar(ventana.get()));
    // A second request from the same window must reuse the viewer: the count stays at 1 and the
    // pointer obtained earlier shows the new page.
    ASSERT_TRUE(framework::AbrirPaginaAyuda(indice));
    EXPECT_EQ(ventana->findChildren<framework::TfrmAyuda*>().size(), 1);
    EXPECT_EQ(visor->Pagina(), QUrl::fromLocalFile(indice));
    EXPECT_FALSE(framework::AbrirPaginaAyuda(guia.filePath(QStringLiteral("no-existe.html"))));
    EXPECT_EQ(ventana->findChildren<framework::TfrmAyuda*>().size(), 1);
}

// An application-modal dialog blocks input to windows that are not below it, so a viewer owned by
// the main window could not be used while the dialog is open.
TEST_F(Prueba, ElVisorDeUnDialogoModalEsDelDialogoYNoQuedaBloqueado)
{
    QTemporaryDir guia;
    const QString pagina = guia.filePath(QStringLiteral("index.html"));
    EscribirPagina(pagina, QStringLiteral("Índice"), QStringLiteral("<p>Índice</p>"));
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(ventana.get()));
    QDialog modal(ventana.get());
    modal.setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(Activar(&modal));
    ASSERT_TRUE(framework::AbrirPaginaAyuda(pagina));
    auto* visor = modal.findChild<framework::TfrmAyuda*>();
    ASSERT_NE(visor, nullptr);
    // Direct children only: the dialog is itself a child of `ventana`, so a recursive search would
    // reach the dialog's viewer and count 1.
    EXPECT_EQ(ventana->findChildren<framework::TfrmAyuda*>(Qt::FindDirectChildrenOnly).size(), 0);
    // What keeps the modal dialog from blocking it.
    ASSERT_NE(visor->windowHandle(), nullptr);
    EXPECT_EQ(visor->windowHandle()->transientParent(), modal.windowHandle());
}

// --- Work area ----------------------------------------------------------------------------

struct CasoPosicion {
    const char* nombre;
    QRect area;
    QSize tamano;
    bool teclado;  // touch mode with an automatic keyboard
    int modo;
    // In the rows below, 0 asks for the keyboard's room beside the window and 1 for room
    // underneath it.
    int lado;
    QPoint esperado;
    // False in the rows where plain centring is enough, true in those where the position departs
    // from it.
    bool disenada;
};

// CalcularUbicacion is static and works on the rectangle it is given, so these cases need neither
// a window nor a screen of a known size.
class PosicionTest : public ::testing::TestWithParam<CasoPosicion> {};

TEST_P(PosicionTest, AjustarPosicionSigueLaAritmeticaDelAreaDeTrabajo)
{
    const CasoPosicion c = GetParam();
    const auto u = TFrmAncestroInicial::CalcularUbicacion(c.area, c.tamano, c.teclado, c.modo, c.lado);
    EXPECT_EQ(QPoint(u.izquierda, u.arriba), c.esperado);
    EXPECT_EQ(u.disenada, c.disenada);
}

// Plain centring is (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150; an odd remainder is dropped,
// so (801 - 400) / 2 is also 200. A window too large for the area goes to the area's start, one
// pixel further in when that start is not 0, as in 40 giving 41. With the numeric keyboard beside
// it, a window 500 wide in 800 moves from 150 to 50, leaving 250 on its right; in 600 that room is
// lacking, so it moves up to 25 instead.
INSTANTIATE_TEST_SUITE_P(
    Casos, PosicionTest,
    ::testing::Values(CasoPosicion{"Cabe", {0, 0, 800, 600}, {400, 300}, false, 0, 0, {200, 150}, false},
                      CasoPosicion{"MitadHaciaCero", {0, 0, 801, 601}, {400, 300}, false, 0, 0, {200, 150}, false},
                      CasoPosicion{"MasGrandeQueElArea", {0, 0, 800, 600}, {900, 700}, false, 0, 0, {0, 0}, true},
                      CasoPosicion{"ApenasMasAlta", {0, 0, 800, 600}, {400, 599}, false, 0, 0, {200, 0}, false},
                      CasoPosicion{"BarraArriba", {0, 40, 800, 560}, {400, 700}, false, 0, 0, {200, 41}, true},
                      CasoPosicion{"BarraIzquierda", {60, 0, 740, 600}, {900, 300}, false, 0, 0, {61, 150}, true},
                      CasoPosicion{"NumericoAlLado", {0, 0, 800, 600}, {500, 300}, true, 1, 0, {50, 150}, true},
                      CasoPosicion{"NumericoSinLugarAlLado", {0, 0, 600, 600}, {500, 300}, true, 1, 0, {50, 25}, true},
                      CasoPosicion{"NumericoAbajo", {0, 0, 800, 600}, {500, 300}, true, 1, 1, {150, 25}, true},
                      CasoPosicion{"CompletoAlLado", {0, 0, 1280, 1024}, {400, 300}, true, 3, 0, {64, 362}, true},
                      CasoPosicion{"CompletoAbajo", {0, 0, 1280, 1024}, {400, 300}, true, 3, 1, {440, 222}, true},
                      CasoPosicion{"AlfanumericoAlLado", {0, 0, 1280, 1024}, {400, 300}, true, 4, 0, {115, 362}, true},
                      CasoPosicion{"ReservaAlLado", {0, 0, 1280, 1024}, {400, 300}, true, 2, 0, {141, 362}, true}),
    testsupport::PorNombre());

// The reference is virtualGeometry, which spans the whole desktop, and not the work area used in
// the cases above. The size is fixed first because the expected corner is computed from 300 by
// 200.
TEST_F(Prueba, AjustarPosicionSinCorreccionesCentraEnElEscritorio)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ventana->resize(300, 200);
    ventana->AjustarPosicion();
    const QRect escritorio = ventana->screen()->virtualGeometry();
    EXPECT_EQ(ventana->pos(), QPoint(escritorio.x() + (escritorio.width() - 300) / 2,
                                     escritorio.y() + (escritorio.height() - 200) / 2));
}

// --- Focus ------------------------------------------------------------------------------

TEST_F(Prueba, EnfocarControlAbreLaPaginaQueLoContiene)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    EXPECT_FALSE(ventana->EnfocarControl(ventana->oculto));  // window not shown yet
    ASSERT_TRUE(Activar(ventana.get()));
    ASSERT_EQ(ventana->paginas->currentIndex(), 0);
    // The target is on the second page, which must become current before the control can take the
    // focus, so one call changes both page and focus.
    EXPECT_TRUE(ventana->EnfocarControl(ventana->oculto));
    EXPECT_EQ(ventana->paginas->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), ventana->oculto);

    // A disabled control cannot take the focus. `edit` is on the first page, so the index staying
    // at 1 shows that the page is not turned for a control that is then refused.
    ventana->edit->setEnabled(false);
    EXPECT_FALSE(ventana->EnfocarControl(ventana->edit));
    EXPECT_EQ(ventana->paginas->currentIndex(), 1);
}

TEST_F(Prueba, EnfocarContenedorRecuerdaElPrimeroYElUltimo)
{
    class ConContenedores : public VentanaConsultas {
    public:
        using VentanaConsultas::VentanaConsultas;
        // These accessors let the test read the ancestor's two fields through a derived class.
        QWidget* Primero() const { return PrimerContenedor; }
        QWidget* Ultimo() const { return UltimoContenedor; }
    };
    std::unique_ptr<ConContenedores> ventana(TFrmAncestroInicial::Crear<ConContenedores>());
    ASSERT_TRUE(Activar(ventana.get()));
    // Null is refused and leaves no record, since the first container turns out to be memo. A
    // disabled control is refused too, but it does become the last container, while the focus
    // stays on memo.
    EXPECT_FALSE(ventana->EnfocarContenedor(nullptr));
    EXPECT_TRUE(ventana->EnfocarContenedor(ventana->memo));
    ventana->oculto->setEnabled(false);
    EXPECT_FALSE(ventana->EnfocarContenedor(ventana->oculto));
    EXPECT_EQ(ventana->Primero(), ventana->memo);
    EXPECT_EQ(ventana->Ultimo(), ventana->oculto);
    EXPECT_EQ(QApplication::focusWidget(), ventana->memo);
}

// --- Actions of the ancestors ----------------------------------------------------------------

TEST_F(Prueba, AccionesDeLosAncestros)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    // The names and texts are plain char literals, some with accents, so they go through fromUtf8
    // before being compared.
    struct Esperada {
        const char* nombre;
        const char* caption;
        const char* hint;
        QKeySequence atajo;
    };
    const Esperada esperadas[] = {
        {"actSiguienteCampo", "Siguiente campo", "Siguiente campo", QKeySequence(Qt::Key_F12)},
        {"ActAceptar", "Aceptar", "Aceptar", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"actCancelar", "Cancelar", "Cancelar", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"actConfigurarTeclas", "Configurar teclas", "Menú: configurar teclas de acceso rápido.",
         QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"ActOnScreenKeyboard", "Teclado alfanumérico", "Menú: teclado alfanumérico", {}},
        {"ActOnScreenNumPad", "Teclado numérico", "Menú: teclado numérico", {}},
        {"ActPopUp", "Menú", "Menú", {}},
        {"ActOnScreenKeyboardFull", "Teclado alfanumérico completo", "Menú: teclado alfanumérico completo", {}},
        {"actAyuda", "A&yuda", "Menú: ayuda", {}},
        {"actFirst", "Primer registro", "Primer registro", QKeySequence(Qt::CTRL | Qt::Key_F9)},
        {"actPrior", "Registro anterior", "Registro anterior", QKeySequence(Qt::CTRL | Qt::Key_F10)},
        {"actNext", "Siguiente registro", "Siguiente registro", QKeySequence(Qt::CTRL | Qt::Key_F11)},
        {"actLast", "Último registro", "Último registro", QKeySequence(Qt::CTRL | Qt::Key_F12)},
        {"actImprimir", "Imprimir", "Imprimir", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"actActualizar", "Actualizar", "Actualizar datos", QKeySequence(Qt::Key_F5)},
        {"ActPerfil", "Perfil", "Seleccionar perfil", {}},
    };
    for (const auto& e : esperadas) {
        QAction* a = ventana->actLst()->Accion(QString::fromUtf8(e.nombre));
        ASSERT_NE(a, nullptr) << e.nombre;
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption)) << e.nombre;
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(e.hint)) << e.nombre;
        EXPECT_EQ(a->shortcut(), e.atajo) << e.nombre;
        // Qt serves an action's shortcut only when the action has been added to a widget, so
        // belonging to the window is what keeps a shortcut working without a menu entry or a
        // button.
        EXPECT_TRUE(ventana->actions().contains(a)) << e.nombre;
    }
    // Accept and cancel come with the ancestor but start hidden.
    EXPECT_FALSE(ventana->ActAceptar->isVisible());
    EXPECT_FALSE(ventana->actCancelar->isVisible());
    EXPECT_EQ(ventana->actVerItemMenu->property("Tag").toInt(), 1);
    EXPECT_EQ(ventana->actConfigItemMenu->property("Tag").toInt(), 1);

    // Bars: the menu bar's submenus and the tool bar's order.
    QStringList menus;
    for (QAction* a : ventana->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Ver"), QStringLiteral("&Configuración"), QStringLiteral("&Perfil"),
                                  QStringLiteral("A&yuda")}));
    EXPECT_EQ(ventana->dxBarConfig->actions(),
              (QList<QAction*>{ventana->actConfigurarTeclas, ventana->ActConfigConsulta}));
    // Separators are left out, so the comparison covers the order of the buttons and not how they
    // are grouped.
    QList<QAction*> utiles;
    for (QAction* a : ventana->Utiles->actions())
        if (!a->isSeparator())
            utiles << a;
    EXPECT_EQ(utiles, (QList<QAction*>{ventana->actActualizar, ventana->actFirst, ventana->actPrior, ventana->actNext,
                                       ventana->actLast, ventana->actImprimir, ventana->ActConfigConsulta,
                                       ventana->ActPerfil, ventana->actAyuda}));
    // Hiding the item action hides its submenu.
    ventana->actVerItemMenu->setVisible(false);
    EXPECT_FALSE(ventana->Ver1->menuAction()->isVisible());

    // The auxiliary button is kept out of the user's way: Tab does not stop at it and it takes no
    // width. The width is read after show(), when the layout has been applied.
    EXPECT_EQ(ventana->BtnAuxiliar->focusPolicy() & Qt::TabFocus, 0);
    ventana->show();
    EXPECT_EQ(ventana->BtnAuxiliar->width(), 0);
}

// `memo` was created right after `edit` on the same page, and Qt's default tab order follows
// creation, so it is the next field.
TEST_F(Prueba, SiguienteCampoPasaAlProximoControl)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(ventana.get()));
    ventana->edit->setFocus();
    ventana->actSiguienteCampo->trigger();
    EXPECT_EQ(QApplication::focusWidget(), ventana->memo);
}

// An exception must not travel through Qt's signal delivery, so one thrown by an action's code
// goes to OnException and trigger() returns normally. The same action then gets new code, which
// replaces the failing one, to show that later runs are not affected.
TEST_F(Prueba, UnaExcepcionDeUnaAccionLlegaAOnException)
{
    std::unique_ptr<VentanaConsultas> ventana(TFrmAncestroInicial::Crear<VentanaConsultas>());
    ventana->show();
    QAction* accion = ventana->actLst()->Agregar(QStringLiteral("actFalla"), QStringLiteral("Falla"));
    ventana->actLst()->setEjecutar(accion, [] { throw infra::EQuil(QStringLiteral("No hay comprobantes")); });
    QStringList errores;
    TAplicacion::OnException = [&](const std::exception& e) { errores << QString::fromUtf8(e.what()); };
    accion->trigger();
    EXPECT_EQ(errores, QStringList{QStringLiteral("No hay comprobantes")});
    // The window goes on working.
    EXPECT_TRUE(ventana->isVisible());
    int corridas = 0;
    ventana->actLst()->setEjecutar(accion, [&] { ++corridas; });
    accion->trigger();
    EXPECT_EQ(corridas, 1);
}

// --- Modal showing ---------------------------------------------------------------------------

TEST_F(Prueba, ShowModalDevuelveElResultado)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    // Both flags start with the opposite of the expected value, so the checks prove that the
    // timer's code wrote them.
    bool modal = false;
    bool minimizable = true;
    // ShowModal does not return until the window closes, so whatever needs it open runs from a
    // zero timer, which fires once the modal event loop is running. Setting a result there is what
    // closes the window and ends the loop.
    QTimer::singleShot(0, ventana.get(), [&] {
        modal = QApplication::activeModalWidget() == ventana.get() || ventana->isModal();
        minimizable = ventana->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
        ventana->setResultadoModal(framework::kMrOk);
    });
    EXPECT_EQ(ventana->ShowModal(), framework::kMrOk);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(minimizable);
    EXPECT_FALSE(ventana->isVisible());

    // Closed without a result: cancel.
    QTimer::singleShot(0, ventana.get(), [&] { ventana->close(); });
    // The same window is shown a second time, so this also checks that the kMrOk of the first
    // round does not linger.
    EXPECT_EQ(ventana->ShowModal(), framework::kMrCancel);
}

TEST_F(Prueba, UnaVentanaModalQueNoSeDejaCerrarSigueAbierta)
{
    class Terca : public VentanaInicial {
    public:
        using VentanaInicial::VentanaInicial;
        // While false, the window refuses to close; the test switches it from inside the modal
        // loop.
        bool dejar = false;

    protected:
        // Does not call the ancestor's close handler.
        void closeEvent(QCloseEvent* evento) override { evento->setAccepted(dejar); }
    };
    std::unique_ptr<Terca> ventana(TFrmAncestroInicial::Crear<Terca>());
    int resultadoRechazado = -1;
    bool abiertaTrasRechazo = false;
    // closeEvent refuses the first result, so it must be back to kMrNone when read right after,
    // with the window still open; if it were kept, a later close could report an Ok that had been
    // rejected. With `dejar` true, the second result closes the window and is the one returned.
    QTimer::singleShot(0, ventana.get(), [&] {
        ventana->setResultadoModal(framework::kMrOk);
        resultadoRechazado = ventana->ResultadoModal();
        abiertaTrasRechazo = ventana->isVisible();
        ventana->dejar = true;
        ventana->setResultadoModal(framework::kMrYes);
    });
    EXPECT_EQ(ventana->ShowModal(), framework::kMrYes);
    EXPECT_EQ(resultadoRechazado, framework::kMrNone);
    EXPECT_TRUE(abiertaTrasRechazo);

    // Closing without a result still ends the loop with cancel, although Terca does not call the
    // ancestor's close handler. ShowModal therefore cannot depend on that handler to notice the
    // close.
    QTimer::singleShot(0, ventana.get(), [&] { ventana->close(); });
    EXPECT_EQ(ventana->ShowModal(), framework::kMrCancel);
}

TEST_F(Prueba, ShowModalDevuelveElErrorDeLaApertura)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ventana->alMostrar = [] { throw infra::EQuil(QStringLiteral("Sin datos")); };
    // A failed opening must leave ShowModal as an exception and not keep the caller in the loop.
    // The window ends hidden and with its modal state undone, so a later normal showing would not
    // block the other windows.
    EXPECT_THROW(ventana->ShowModal(), infra::EQuil);
    EXPECT_FALSE(ventana->isVisible());
    EXPECT_FALSE(ventana->isModal());
}

// --- Main window -------------------------------------------------------------------------

TEST_F(Prueba, LaPrimeraVentanaSinDuenoEsLaPrincipal)
{
    // Clears the registered main window, so that the next one created without an owner takes the
    // place.
    TAplicacion::setVentanaPrincipal(nullptr);
    std::unique_ptr<VentanaConsultas> principal(TFrmAncestroInicial::Crear<VentanaConsultas>());
    EXPECT_EQ(TAplicacion::VentanaPrincipal(), principal.get());
    EXPECT_TRUE(principal->EsFormularioPrincipal());
    EXPECT_TRUE(principal->EsClavePrincipal());
    // The main window also supplies the application's idle handler, which is checked again after
    // its destruction.
    EXPECT_TRUE(TAplicacion::OnIdle != nullptr);
    EXPECT_EQ(principal->objectName(), QStringLiteral("frmAncestroConsultas"));

    // The place is already taken, so a second window without an owner stays an ordinary one.
    std::unique_ptr<VentanaInicial> otra(TFrmAncestroInicial::Crear<VentanaInicial>());
    EXPECT_FALSE(otra->EsFormularioPrincipal());
    EXPECT_FALSE(otra->EsClavePrincipal());

    // Destroyed before the end of the test to see what the destructor undoes: neither the main
    // window pointer nor the idle handler may keep referring to a window that is gone.
    principal.reset();
    EXPECT_EQ(TAplicacion::VentanaPrincipal(), nullptr);
    EXPECT_TRUE(TAplicacion::OnIdle == nullptr);
}

TEST_F(Prueba, ClavesDeLaVentana)
{
    // Ventana is a template without Q_OBJECT, so its meta-object carries the ancestor's class
    // name, and that is the name that appears in the keys.
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    // Without a session: this process's name and the class name without its namespace.
    EXPECT_EQ(ventana->ClaveFormulario(), QStringLiteral("FacturaElectronicaAR_TFrmAncestroInicial"));
    EXPECT_EQ(ventana->ClaveTeclas(), QStringLiteral("FacturaElectronicaAR_TFrmAncestroInicial"));
    // The given text replaces the whole key and comes back as it is, without the process name in
    // front.
    ventana->setClaveTeclas(QStringLiteral("TfrmConfigureKeys"));
    EXPECT_EQ(ventana->ClaveTeclas(), QStringLiteral("TfrmConfigureKeys"));
}

// --- With a session ------------------------------------------------------------------------

// A session of an Argentine installation, and the command line the process got.
class ConSesion : public Prueba {
protected:
    // The country is stored before the session is created, so the value is already in place when
    // the session starts.
    void SetUp() override
    {
        Prueba::SetUp();
        platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina,
                                                         QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion"),
                                                         QStringLiteral("Pais"), QStringLiteral("10"));
        session::CrearSesion();
    }
    // Undoes SetUp in reverse order. The command line is process-wide and a test may have replaced
    // it, so the real arguments are put back for the tests that follow.
    void TearDown() override
    {
        session::DestruirSesion();
        session::LineaComandos::Establecer(QCoreApplication::arguments());
        Prueba::TearDown();
    }
};

struct CasoLlamador {
    const char* nombre;
    QStringList argumentos;  // from position 1 on
    // The first letter of the option's value, or a space when there is none.
    QChar codigo;
};

class LlamadorTest : public ConSesion, public ::testing::WithParamInterface<CasoLlamador> {};

// No row expects '?', so finding the expected letter or space proves that creating the main window
// wrote it. The command line has to be in place before Crear for the same reason.
TEST_P(LlamadorTest, LaVentanaPrincipalGuardaElProcesoLlamador)
{
    const CasoLlamador caso = GetParam();
    // The program name fills position 0, so the arguments of the case start at 1.
    session::LineaComandos::Establecer(QStringList{QStringLiteral("FacturaElectronicaAR")} + caso.argumentos);
    session::Sesion().setProcesoLlamador(QLatin1Char('?'));
    TAplicacion::setVentanaPrincipal(nullptr);
    std::unique_ptr<VentanaConsultas> principal(TFrmAncestroInicial::Crear<VentanaConsultas>());
    ASSERT_EQ(TAplicacion::VentanaPrincipal(), principal.get());
    EXPECT_EQ(session::Sesion().ProcesoLlamador(), caso.codigo);

    // Other windows leave it alone.
    session::Sesion().setProcesoLlamador(QLatin1Char('?'));
    std::unique_ptr<VentanaInicial> otra(TFrmAncestroInicial::Crear<VentanaInicial>());
    EXPECT_EQ(session::Sesion().ProcesoLlamador(), QLatin1Char('?'));
}

// The fixed arguments fill positions 1 to 5, so the first element passed in lands on position 6.
QStringList Linea(const QStringList& desdeLaSexta)
{
    return QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("usuario"), QStringLiteral("clave"),
                       QStringLiteral("2949")} +
           desdeLaSexta;
}

// The option's name is matched whatever its case, but the letter of its value is kept as typed: v
// stays v. Of Ventas and C, the last one wins and gives C. An empty value gives a space, just as a
// missing option does, and the X in position 3 is not looked at.
INSTANTIATE_TEST_SUITE_P(
    Lineas, LlamadorTest,
    ::testing::Values(CasoLlamador{"SinOpcion", Linea({QStringLiteral("FC"), QStringLiteral("0001")}),
                                   QLatin1Char(' ')},
                      CasoLlamador{"LaUltimaGana",
                                   Linea({QStringLiteral("FC"), QStringLiteral("/procesollamador=Ventas"),
                                          QStringLiteral("/PROCESOLLAMADOR=C")}),
                                   QLatin1Char('C')},
                      CasoLlamador{"LetraComoVino", Linea({QStringLiteral("/ProcesoLlamador=v")}), QLatin1Char('v')},
                      CasoLlamador{"Vacia", Linea({QStringLiteral("/PROCESOLLAMADOR=")}), QLatin1Char(' ')},
                      // Positions before the sixth belong to the shell and the login.
                      CasoLlamador{"AntesDeLaSexta",
                                   {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("/PROCESOLLAMADOR=X"),
                                    QStringLiteral("clave"), QStringLiteral("2949")},
                                   QLatin1Char(' ')}),
    testsupport::PorNombre());

// Fills in the two hooks through which a window saves and loads its own settings: one writes
// `valor`, the other puts what it finds in `leido`. The key is handed to them by the ancestor.
class ConConfiguracion : public VentanaInicial {
public:
    using VentanaInicial::VentanaInicial;
    QString valor;
    QString leido;

protected:
    void GrabarEnRegistro(platform::SettingsStore& registro, const QString& clave) override
    {
        registro.writeString(platform::Raiz::Usuario, clave, QStringLiteral("Ancho"), valor);
    }
    void LeerDeRegistro(platform::SettingsStore& registro, const QString& clave) override
    {
        leido = registro.readString(platform::Raiz::Usuario, clave, QStringLiteral("Ancho"));
    }
};

TEST_F(ConSesion, LaConfiguracionDeLaVentanaVaASuClaveDelUsuario)
{
    std::unique_ptr<ConConfiguracion> ventana(TFrmAncestroInicial::Crear<ConConfiguracion>());
    // The settings key is built from the object name, so the name has to be set before the key is
    // asked for.
    ventana->setObjectName(QStringLiteral("frmPrueba"));
    const QString clave = ventana->ClaveConfiguracion();
    EXPECT_EQ(clave, session::Sesion().ClaveBarraHerramientas(QStringLiteral("frmPrueba")));
    auto& registro = platform::SettingsStore::Instancia();

    // Nothing stored yet: nothing read.
    ventana->leido = QStringLiteral("sin leer");
    // The marker survives because the read hook is not called while the key does not exist; had it
    // run, it would have replaced the marker with the result of readString.
    ventana->LeerConfiguracion();
    EXPECT_EQ(ventana->leido, QStringLiteral("sin leer"));

    ventana->valor = QStringLiteral("812");
    ventana->GrabarConfiguracion();
    EXPECT_EQ(registro.readString(platform::Raiz::Usuario, clave, QStringLiteral("Ancho")), QStringLiteral("812"));
    // The value goes to the user's branch and leaves no key in the machine's, so one user's window
    // settings do not reach the others.
    EXPECT_FALSE(registro.keyExists(platform::Raiz::Maquina, clave));
    ventana->LeerConfiguracion();
    EXPECT_EQ(ventana->leido, QStringLiteral("812"));
}

TEST_F(ConSesion, UnErrorDeBaseDeDatosAlAbrirCierraLaConexionDeLaEmpresa)
{
    // The company connection on the demo database.
    const QString archivo = QDir(entorno_.raiz()).filePath(QStringLiteral("empresa.sqlite"));
    demodb::crearDemoSqlite(archivo, true);
    // This call is made for its side effect of setting up the connection, and its failure is
    // swallowed; the next call returns the same connection for the test to redirect.
    try {
        session::Sesion().BaseEmpresa();  // no login: the connection stays, unopened
    } catch (const std::exception&) {
    }
    infra::TCB4DataBaseBR& base = session::Sesion().BaseEmpresa();
    base.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + archivo);
    base.open();
    // The connection must really be open here, or the later check that it is closed would hold
    // from the start.
    ASSERT_TRUE(base.isOpen());

    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    ventana->alMostrar = [] { throw infra::EDatabaseError(QStringLiteral("Sin conexión")); };
    ventana->show();
    QCoreApplication::processEvents();
    // A database error while opening does more than show a message and close the window: the
    // company connection is closed with it.
    EXPECT_FALSE(base.isOpen());
    EXPECT_EQ(mensajes_.size(), 1u);
    EXPECT_FALSE(ventana->isVisible());
}

// --- Preparing components ----------------------------------------------------------------

TEST_F(Prueba, LasListasDeAccionesDeLaVentanaYSusMarcosSeReunenAlMostrar)
{
    std::unique_ptr<VentanaInicial> ventana(TFrmAncestroInicial::Crear<VentanaInicial>());
    // Stands for a frame with an action list of its own. It sits below the central widget because
    // the window gathers lists from its own descendants.
    auto* marco = new QWidget(ventana->centralWidget());
    auto* delMarco = new framework::TActionList(marco, QStringLiteral("actLstMarco"));
    // A window owned by this one keeps its own lists.
    auto* dialogo = new VentanaInicial(ventana.get());
    // Creation alone gathers nothing; the list is filled by the first showing.
    EXPECT_TRUE(ventana->ListasAcciones().isEmpty());

    ventana->show();
    // The order is part of the check: the window's own list first, then the frame's.
    const QList<framework::TActionList*> esperadas{ventana->actLst(), delMarco};
    EXPECT_EQ(ventana->ListasAcciones(), esperadas);
    EXPECT_FALSE(ventana->ListasAcciones().contains(dialogo->actLst()));

    // Once only.
    ventana->hide();
    // Created after the first showing, so it stays out even though the window is shown again. A
    // list that the window must know about has to exist before it is first shown.
    new framework::TActionList(marco, QStringLiteral("actLstTarde"));
    ventana->show();
    EXPECT_EQ(ventana->ListasAcciones(), esperadas);
}

// --- Main window handlers and activation -----------------------------------------------------

class Principal : public VentanaConsultas {
public:
    using VentanaConsultas::VentanaConsultas;
    // EsPrincipal is true from creation to the first idle moment, so in this test it tells whether
    // the start-up is still going on.
    bool Iniciando() const { return EsPrincipal; }
};

TEST_F(Prueba, LaVentanaPrincipalTrazaSuCierreYEncadenaElManejadorDeMensajes)
{
    const QString carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("depuracion"));
    auto& registro = platform::SettingsStore::Instancia();
    // Tracing is configured before the window is created, so that the window's first line already
    // reaches the log.
    registro.writeString(platform::Raiz::Maquina, infra::kClaveTrazas, QStringLiteral("QuilErrorPath"), carpeta);
    infra::LeerConfiguracionTrazas();

    int cierres = 0;
    // Captured by reference: the handler below is installed while this is still null and compares
    // against the window once it has been created.
    Principal* principal = nullptr;
    // Installed before the window, which then puts its own handler in front and has to pass
    // messages on to this one. If the chain were broken, the counter would stay at 0.
    TAplicacion::OnMessage = [&](QObject* r, QEvent* e, bool&) {
        if (r == principal && e->type() == QEvent::Close)
            ++cierres;
    };
    TAplicacion::setVentanaPrincipal(nullptr);
    principal = TFrmAncestroInicial::Crear<Principal>();
    // Read now because the window no longer exists when the log is compared.
    const QString manejador = QString::number(principal->winId());
    EXPECT_TRUE(principal->Iniciando());
    principal->show();
    TAplicacion::ProcesarOcioso();  // the first idle moment ends the start-up
    EXPECT_FALSE(principal->Iniciando());
    principal->close();
    EXPECT_EQ(cierres, 1);  // the start-up's handler still sees every message
    // close() hides the window without destroying it; it is the destruction that restores the
    // handlers checked next.
    delete principal;
    EXPECT_TRUE(TAplicacion::OnMessage != nullptr);  // the start-up's handler is back
    EXPECT_TRUE(TAplicacion::OnIdle == nullptr);

    // The trace setting is process-wide, so it is removed and read again before the log is
    // examined, and later tests do not go on writing to it.
    registro.deleteKey(platform::Raiz::Maquina, infra::kClaveTrazas);
    infra::LeerConfiguracionTrazas();
    QFile log(QDir(carpeta).filePath(QStringLiteral("Log.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList lineas;
    // Lines end in CR LF and their fields are separated by semicolons. section with index 3 drops
    // the first three fields and keeps the rest, including the semicolons inside it.
    for (const QString& linea : QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lineas << linea.section(QLatin1Char(';'), 3);  // title and text
    // The sequence matters: the line with 1, then the Close message, then the line with -1. The
    // same window handle in the first and last lines ties them together.
    EXPECT_EQ(lineas, (QStringList{QStringLiteral("CierreCorrecto;1;") + manejador,
                                   QStringLiteral("TFrmAncestroInicial.OnMessage;Close"),
                                   QStringLiteral("CierreCorrecto;-1;") + manejador}));
}

// Nothing is called on `a` when `b` is activated, yet its list becomes suspended, and activating
// `a` again lifts that. The suspension thus follows the active window and not the order of
// creation.
TEST_F(Prueba, LaListaDeAccionesSeSuspendeMientrasLaVentanaNoEstaActiva)
{
    std::unique_ptr<VentanaInicial> a(TFrmAncestroInicial::Crear<VentanaInicial>());
    std::unique_ptr<VentanaInicial> b(TFrmAncestroInicial::Crear<VentanaInicial>());
    ASSERT_TRUE(Activar(a.get()));
    EXPECT_FALSE(a->actLst()->Suspendida());
    ASSERT_TRUE(Activar(b.get()));
    EXPECT_TRUE(a->actLst()->Suspendida());
    EXPECT_FALSE(b->actLst()->Suspendida());
    ASSERT_TRUE(Activar(a.get()));
    EXPECT_FALSE(a->actLst()->Suspendida());
}

}  // namespace
