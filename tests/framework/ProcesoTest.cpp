/*
 * Checks how a process window enables its actions, enters and leaves edit state, guards focus,
 * stores its toolbar layout and reacts to errors, by driving a small window subclass over an
 * in-memory dataset. A test builds the window through the framework's factory, usually points it
 * at a dataset, runs actions through the action list and reads back the window, the dataset and
 * the messages the fixture caught. The fixture replaces the message display before a window exists
 * and answers with respuesta_, so no real dialog blocks a test. Layout tests add a logged-in demo
 * installation on top.
 */
#include "DemoDb.h"
#include "Instalacion.h"
#include "framework/Aplicacion.h"
#include "framework/FrmAncestroProceso.h"
#include "framework/Mensajes.h"
#include "framework/RetencionFoco.h"
#include "infra/Excepciones.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "support/Entorno.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using framework::TFrmAncestroInicial;
using framework::TfrmAncestroProceso;

namespace {

// The platform's silent abort.
class EAbort : public infra::Exception {
public:
    using Exception::Exception;
    // The class lives in an unnamed namespace, so the framework cannot catch it by type; this name
    // is what sets it apart from any other infra::Exception. ErrorsWhileShowingCloseTheWindow
    // relies on it to expect no message.
    QString className() const override { return QStringLiteral("EAbort"); }
};

// A main dataset of `filas` records with a cursor and an editing state.
class DataSetPrueba : public framework::TDataSetProceso {
public:
    explicit DataSetPrueba(int n) : filas(n) {}

    bool Abierto() const override { return abierto; }
    // An empty dataset is at its start and at its end at once, which is why the "empty" case
    // expects all four navigation actions to be disabled.
    bool AlInicio() const override { return filas == 0 || pos == 0; }
    bool AlFinal() const override { return filas == 0 || pos == filas - 1; }
    bool EnNavegacion() const override { return abierto && !edicion; }
    void Primero() override { pos = 0; }
    void Ultimo() override { pos = filas > 0 ? filas - 1 : 0; }
    // Clamped at the last record: with 3 records and pos 2, min(3, 2) stays at 2. The inner max
    // keeps pos at 0 when there are no records, where filas - 1 would be -1.
    void Siguiente() override { pos = std::min(pos + 1, std::max(filas - 1, 0)); }
    void Anterior() override { pos = std::max(pos - 1, 0); }
    void Refrescar() override { ++refrescos; }
    bool Vacio() const override { return filas == 0; }
    bool EnEdicion() const override { return edicion; }
    // Cancelar is the only method here that clears edicion; accepting does not touch it, because
    // the window's Grabar below only logs its name.
    void Cancelar() override { edicion = false; }
    void Eliminar() override
    {
        --filas;
        // Deleting the last record moves the cursor to the new last one: 3 records with pos 2
        // become 2 records with pos 1. Deleting elsewhere leaves pos on the record that followed.
        pos = std::min(pos, std::max(filas - 1, 0));
    }
    void Agregar() override
    {
        ++filas;
        // The new record goes at the end and becomes current in edit state, so after actNuevo on 2
        // records there are 3 and pos is 2.
        pos = filas - 1;
        edicion = true;
    }

    // The state is public so that a test can put the dataset in any position or mode directly,
    // without going through the window.
    int filas;
    int pos = 0;
    bool abierto = true;
    bool edicion = false;
    int refrescos = 0;
};

// A process window with a single edit. It logs the accept steps instead of saving anything, and
// lets a test run its own code, or throw, in the middle of being shown.
class VentanaProceso : public TfrmAncestroProceso {
public:
    explicit VentanaProceso(QWidget* parent = nullptr) : TfrmAncestroProceso(parent)
    {
        setObjectName(QStringLiteral("frmVentanaProceso"));
        auto* central = new QWidget(this);
        auto* columna = new QVBoxLayout(central);
        edit = new QLineEdit(central);
        columna->addWidget(edit);
        // The main window takes ownership of the central widget, and with it of the layout and the
        // edit, so the raw pointer in edit is valid as long as the window is.
        setCentralWidget(central);
    }

    using TfrmAncestroProceso::PrimerContenedor;
    using TfrmAncestroProceso::UltimoContenedor;

    // Called at the end of FormShow when set. An exception thrown from it leaves through FormShow,
    // as an error in a real window's own show code would.
    std::function<void()> alMostrar;
    // Names of the accept steps in the order they ran, so a test can check the sequence and not
    // just that each was called.
    std::vector<QString> pasos;
    QLineEdit* edit;

    void AntesAceptar() override { pasos.push_back(QStringLiteral("AntesAceptar")); }
    void Grabar() override { pasos.push_back(QStringLiteral("Grabar")); }
    void DespuesAceptar() override { pasos.push_back(QStringLiteral("DespuesAceptar")); }

protected:
    void FormShow() override
    {
        // The base part runs first, so the hook meets a window whose state has been reset and
        // whose bars are filled.
        TfrmAncestroProceso::FormShow();
        if (alMostrar)
            alMostrar();
    }
};

class ProcesoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        principal_.setObjectName(QStringLiteral("frmPrincipalPrueba"));
        framework::TAplicacion::setVentanaPrincipal(&principal_);
        framework::TAplicacion::setTitulo(QStringLiteral("Título de prueba"));
        // The previous display function is kept for TearDown. The lambda captures the fixture, so
        // it must not stay installed after the test ends.
        anterior_ = framework::EstablecerMostradorMensajes(
            [this](QWidget*, const QString& texto, const QString& titulo, int estilo) {
                mensajes_.push_back({texto, titulo, estilo});
                // Read at each message rather than at installation, so a test can answer "No" and
                // then "Yes" by changing respuesta_ between two actions.
                return respuesta_;
            });
    }

    void TearDown() override
    {
        framework::EstablecerMostradorMensajes(anterior_);
        framework::TAplicacion::QuitarManejadores();
        // principal_ is a member of the fixture and dies with it, so the application must let go
        // of the pointer here.
        framework::TAplicacion::setVentanaPrincipal(nullptr);
        framework::TAplicacion::setTitulo({});
    }

    // The factory returns a raw pointer; wrapping it makes the test the owner, and the window is
    // destroyed when the test's scope ends, also after a failed assertion.
    static std::unique_ptr<VentanaProceso> Crear()
    {
        return std::unique_ptr<VentanaProceso>(TFrmAncestroInicial::Crear<VentanaProceso>());
    }

    static bool Activar(QWidget* ventana)
    {
        ventana->show();
        ventana->activateWindow();
        // Activation is up to the window system and may come later, so this waits for it. It
        // returns false on timeout, and callers assert on it because focus and key checks mean
        // nothing in an inactive window.
        return QTest::qWaitForWindowActive(ventana);
    }

    struct Mensaje {
        QString texto, titulo;
        int estilo;
    };

    // Declared first, so it is destroyed last and the isolated environment outlives the main
    // window and the other members.
    testsupport::EntornoAislado entorno_;
    QWidget principal_;
    std::vector<Mensaje> mensajes_;
    int respuesta_ = framework::kIdOk;

private:
    framework::MostradorMensajes anterior_;
};

// The demo installation logged in: windows get their settings key from the session.
class ProcesoConSesionTest : public ProcesoTest {
protected:
    // The steps depend on each other: the folder must exist before the database is created in it,
    // the demo is prepared from that database, and the login needs the user and company the demo
    // returns.
    void SetUp() override
    {
        ProcesoTest::SetUp();
        const QString base = QDir(entorno_.raiz()).filePath(QStringLiteral("datos/demo.db"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base).absolutePath()));
        demodb::crearDemoSqlite(base, false);
        instalacion::OpcionesDemo opciones;
        opciones.carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("inst"));
        opciones.baseSqlite = base;
        const instalacion::Demo demo = instalacion::PrepararDemo(opciones);
        instalacion::AplicarEntorno(demo);
        // The command line is set before the session is created and takes its user and company
        // from the prepared demo.
        session::LineaComandos::Establecer({QStringLiteral("FacturaElectronicaAR"), QStringLiteral("-"),
                                            QStringLiteral("-"), demo.usuario, demo.empresa, QStringLiteral("2949")});
        QString mensaje;
        ASSERT_TRUE(session::CrearSesion().Logueo().Ingresar(1, QString(), mensaje)) << mensaje.toStdString();
    }

    void TearDown() override
    {
        // Undone in reverse: the session goes while the message display and the application
        // settings of the base fixture are still in place.
        session::DestruirSesion();
        session::LineaComandos::Establecer({});
        ProcesoTest::TearDown();
    }
};

// Enabled state of the eleven actions. The tests fill it by position, and since every field is a
// bool a changed order would still compile; keep it the same in Leer and in the column header of
// the first test.
struct Habilitadas {
    bool aceptar, cancelar, nuevo, eliminar, buscar, imprimir, primero, anterior, siguiente, ultimo, actualizar;
};

Habilitadas Leer(VentanaProceso& v)
{
    v.actImprimir->setVisible(true);  // hidden by design, and a hidden action is never enabled
    // Has to follow the change of visibility, because the enabled states read below are those this
    // call computes. The print action stays visible in the window afterwards.
    v.ActualizarAcciones();
    return {v.ActAceptar->isEnabled(),  v.actCancelar->isEnabled(),  v.actNuevo->isEnabled(),
            v.actEliminar->isEnabled(), v.actBuscar->isEnabled(),    v.actImprimir->isEnabled(),
            v.actFirst->isEnabled(),    v.actPrior->isEnabled(),     v.actNext->isEnabled(),
            v.actLast->isEnabled(),     v.actActualizar->isEnabled()};
}

// Compares field by field, so a failure names the action that differs, with the traced case name
// telling which situation it was.
void Comparar(const Habilitadas& obtenido, const Habilitadas& esperado, const char* caso)
{
    SCOPED_TRACE(caso);
    EXPECT_EQ(obtenido.aceptar, esperado.aceptar);
    EXPECT_EQ(obtenido.cancelar, esperado.cancelar);
    EXPECT_EQ(obtenido.nuevo, esperado.nuevo);
    EXPECT_EQ(obtenido.eliminar, esperado.eliminar);
    EXPECT_EQ(obtenido.buscar, esperado.buscar);
    EXPECT_EQ(obtenido.imprimir, esperado.imprimir);
    EXPECT_EQ(obtenido.primero, esperado.primero);
    EXPECT_EQ(obtenido.anterior, esperado.anterior);
    EXPECT_EQ(obtenido.siguiente, esperado.siguiente);
    EXPECT_EQ(obtenido.ultimo, esperado.ultimo);
    EXPECT_EQ(obtenido.actualizar, esperado.actualizar);
}

TEST_F(ProcesoTest, EnablementWithoutMainDataset)
{
    auto v = Crear();
    //                          acep   canc   nuevo  elim   busc   impr   prim   ant    sig    ult    actu
    Comparar(Leer(*v), {false, false, true, true, true, true, true, true, true, true, true}, "browsing");
    // With no dataset the window's own edit flag decides alone: accept and cancel swap with the
    // other nine actions. Navigation stays enabled while browsing, as there is no position to
    // test.
    v->SetModoEdicion(true);
    Comparar(Leer(*v), {true, true, false, false, false, false, false, false, false, false, false}, "editing");
    v->SetModoEdicion(false);
    Comparar(Leer(*v), {false, false, true, true, true, true, true, true, true, true, true}, "browsing again");
}

TEST_F(ProcesoTest, EnablementFollowsTheMainDataset)
{
    auto v = Crear();
    // Three records give one case each for the first, middle and last position. At pos 0 first and
    // prior are off, at pos 1 nothing is, at pos 2 next and last are.
    DataSetPrueba datos(3);
    v->DataSetPrincipal = &datos;

    Comparar(Leer(*v), {false, false, true, true, true, true, false, false, true, true, true}, "first record");
    datos.pos = 1;
    Comparar(Leer(*v), {false, false, true, true, true, true, true, true, true, true, true}, "middle record");
    datos.pos = 2;
    Comparar(Leer(*v), {false, false, true, true, true, true, true, true, false, false, true}, "last record");
    // The position is still the last record, but edit state overrides it: only accept and cancel
    // remain enabled, without SetModoEdicion being called.
    datos.edicion = true;
    Comparar(Leer(*v), {true, true, false, false, false, false, false, false, false, false, false}, "edit state");

    DataSetPrueba vacio(0);
    v->DataSetPrincipal = &vacio;
    Comparar(Leer(*v), {false, false, true, false, true, true, false, false, false, false, true}, "empty");
    // Closed differs from empty in one action only: refresh needs an open dataset. New stays
    // enabled in both cases, while delete needs a record.
    vacio.abierto = false;
    Comparar(Leer(*v), {false, false, true, false, true, true, false, false, false, false, false}, "closed");
}

TEST_F(ProcesoTest, ExitInEditStateAsksAndStaysOnNo)
{
    auto v = Crear();
    DataSetPrueba datos(2);
    datos.edicion = true;
    v->DataSetPrincipal = &datos;
    ASSERT_TRUE(Activar(v.get()));

    // "No" must leave the window open with PuedeSalir false, so that the same action can ask again
    // further down.
    respuesta_ = framework::kIdNo;
    v->actLst()->Ejecutar(v->actSalir);
    ASSERT_EQ(mensajes_.size(), 1u);
    EXPECT_EQ(mensajes_[0].texto,
              QStringLiteral("La aplicación se encuentra en modo edición ¿Desea cerrarla sin actualizar?."));
    EXPECT_EQ(mensajes_[0].titulo, QStringLiteral("Salir"));
    // The low four bits of a message box style hold the button set; the mask keeps an icon or
    // default button flag from affecting the comparison.
    EXPECT_EQ(mensajes_[0].estilo & 0xF, framework::kMbYesNo);
    EXPECT_FALSE(v->PuedeSalir);
    EXPECT_TRUE(v->isVisible());

    respuesta_ = framework::kIdYes;
    v->actLst()->Ejecutar(v->actSalir);
    EXPECT_TRUE(v->PuedeSalir);
    EXPECT_FALSE(v->isVisible());
}

TEST_F(ProcesoTest, ExitWhileBrowsingClosesWithoutAsking)
{
    auto v = Crear();
    DataSetPrueba datos(2);
    v->DataSetPrincipal = &datos;
    ASSERT_TRUE(Activar(v.get()));
    v->actLst()->Ejecutar(v->actSalir);
    // A browsing dataset has nothing to lose, so no question is asked. The edit state test above
    // is the counterpart.
    EXPECT_TRUE(mensajes_.empty());
    EXPECT_FALSE(v->isVisible());
}

TEST_F(ProcesoTest, MovingToAnEndDisablesItsActionsAtOnce)
{
    auto v = Crear();
    DataSetPrueba datos(4);
    // Position 2 of 4 is neither end, so all four navigation actions start enabled and a later
    // disabled one is the effect of the move.
    datos.pos = 2;
    v->DataSetPrincipal = &datos;
    ASSERT_TRUE(Activar(v.get()));
    v->ActualizarAcciones();
    ASSERT_TRUE(v->actFirst->isEnabled());

    ASSERT_TRUE(v->actLst()->Ejecutar(v->actFirst));
    EXPECT_EQ(datos.pos, 0);
    // Checked without another ActualizarAcciones call: running the action must itself leave the
    // states right, or a second press could arrive at a stale button.
    EXPECT_FALSE(v->actFirst->isEnabled());
    EXPECT_FALSE(v->actPrior->isEnabled());
    EXPECT_TRUE(v->actNext->isEnabled());

    v->ActualizarAcciones();
    ASSERT_TRUE(v->actLst()->Ejecutar(v->actLast));
    EXPECT_EQ(datos.pos, 3);
    EXPECT_FALSE(v->actLast->isEnabled());
    EXPECT_FALSE(v->actNext->isEnabled());
    // The wait counter back at zero and updates enabled again show that the moves left neither a
    // wait state nor a frozen window behind.
    EXPECT_EQ(v->Espera(), 0);
    EXPECT_TRUE(v->updatesEnabled());
}

TEST_F(ProcesoTest, AcceptNewCancelAndDelete)
{
    auto v = Crear();
    DataSetPrueba datos(2);
    v->DataSetPrincipal = &datos;
    ASSERT_TRUE(Activar(v.get()));
    // Focusing the edit also records it as the window's first container, which the next check
    // reads.
    EXPECT_TRUE(v->EnfocarContenedor(v->edit));
    EXPECT_EQ(v->PrimerContenedor, v->edit);

    ASSERT_TRUE(v->actLst()->Ejecutar(v->actNuevo));
    EXPECT_EQ(datos.filas, 3);
    EXPECT_TRUE(v->ModoEdicion());

    ASSERT_TRUE(v->actLst()->Ejecutar(v->ActAceptar));
    // The order is the contract: a derived window prepares in AntesAceptar, saves in Grabar and
    // follows up in DespuesAceptar.
    EXPECT_EQ(v->pasos, (std::vector<QString>{QStringLiteral("AntesAceptar"), QStringLiteral("Grabar"),
                                              QStringLiteral("DespuesAceptar")}));
    EXPECT_TRUE(v->Aceptado);
    EXPECT_FALSE(v->ModoEdicion());
    EXPECT_EQ(v->Espera(), 0);

    // Edit state is set directly rather than through actNuevo, so the count stays at 3 for the
    // delete checks below.
    datos.edicion = true;
    ASSERT_TRUE(v->actLst()->Ejecutar(v->actCancelar));
    EXPECT_FALSE(datos.edicion);

    // Delete asks first; "No" keeps the record.
    respuesta_ = framework::kIdNo;
    v->actLst()->Ejecutar(v->actEliminar);
    EXPECT_EQ(datos.filas, 3);
    ASSERT_EQ(mensajes_.size(), 1u);
    EXPECT_EQ(mensajes_[0].texto, QStringLiteral("¿Esta seguro que quiere eliminar el registro?"));
    EXPECT_EQ(mensajes_[0].titulo, QStringLiteral("Eliminar"));
    respuesta_ = framework::kIdYes;
    v->actLst()->Ejecutar(v->actEliminar);
    EXPECT_EQ(datos.filas, 2);
    // Asks the window for its focus widget rather than the application, so the check does not
    // depend on the window still being the active one.
    EXPECT_EQ(v->focusWidget(), v->edit);
}

TEST_F(ProcesoTest, AnEditThatKeepsTheFocusStopsEveryAction)
{
    auto v = Crear();
    DataSetPrueba datos(3);
    datos.pos = 1;
    v->DataSetPrincipal = &datos;
    bool valido = false;
    // The validator captures valido by reference and reads it on each check, so flipping the
    // variable later is enough to release the focus.
    framework::RetenerFoco(v->edit, [&valido](const QLineEdit*) { return valido; });
    ASSERT_TRUE(Activar(v.get()));
    v->edit->setFocus();
    // Without real keyboard focus in the edit the refusal below would prove nothing, hence an
    // assertion before going on.
    ASSERT_EQ(QApplication::focusWidget(), v->edit);

    // Ejecutar reports the refusal with false and the dataset is not moved: the check on the edit
    // comes before the action's own work.
    EXPECT_FALSE(v->actLst()->Ejecutar(v->actFirst));
    EXPECT_EQ(datos.pos, 1);
    EXPECT_EQ(QApplication::focusWidget(), v->edit);

    // Once the text validates the action runs and the focus comes back to the edit.
    valido = true;
    EXPECT_TRUE(v->actLst()->Ejecutar(v->actFirst));
    EXPECT_EQ(datos.pos, 0);
    EXPECT_EQ(QApplication::focusWidget(), v->edit);
}

TEST_F(ProcesoTest, EnfocarContenedorRecordsTheFirstAndLastControl)
{
    auto v = Crear();
    ASSERT_TRUE(Activar(v.get()));
    EXPECT_FALSE(v->EnfocarContenedor(nullptr));
    auto* otro = new QLineEdit(v->centralWidget());
    v->centralWidget()->layout()->addWidget(otro);
    otro->show();
    // The control is shown first and only then disabled, so that being disabled, and not being
    // hidden, is the reason it refuses the focus.
    otro->setEnabled(false);
    EXPECT_FALSE(v->EnfocarContenedor(otro));
    // A container is recorded even when focusing it fails. The first one is then fixed, while the
    // last one follows each call, as the checks after the second call show.
    EXPECT_EQ(v->PrimerContenedor, otro);
    EXPECT_EQ(v->UltimoContenedor, otro);
    EXPECT_TRUE(v->EnfocarContenedor(v->edit));
    EXPECT_EQ(v->PrimerContenedor, otro);
    EXPECT_EQ(v->UltimoContenedor, v->edit);
    EXPECT_EQ(v->focusWidget(), v->edit);
}

TEST_F(ProcesoTest, EscapeRunsTheExitActionOnlyWhenItIsVisible)
{
    auto oculta = Crear();
    oculta->actSalir->setVisible(false);
    ASSERT_TRUE(Activar(oculta.get()));
    ASSERT_NE(oculta->focusWidget(), nullptr);
    QTest::keyClick(oculta->focusWidget(), Qt::Key_Escape);
    // Lets queued events run, so "still visible" means that Escape did nothing and not that the
    // closing had yet to happen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(oculta->isVisible());
    EXPECT_FALSE(oculta->PuedeSalir);
    oculta->hide();

    auto visible = Crear();
    ASSERT_TRUE(Activar(visible.get()));
    ASSERT_NE(visible->focusWidget(), nullptr);
    QTest::keyClick(visible->focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible->PuedeSalir);
    EXPECT_FALSE(visible->isVisible());
}

TEST_F(ProcesoTest, DefaultShortcutTextListsTheVisibleActions)
{
    auto v = Crear();
    // Hides the actions that would otherwise add to the text, leaving exit and accept as the ones
    // it should list.
    v->OcultarAccionesEstandar();
    v->OcultarConfigurarTeclas();
    v->actActualizar->setVisible(false);
    v->ActAceptar->setVisible(true);
    v->ActAceptar->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    v->actSalir->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
    // Accept gets its shortcut first above, yet exit comes first in the text: the order does not
    // follow the assignments made here.
    EXPECT_EQ(v->TextoTeclasDefecto(), QStringLiteral("Salir (Alt+F4) - Aceptar (Ctrl+A)"));

    v->actSalir->setVisible(false);
    // Covers both ways of dropping out: exit is hidden but has a key, accept is visible but has
    // none. The result is an empty text without a stray separator.
    v->ActAceptar->setShortcut(QKeySequence());
    EXPECT_EQ(v->TextoTeclasDefecto(), QString());
}

TEST_F(ProcesoTest, ShowingClearsTheStateAndFillsTheBars)
{
    auto v = Crear();
    // Both flags are set before showing, so the checks prove that showing resets them rather than
    // that they start out false.
    v->SetModoEdicion(true);
    v->Aceptado = true;
    v->show();
    EXPECT_FALSE(v->ModoEdicion());
    EXPECT_FALSE(v->Aceptado);
    EXPECT_EQ(v->BtnAuxiliar->width(), 0);
    EXPECT_TRUE(v->actVerItemMenu->isVisible());
    EXPECT_TRUE(v->actConfigItemMenu->isVisible());
    EXPECT_EQ(v->CategoriasBarras,
              (QStringList{QStringLiteral("Archivo"), QStringLiteral("Ver"), QStringLiteral("Menúes"),
                           QStringLiteral("Ayuda"), QStringLiteral("Configuración")}));
    ASSERT_EQ(v->PanelesEstado.size(), 3);
    EXPECT_EQ(v->Utiles->iconSize(), QSize(32, 32));
    EXPECT_EQ(v->Archivo1->title(), QStringLiteral("&Archivo"));

    // A configuration submenu without items hides its entry.
    v->hide();
    v->actConfigurarTeclas->setVisible(false);
    // Whether the submenu entry is visible is worked out while showing, so the window has to be
    // shown again after its item is hidden.
    v->show();
    EXPECT_FALSE(v->actConfigItemMenu->isVisible());
}

TEST_F(ProcesoConSesionTest, ToolBarLayoutIsKeptPerWindow)
{
    {
        auto v = Crear();
        ASSERT_EQ(v->toolBarArea(v->Utiles), Qt::TopToolBarArea);
        v->addToolBar(Qt::BottomToolBarArea, v->Utiles);
        v->show();
        // Closing is what stores the layout. The block then destroys this window before the next
        // one is created, so the toolbar position can only come from the settings.
        ASSERT_TRUE(v->close());
    }
    auto otra = Crear();
    // The second window is never shown: the stored layout is already applied once it has been
    // created.
    EXPECT_EQ(otra->toolBarArea(otra->Utiles), Qt::BottomToolBarArea);
    EXPECT_TRUE(platform::SettingsStore::Instancia().valueExists(platform::Raiz::Usuario, otra->ClaveConfiguracion(),
                                                                 QStringLiteral("dxBarManager1")));
}

// The user hive cannot be written while its file is a folder.
class RegistroSoloLectura {
public:
    RegistroSoloLectura()
    {
        // The file has to go before a folder can take its name. The root is then set again, to the
        // folder that holds it, once the swap is done.
        QFile::remove(hive_);
        QDir().mkpath(hive_);
        platform::SettingsStore::setRoot(raiz_);
    }
    ~RegistroSoloLectura()
    {
        // rmdir removes only an empty folder. The former file is not brought back, so the user
        // settings start again without it.
        QDir().rmdir(hive_);
        platform::SettingsStore::setRoot(raiz_);
    }

private:
    // Both members are computed before the constructor body replaces the file. raiz_ is derived
    // from hive_, so hive_ must stay declared first.
    const QString hive_ = platform::SettingsStore::filePath(platform::Raiz::Usuario);
    const QString raiz_ = QFileInfo(hive_).absolutePath();
};

const QString kErrorBarra = QStringLiteral("Fallo la grabación en la registry de la barra de botones.");

TEST_F(ProcesoConSesionTest, ToolBarSaveFailureRaisesAndTheWindowClosesAllTheSame)
{
    auto v = Crear();
    ASSERT_TRUE(Activar(v.get()));
    // Declared after the window, so the folder is removed before the window is destroyed.
    RegistroSoloLectura soloLectura;
    try {
        v->GrabarConfiguracion();
        ADD_FAILURE() << "no error";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), kErrorBarra);
    }
    mensajes_.clear();
    // Saving directly throws to the caller, but during a close the same error becomes a message
    // and the window closes anyway.
    EXPECT_TRUE(v->close());
    EXPECT_FALSE(v->isVisible());
    ASSERT_EQ(mensajes_.size(), 1u);
    EXPECT_EQ(mensajes_[0].texto, kErrorBarra);
}

TEST_F(ProcesoConSesionTest, AModalDialogWhoseLayoutCannotBeSavedSaysItOnceAndCloses)
{
    struct Caso {
        const char* nombre;
        // The three ways a user can leave the dialog. Each one has to give the same single
        // message, whichever path the close takes.
        std::function<void(VentanaProceso&)> cerrar;
    };
    const Caso casos[] = {
        {"Escape", [](VentanaProceso& v) { QTest::keyClick(v.edit, Qt::Key_Escape); }},
        {"close request of the window manager (Alt+F4)", [](VentanaProceso& v) { v.windowHandle()->close(); }},
        {"Salir", [](VentanaProceso& v) { v.actSalir->trigger(); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        auto v = Crear();
        RegistroSoloLectura soloLectura;
        mensajes_.clear();
        bool seQuedo = false;
        v->alMostrar = [&] {
            // Posted from inside the showing, so it runs once events are processed again, when
            // ShowModal is waiting. The window is its context object, so the timer cannot fire
            // after the window is gone.
            QTimer::singleShot(0, v.get(), [&] {
                if (QTest::qWaitForWindowActive(v.get())) {
                    v->edit->setFocus();
                    caso.cerrar(*v);
                }
                // A dialog that stays is put away here, or the test would wait in it for ever.
                seQuedo = v->isVisible();
                if (seQuedo)
                    v->hide();
            });
        };
        v->ShowModal();
        EXPECT_FALSE(seQuedo);
        QStringList textos;
        for (const auto& mensaje : mensajes_)
            textos << mensaje.texto;
        // Comparing against a one-element list checks text and count together: a save attempted
        // twice during one close would give two entries.
        EXPECT_EQ(textos, QStringList{kErrorBarra});
    }
}

TEST_F(ProcesoTest, CerrarAlMostrarClosesAtOnce)
{
    auto v = Crear();
    v->CerrarAlMostrar = true;
    EXPECT_EQ(v->ShowModal(), framework::kMrCancel);
    EXPECT_FALSE(v->isVisible());
    EXPECT_TRUE(mensajes_.empty());
}

TEST_F(ProcesoTest, ErrorsWhileShowingCloseTheWindow)
{
    struct Caso {
        bool abort;
        size_t mensajes;
    };
    // An abort closes the window in silence; any other error closes it with one message.
    for (const Caso& caso : {Caso{true, 0u}, Caso{false, 1u}}) {
        SCOPED_TRACE(caso.abort ? "abort" : "error");
        mensajes_.clear();
        auto v = Crear();
        v->alMostrar = [&caso] {
            if (caso.abort)
                throw EAbort(QStringLiteral("abortado"));
            throw infra::EQuil(QStringLiteral("Falla al abrir"));
        };
        v->show();
        // The closing may come after show() returns, so this polls in steps of 10 ms, for about a
        // second at most, and stops as soon as the window is hidden.
        for (int i = 0; i < 100 && v->isVisible(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(v->isVisible());
        ASSERT_EQ(mensajes_.size(), caso.mensajes);
        if (caso.mensajes) {
            // Only the end of the text is compared, which leaves whatever the framework puts in
            // front of the error open.
            EXPECT_TRUE(
                mensajes_[0].texto.endsWith(QStringLiteral("Falla al abrir No se pudo realizar la acción solicitada.")))
                << mensajes_[0].texto.toStdString();
            EXPECT_EQ(mensajes_[0].titulo, QStringLiteral("Título de prueba"));
        }
    }
}

class VentanaQueFalla : public VentanaProceso {
protected:
    void FormCreate() override
    {
        // The base creation completes before the throw, so the failure hits a window that is
        // already built and has to be discarded.
        VentanaProceso::FormCreate();
        throw infra::EQuil(QStringLiteral("No se puede crear"));
    }
};

TEST_F(ProcesoTest, ErrorWhileCreatingReachesTheCreator)
{
    try {
        std::unique_ptr<VentanaQueFalla> v(TFrmAncestroInicial::Crear<VentanaQueFalla>());
        ADD_FAILURE() << "created";
    } catch (const infra::EQuil& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se puede crear"));
    }
    // An error in creation goes to whoever asked for the window and to nobody else; showing it as
    // well would report it twice.
    EXPECT_TRUE(mensajes_.empty());
}

}  // namespace
