/*
 * Gives the application's windows their common life cycle: creation, showing, modal waiting,
 * activation, keys and destruction. DoCreate runs FormCreate, which also installs the main
 * window's handlers; showEvent runs DoShow and FormShow and keeps an exception for Mostrar to
 * rethrow. ShowModal wraps Mostrar in a local event loop that eventFilter ends when the window
 * hides. Actions pass through actLstExecute and actLstUpdate, which share AccionEnCurso to measure
 * them, and their state is refreshed while the application is idle. Naming the window must come
 * before FormCreate, since the main window is recognised by object name.
 */
#include "framework/FrmAncestroInicial.h"
#include "session/Inicializacion.h"

#include "framework/Aplicacion.h"
#include "framework/Ayuda.h"
#include "framework/DBLookupComboBoxBr.h"
#include "framework/Internacionalizacion.h"
#include "framework/Mensajes.h"
#include "infra/Excepciones.h"
#include "infra/TraduccionErrores.h"
#include "infra/Trazas.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>

namespace framework {

namespace {

// Windows without a session (tests of single windows, tools) work as in an Argentine
// installation of this process.
QString NombreProceso()
{
    return session::HaySesion() ? session::Sesion().NombreProceso() : QStringLiteral("FacturaElectronicaAR");
}

int CodigoPais() { return session::HaySesion() ? session::Sesion().CodigoPais() : kPaisArgentina; }

// The class name without its C++ namespace, as the suite's keys carry it.
bool EsErrorBaseDatos(const std::exception& e)
{
    // Selects the errors that DoShow answers by closing the company database. Casting pointers
    // gives null for other types, where casting references would throw.
    return dynamic_cast<const infra::EDatabaseError*>(&e) || dynamic_cast<const infra::EOleException*>(&e);
}

// The item view whose cell editor `control` is: a focused control inside a view's viewport.
QAbstractItemView* VistaEditando(QWidget* control)
{
    // The climb ends at the first view found. A control that lies in the view but outside its
    // viewport is not a cell editor and gives null. The control itself must not be null.
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* vista = qobject_cast<QAbstractItemView*>(w))
            return vista->viewport()->isAncestorOf(control) ? vista : nullptr;
    }
    return nullptr;
}

// F1 alone: Ctrl+F1 configures the keys.
bool EsTeclaAyuda(const QKeyEvent& tecla)
{
    // The keypad flag is masked out because it says where the key is, not that a modifier is held.
    // Shift+F1 leaves a modifier set and does not count.
    return tecla.key() == Qt::Key_F1 && (tecla.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The window of this class that answers F1 on `ventana`: itself, or its nearest owner of it.
TFrmAncestroInicial* AncestroDeAyuda(QWidget* ventana)
{
    // Each step jumps from a window to the window that holds its parent widget, so a plain dialog
    // opened from one of these windows leads to that window. A chain without one gives null.
    for (QWidget* w = ventana; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (auto* inicial = qobject_cast<TFrmAncestroInicial*>(w))
            return inicial;
    return nullptr;
}

bool ComboDesplegado(QWidget* control)
{
    // Starts at the control itself and climbs, so a child widget of a combo counts too. A null
    // control gives false.
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->view() && combo->view()->isVisible();
    return false;
}

}  // namespace

QString NombreClase(const QObject* objeto)
{
    // The meta-object knows the class that carries Q_OBJECT; a descendant without the macro
    // reports its nearest base that has it.
    QString nombre = QString::fromLatin1(objeto->metaObject()->className());
    const qsizetype dos = nombre.lastIndexOf(QLatin1String("::"));
    // In "framework::TfrmAncestroConsultas" the last "::" is at 9, so the name is taken from
    // position 11: "TfrmAncestroConsultas".
    return dos < 0 ? nombre : nombre.mid(dos + 2);
}

TFrmAncestroInicial::TFrmAncestroInicial(QWidget* parent) : QMainWindow(parent)
{
    TAplicacion::Inicializar();
    setWindowTitle(QStringLiteral("FrmAncestroInicial"));
    TecladoAutomatico = false;
    PrimeraActivacion = true;

    actLst_ = new TActionList(this, QStringLiteral("actLst"));
    // The lambda calls the virtual method when an action runs, so a descendant's actLstExecute can
    // commit edits or stop the action.
    actLst_->OnExecute = [this](QAction* accion) { return actLstExecute(accion); };
    actLst_->OnUpdate = [this](QAction* accion) { return actLstUpdate(accion); };

    auto* estilo = style();
    actSiguienteCampo = actLst_->Agregar(QStringLiteral("actSiguienteCampo"), QStringLiteral("Siguiente campo"),
                                         QStringLiteral("Siguiente campo"), QKeySequence(Qt::Key_F12));
    ActAceptar = actLst_->Agregar(QStringLiteral("ActAceptar"), QStringLiteral("Aceptar"), QStringLiteral("Aceptar"),
                                  QKeySequence(Qt::CTRL | Qt::Key_A));
    ActAceptar->setIcon(estilo->standardIcon(QStyle::SP_DialogOkButton));
    actCancelar = actLst_->Agregar(QStringLiteral("actCancelar"), QStringLiteral("Cancelar"),
                                   QStringLiteral("Cancelar"), QKeySequence(Qt::CTRL | Qt::Key_L));
    actCancelar->setIcon(estilo->standardIcon(QStyle::SP_DialogCancelButton));
    actConfigurarTeclas = actLst_->Agregar(QStringLiteral("actConfigurarTeclas"), QStringLiteral("Configurar teclas"),
                                           QStringLiteral("Menú: configurar teclas de acceso rápido."),
                                           QKeySequence(Qt::CTRL | Qt::Key_F1));
    ActOnScreenKeyboard =
        actLst_->Agregar(QStringLiteral("ActOnScreenKeyboard"), QStringLiteral("Teclado alfanumérico"),
                         QStringLiteral("Menú: teclado alfanumérico"));
    ActOnScreenNumPad = actLst_->Agregar(QStringLiteral("ActOnScreenNumPad"), QStringLiteral("Teclado numérico"),
                                         QStringLiteral("Menú: teclado numérico"));
    ActPopUp = actLst_->Agregar(QStringLiteral("ActPopUp"), QStringLiteral("Menú"), QStringLiteral("Menú"));
    ActOnScreenKeyboardFull =
        actLst_->Agregar(QStringLiteral("ActOnScreenKeyboardFull"), QStringLiteral("Teclado alfanumérico completo"),
                         QStringLiteral("Menú: teclado alfanumérico completo"));
    actAyuda = actLst_->Agregar(QStringLiteral("actAyuda"), QStringLiteral("A&yuda"), QStringLiteral("Menú: ayuda"));

    actLst_->setEjecutar(actSiguienteCampo, [this] { focusNextChild(); });
    actLst_->setActualizar(actSiguienteCampo, [this] { actSiguienteCampo->setEnabled(true); });
    actLst_->setEjecutar(actConfigurarTeclas, [this] {
        TEspera espera(this);
        ConfigurarTeclas(EsClavePrincipal());
    });
    // The numbers are the same modes that ModoTeclado holds: FormActivate opens them and
    // CalcularUbicacion reserves room for them.
    actLst_->setEjecutar(ActOnScreenKeyboard, [this] { AbrirTeclado(4); });
    actLst_->setEjecutar(ActOnScreenNumPad, [this] { AbrirTeclado(1); });
    actLst_->setEjecutar(ActOnScreenKeyboardFull, [this] { AbrirTeclado(3); });
    actLst_->setEjecutar(ActPopUp, [this] {
        // The keyboard's context-menu key, for the focused control.
        QWidget* control = focusWidget();
        if (!control)
            return;
        // A keyboard request has no mouse position, so the menu is placed at the middle of the
        // control.
        const QPoint centro = control->rect().center();
        QContextMenuEvent evento(QContextMenuEvent::Keyboard, centro, control->mapToGlobal(centro));
        QCoreApplication::sendEvent(control, &evento);
    });
    actLst_->setEjecutar(actAyuda, [this] { MostrarAyuda(); });

    // Action lists update while the application is idle, only for windows on screen.
    TAplicacion::AlOcioso(this, [this] {
        if (isVisible())
            ActualizarAcciones();
    });
    // Key preview: the window sees Escape before the focused control does.
    qApp->installEventFilter(this);
}

TFrmAncestroInicial::~TFrmAncestroInicial()
{
    // The destroy handler. The application handlers of the main window point at it.
    if (manejadoresInstalados_) {
        TAplicacion::OnIdle = nullptr;
        TAplicacion::OnMessage = mensajeAnterior_;
    }
    // Remembered before the pointer is cleared, because the log entry further down still depends
    // on it.
    const bool principal = TAplicacion::VentanaPrincipal() == this;
    if (principal)
        TAplicacion::setVentanaPrincipal(nullptr);
    // Override cursors form a stack for the whole application; one left by a window that dies
    // while waiting would stay on the other windows.
    if (cursorEspera_)
        QApplication::restoreOverrideCursor();
    try {
        CerrarTeclados();
    } catch (const std::exception&) {
        // The keyboards are other programs; closing them must not stop this one.
    }
    listasAcciones_.clear();
    // Counterpart of the "1;" entry that FormCreate writes, carrying the same window number.
    if (principal)
        infra::EscribirLogDepuracion(QStringLiteral("CierreCorrecto"), QStringLiteral("-1;") + manejadorVentana_);
    itemsOrden_.clear();
    try {
        GrabarOrdenes();
    } catch (const std::exception&) {
        // Remembered search orders are a convenience; a settings failure loses them only.
    }
    delete splash_;
    delete ventanaProcesando_;
}

void TFrmAncestroInicial::NombrarPorClase()
{
    // A name given earlier is kept. Otherwise the class name loses its first T:
    // "TfrmAncestroConsultas" becomes "frmAncestroConsultas". EsFormularioPrincipal and
    // ClaveConfiguracion both work from this name.
    if (!objectName().isEmpty())
        return;
    QString nombre = NombreClase(this);
    if (nombre.startsWith(QLatin1Char('T')))
        nombre.remove(0, 1);
    setObjectName(nombre);
}

void TFrmAncestroInicial::DoCreate()
{
    NombrarPorClase();
    // An error in FormCreate is shown here and goes no further, so the caller keeps a created
    // window. TfrmAncestroConsultas overrides this to let the error pass.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        TAplicacion::MostrarExcepcion(e);
    }
}

void TFrmAncestroInicial::FormCreate()
{
    // Step 1. Tree-list delete questions and editor date conversion belong to widget kits
    // Qt does not have; Qt's editors take the formats they are given.
    setAccionesSuspendidas(false);
    AccionEnCurso.clear();
    listasAcciones_.clear();

    // Step 2: the main window.
    if (EsFormularioPrincipal()) {
        // A later window with the main window's object name also enters this block, so an existing
        // main window is not replaced.
        if (!TAplicacion::VentanaPrincipal())
            TAplicacion::setVentanaPrincipal(this);
        if (MostrarSplash())
            SplashMostrar(QStringLiteral("Iniciando proceso..."));
        AjustarPosicion();
        if (cursorEspera_) {
            QApplication::restoreOverrideCursor();
            cursorEspera_ = false;
        }
        espera_ = 0;
        // The start-up's exception and help handlers stay; its message handler (Enter
        // navigation) is chained behind this window's.
        if (!manejadoresInstalados_) {
            // Saved once. If FormCreate ran again and saved anew, it would store this window's own
            // handler, and AlRecibirMensaje would call itself without end.
            mensajeAnterior_ = TAplicacion::OnMessage;
            manejadoresInstalados_ = true;
        }
        TAplicacion::OnIdle = [this] { AlEstarOcioso(); };
        TAplicacion::OnMessage = [this](QObject* receptor, QEvent* evento, bool& manejado) {
            AlRecibirMensaje(receptor, evento, manejado);
        };
        // Stays true until the first idle moment with the window on screen, when AlEstarOcioso
        // clears it and closes the splash.
        EsPrincipal = true;
        // Asking for winId makes Qt create the native window now if it does not exist yet. The
        // number is kept because the destructor logs it again.
        manejadorVentana_ = QString::number(winId());
        infra::EscribirLogDepuracion(QStringLiteral("CierreCorrecto"), QStringLiteral("1;") + manejadorVentana_);
        ControlarVersionConfiguracion();
        LeerProcesoLlamador();
    }

    // Step 3: help context of the outermost window among the owners.
    if (contextoAyuda_ == 0) {
        QWidget* ultimo = nullptr;
        // Climbs while the owners are top-level windows and keeps the last one. For a detail
        // window owned by a list window owned by the main window, that is the main window. A
        // parent that is not a window ends the search.
        for (QObject* dueno = parent(); dueno; dueno = dueno->parent()) {
            auto* ventana = qobject_cast<QWidget*>(dueno);
            if (!ventana || !ventana->isWindow())
                break;
            ultimo = ventana;
        }
        if (auto* inicial = qobject_cast<TFrmAncestroInicial*>(ultimo))
            contextoAyuda_ = inicial->ContextoAyuda();
        else if (ultimo)
            contextoAyuda_ = ultimo->property("ContextoAyuda").toInt();
    }

    // Step 4.
    AplicarLocalizacion(this, CodigoPais());

    // Step 5 (the key preview is the application filter installed at construction).
    componentesPreparados_ = false;
    teclasCargadas_ = false;
    // A descendant that wants an automatic keyboard has to set its mode after this call, or
    // FormActivate finds 0 and opens none.
    ModoTeclado = 0;
}

void TFrmAncestroInicial::FormShow()
{
    // Components are prepared at the first show after creation; showing a hidden window again
    // skips this, while the localisation below is repeated.
    PrepararComponentesUnaVez(this);
    CargarTeclasUnaVez();
    // No Ctrl/Alt release is sent: Qt takes the modifiers from each input event, so a key
    // held while the window opened is never left logically pressed.
    AplicarLocalizacion(this, CodigoPais());
}

void TFrmAncestroInicial::DoShow()
{
    try {
        FormShow();
    } catch (const infra::Exception& e) {
        // Errors of another kind go up to showEvent, which stores them. Database errors end here
        // with a message, so whoever opened the window sees no exception.
        if (!EsErrorBaseDatos(e))
            throw;
        BrisaMessageBox(infra::TranslateExc(e) + kNoSeRealizoAccion, TAplicacion::Titulo(), kMbOk);
        if (session::HaySesion()) {
            try {
                session::Sesion().BaseEmpresa().close();
            } catch (...) {
                // The window closes anyway.
            }
        }
        // Queued because the show event is still running; the close happens once control is back
        // in the event loop.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TFrmAncestroInicial::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and must not run the show steps again.
    if (evento->spontaneous())
        return;
    // Keeps AlEstarOcioso from closing the splash while a message box or other nested loop runs
    // inside FormShow.
    mostrando_ = true;
    try {
        DoShow();
    } catch (...) {
        // Exceptions must not travel through Qt's event delivery, so the error is stored and
        // raised again outside it.
        errorAlMostrar_ = std::current_exception();
    }
    mostrando_ = false;
    if (errorAlMostrar_ && !mostrarPropaga_) {
        // Shown with show(): nobody waits for the error but the application.
        const auto error = std::exchange(errorAlMostrar_, nullptr);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            TAplicacion::MostrarExcepcion(e);
        } catch (...) {
        }
    }
}

// show() delivers the show event before it returns, so an error from DoShow is already stored when
// it is checked. A window that is already visible gets no show event, and none of the show steps
// run.
void TFrmAncestroInicial::Mostrar()
{
    errorAlMostrar_ = nullptr;
    mostrarPropaga_ = true;
    show();
    mostrarPropaga_ = false;
    if (errorAlMostrar_)
        std::rethrow_exception(std::exchange(errorAlMostrar_, nullptr));
}

int TFrmAncestroInicial::ShowModal()
{
    SuspenderTeclados();
    // Qt applies a new modality only to a hidden window, and Mostrar needs a real show event to
    // run DoShow.
    if (isVisible())
        hide();
    resultadoModal_ = kMrNone;
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    const Qt::WindowModality modalidad = windowModality();
    setWindowModality(Qt::ApplicationModal);

    // The window may be deleted while its loop runs. The QPointer tells, and after that no member
    // may be touched.
    QPointer<TFrmAncestroInicial> yo(this);
    QEventLoop bucle;
    // The earlier loop is kept for a window shown modally again from inside its own loop, and put
    // back at the end.
    QEventLoop* anterior = std::exchange(bucleModal_, &bucle);
    std::exception_ptr error;
    try {
        Mostrar();
        // A window that closed itself while opening does not wait.
        if (isVisible())
            bucle.exec(QEventLoop::DialogExec);
    } catch (...) {
        error = std::current_exception();
    }
    if (!yo)
        return kMrCancel;  // freed inside its own modal loop
    // From here the state is put back before an error is rethrown, so a failed opening leaves
    // modality and keyboards as they were.
    bucleModal_ = anterior;
    if (isVisible())
        hide();
    setWindowModality(modalidad);
    ReanudarTeclados();
    // Looks for the nearest window among the owners and has it repainted, since the area the modal
    // window covered is now exposed.
    for (QObject* dueno = parent(); dueno; dueno = dueno->parent()) {
        if (auto* ventana = qobject_cast<QWidget*>(dueno); ventana && ventana->isWindow()) {
            ventana->update();
            break;
        }
    }
    // Lets that repaint happen before the caller continues, which may be with long work.
    QCoreApplication::processEvents();
    if (error)
        std::rethrow_exception(error);
    return resultadoModal_;
}

void TFrmAncestroInicial::setResultadoModal(int resultado)
{
    // The result is stored before close(), because hiding the window makes eventFilter read it and
    // end the loop. Stored later, the loop would end with kMrCancel. Outside a modal loop the
    // value is kept and the window stays open.
    resultadoModal_ = resultado;
    // A window that refuses to close stays modal, without a result.
    if (resultado != kMrNone && bucleModal_ && !close())
        resultadoModal_ = kMrNone;
}

void TFrmAncestroInicial::closeEvent(QCloseEvent* evento) { QMainWindow::closeEvent(evento); }

void TFrmAncestroInicial::changeEvent(QEvent* evento)
{
    QMainWindow::changeEvent(evento);
    if (evento->type() != QEvent::ActivationChange)
        return;
    // The activation handlers run inside Qt's event delivery, so their errors are shown here
    // instead of being let through.
    try {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    } catch (const std::exception& e) {
        TAplicacion::MostrarExcepcion(e);
    }
}

void TFrmAncestroInicial::FormActivate()
{
    // Pairs with FormDeactivate: the window's own action list is suspended while another window is
    // active.
    actLst_->setSuspendida(false);
    // The keyboard opens by itself at the first activation alone, and only with touch mode on and
    // a mode of 1, 3 or 4. Returning to the window later does not reopen it.
    if (PrimeraActivacion && TecladoAutomatico && ModoTactil() &&
        (ModoTeclado == 1 || ModoTeclado == 3 || ModoTeclado == 4))
        AbrirTeclado(ModoTeclado);
    PrimeraActivacion = false;
}

void TFrmAncestroInicial::FormDeactivate() { actLst_->setSuspendida(true); }

void TFrmAncestroInicial::keyPressEvent(QKeyEvent* evento) { QMainWindow::keyPressEvent(evento); }

bool TFrmAncestroInicial::eventFilter(QObject* objeto, QEvent* evento)
{
    // The modal loop ends when the window goes off the screen, however it was closed
    // (descendants' close handlers need not call this class's).
    if (objeto == this && evento->type() == QEvent::Hide && bucleModal_ && !evento->spontaneous()) {
        if (resultadoModal_ == kMrNone)
            resultadoModal_ = kMrCancel;
        bucleModal_->exit(resultadoModal_);
        return false;
    }
    if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        // Once per key press: when it reaches the focused control of this window.
        auto* control = qobject_cast<QWidget*>(objeto);
        // A key event that is not accepted goes on to the parent widgets and passes this filter
        // again; this test picks one receiver. Without a focused control the window itself is that
        // receiver.
        if (control && control->window() == this && (control == focusWidget() || (!focusWidget() && control == this))) {
            try {
                // True swallows the key, false lets the control handle it as usual.
                return ManejarEscape();
            } catch (const std::exception& e) {
                TAplicacion::MostrarExcepcion(e);
                return true;
            }
        }
    }
    if (evento->type() == QEvent::KeyPress && EsTeclaAyuda(*static_cast<QKeyEvent*>(evento))) {
        auto* control = qobject_cast<QWidget*>(objeto);
        QWidget* foco = control ? control->window()->focusWidget() : nullptr;
        // Once per key press (when it reaches the focused control of its window), and only by
        // the window the help belongs to: this one, or a plain dialog whose nearest ancestor
        // window of this class is this one.
        if (control && (control == foco || (!foco && control->isWindow())) &&
            AncestroDeAyuda(control->window()) == this) {
            try {
                // The own window goes through the virtual MostrarAyuda, so a descendant's
                // AntesDeAyuda hook runs. A plain dialog has no such method, and its own context
                // is used.
                if (control->window() == this)
                    MostrarAyuda();
                else
                    TAplicacion::MostrarAyuda(ContextoAyudaDe(control->window()));
            } catch (const std::exception& e) {
                TAplicacion::MostrarExcepcion(e);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(objeto, evento);
}

// Works in stages: in a modified line edit the first Escape empties it, and the second finds it
// unmodified and goes on to close the window. The result tells eventFilter whether the key was
// used up.
bool TFrmAncestroInicial::ManejarEscape()
{
    QWidget* control = focusWidget();
    // Controls that use Escape themselves keep it (a grid's editor reverts its own text).
    if (control && (VistaEditando(control) || ComboDesplegado(control)))
        return false;

    auto* edit = qobject_cast<QLineEdit*>(control);
    auto* memoPlano = qobject_cast<QPlainTextEdit*>(control);
    auto* memo = qobject_cast<QTextEdit*>(control);
    if (edit && edit->isModified()) {
        edit->clear();
        // With the mark removed, the next Escape reaches the closing check.
        edit->setModified(false);
        return false;
    }
    // Memos lose their modified mark but keep their text, unlike a line edit.
    if (memoPlano && memoPlano->document()->isModified()) {
        memoPlano->document()->setModified(false);
        return false;
    }
    if (memo && memo->document()->isModified()) {
        memo->document()->setModified(false);
        return false;
    }
    // PuedeCerrarConEscape is asked first and can have effects of its own, so the order of the two
    // tests matters.
    if (!PuedeCerrarConEscape() || !EscapeHabilitado())
        return false;
    // The check may have closed the window already (the process ancestor's runs "Salir"):
    // closing it again would save and report everything twice.
    if (isVisible())
        CerrarConEscape(this);
    return true;
}

void TFrmAncestroInicial::CerrarConEscape(QWidget* ventana)
{
    if (ventana)
        ventana->close();
}

void TFrmAncestroInicial::IniciarEspera()
{
    // Waits can nest: with two of them the counter runs 1, 2, 1, 0. The cursor is set at the first
    // 1 and restored at 0.
    if (++espera_ == 1 && !cursorEspera_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorEspera_ = true;
    }
}

void TFrmAncestroInicial::TerminarEspera()
{
    // The flag is checked as well because FormCreate may have released the cursor already, and a
    // second restore would take away an override set by someone else.
    if (--espera_ == 0 && cursorEspera_) {
        QApplication::restoreOverrideCursor();
        cursorEspera_ = false;
    }
}

bool TFrmAncestroInicial::actLstExecute(QAction* accion)
{
    // Actions started while another is being timed do not restart the clock. The label looks like
    // "Primer registro(actFirst)", or is just the object name if there is no text.
    if (AccionEnCurso.isEmpty() && accion) {
        const QString texto = accion->text();
        AccionEnCurso =
            texto.isEmpty() ? accion->objectName() : texto + QLatin1Char('(') + accion->objectName() + QLatin1Char(')');
        InicioAccion.start();
    }
    return false;
}

bool TFrmAncestroInicial::actLstUpdate(QAction* accion)
{
    // Returning true marks the update as done, so an action's own handler does not enable it again
    // during the suspension.
    if (accionesSuspendidas_) {
        if (accion)
            accion->setEnabled(false);
        return true;
    }
    // The first update after an action closes its measurement, so the logged milliseconds run from
    // the start of the action until the window gets to update its actions. Later updates find the
    // label empty and log nothing.
    if (!AccionEnCurso.isEmpty()) {
        infra::EscribirLogFiltrado(QStringLiteral("Tiempos"),
                                   AccionEnCurso + QLatin1Char(' ') + QString::number(InicioAccion.elapsed()),
                                   QStringLiteral("TI"));
        AccionEnCurso.clear();
    }
    return false;
}

void TFrmAncestroInicial::ActualizarAcciones()
{
    // Works on a copy, so a handler that changes the collected lists does not disturb the loop.
    // The window's own list is put in front if it is missing, as it is before the first FormShow.
    QList<TActionList*> listas = listasAcciones_;
    if (!listas.contains(actLst_))
        listas.prepend(actLst_);
    for (TActionList* lista : listas)
        if (lista)
            lista->Actualizar();
}

void TFrmAncestroInicial::ActualizarBarraEstado(QStatusBar* barra, bool conLogin)
{
    if (!barra)
        return;
    QList<QLabel*> paneles = barra->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Missing panels are added up to three; further calls find them as direct children and reuse
    // them.
    while (paneles.size() < 3) {
        auto* panel = new QLabel(barra);
        barra->addWidget(panel);
        paneles.append(panel);
    }
    if (conLogin && session::HaySesion()) {
        paneles[0]->setText(QLatin1Char(' ') + session::Sesion().Logueo().NombreEmpresa() + QLatin1Char(' '));
        paneles[1]->setText(QLatin1Char(' ') + session::Sesion().UsuarioActual() + QLatin1Char(' '));
    }
    paneles[2]->setText(QLatin1Char(' ') + TextoTeclas() + QLatin1Char(' '));
    const QFont fuente = barra->font();
    // Qt gives a point size of -1 for a font set in pixels, and then the pixel size is used.
    const int tamano = fuente.pointSize() > 0 ? fuente.pointSize() : fuente.pixelSize();
    // The width is the number of characters times the font size: " admin " has 7 characters, which
    // at size 9 gives 63 pixels. The third panel keeps its natural width.
    for (int i = 0; i < 2; ++i)
        paneles[i]->setFixedWidth(int(paneles[i]->text().size()) * tamano);
}

// True means that the control can be reached on a visible window, not that it holds the focus: a
// container without a focus policy also gives true.
bool TFrmAncestroInicial::EnfocarControl(QWidget* control)
{
    if (!control || !control->isEnabled() || !control->window()->isVisible())
        return false;
    if (!control->isVisible()) {
        // A page of a tab widget: make it the current page, after its parent took the focus.
        QWidget* padre = control->parentWidget();
        // Qt places the pages of a QTabWidget in an inner QStackedWidget, so a page is recognised
        // by its parent and grandparent.
        if (auto* pila = qobject_cast<QStackedWidget*>(padre)) {
            if (auto* pestanas = qobject_cast<QTabWidget*>(pila->parentWidget()))
                pestanas->setCurrentWidget(control);
        }
        // The recursion climbs until it meets a visible parent, opening outer tab pages on the
        // way. The window was checked to be visible, so the climb ends there at the latest.
        if (padre && !control->isWindow() && !EnfocarControl(padre))
            return false;
        // Still hidden after its pages were opened, the control was hidden for another reason and
        // is left alone.
        if (!control->isVisible())
            return false;
    }
    // Containers take no focus of their own; their parts do.
    if (control->focusPolicy() != Qt::NoFocus || control->focusProxy())
        control->setFocus(Qt::OtherFocusReason);
    return true;
}

QString TFrmAncestroInicial::ClaveTeclas()
{
    // Built once from the process name, an underscore and the class name, then kept. Asked for
    // before the session exists, it keeps the default process name from then on.
    if (claveTeclas_.isEmpty())
        claveTeclas_ = NombreProceso() + QLatin1Char('_') + NombreClase(this);
    return claveTeclas_;
}

QString TFrmAncestroInicial::ClaveFormulario()
{
    if (claveFormulario_.isEmpty())
        claveFormulario_ = NombreProceso() + QLatin1Char('_') + NombreClase(this);
    return claveFormulario_;
}

QString TFrmAncestroInicial::ClaveConfiguracion()
{
    // Without a session the key is empty, which LeerConfiguracion and GrabarConfiguracion take as
    // nothing to do.
    return session::HaySesion() ? session::Sesion().ClaveBarraHerramientas(objectName()) : QString();
}

bool TFrmAncestroInicial::EsClavePrincipal()
{
    auto* principal = qobject_cast<TFrmAncestroInicial*>(TAplicacion::VentanaPrincipal());
    // The key is made of process and class, so another window of the main window's class counts as
    // well.
    return principal && principal->ClaveFormulario() == ClaveFormulario();
}

bool TFrmAncestroInicial::EsFormularioPrincipal()
{
    QWidget* principal = TAplicacion::VentanaPrincipal();
    // Until a main window exists, a window without a parent takes that role. Afterwards the object
    // name decides, so it must be set by then.
    if (!principal)
        return parent() == nullptr;
    return principal->objectName() == objectName();
}

TFrmAncestroInicial::Ubicacion TFrmAncestroInicial::CalcularUbicacion(const QRect& area, const QSize& tamano,
                                                                      bool teclado, int modoTeclado, int ladoTeclado)
{
    // The system's work rectangle: right and bottom are one past the last pixel.
    const int arriba = area.y(), izquierda = area.x();
    const int abajo = area.y() + area.height(), derecha = area.x() + area.width();

    Ubicacion u;
    int ancho = tamano.width(), alto = tamano.height();
    // The size is enlarged by the keyboard's share and the whole is centred. With a 640 wide
    // window, mode 4 beside it and 1920 of width, the total is 1290 and the window starts at 315,
    // leaving 650 to its right.
    if (teclado) {
        // Room for the on-screen keyboard beside (0) or below (1).
        u.disenada = true;
        const bool alLado = ladoTeclado == 0;
        switch (modoTeclado) {
        case 1:
            // This mode falls back to below if there is no room beside: a 640 wide window needs
            // 840, so on an 800 wide area the height grows by 250 instead.
            if (alLado && area.width() >= ancho + 200)
                ancho += 200;
            else
                alto += 250;
            break;
        case 2:
            alLado ? ancho += 597 : alto += 250;
            break;
        case 3:
            alLado ? ancho += 752 : alto += 280;
            break;
        case 4:
            alLado ? ancho += 650 : alto += 250;
            break;
        default:
            break;
        }
    }
    u.arriba = (abajo - alto) / 2;
    u.izquierda = (derecha - ancho) / 2;
    // For an area that starts at 0 the correction applies if the window is taller than the area:
    // 1100 in 1040 would start at -30 and is moved to 0, so the title bar stays reachable.
    if (arriba == 0 && u.arriba + alto > abajo) {
        u.arriba = std::max(0, abajo - alto - 1);
        u.disenada = true;
    } else if (arriba != 0 && u.arriba < arriba) {
        u.arriba = arriba + 1;
        u.disenada = true;
    }
    // The same rules sideways: with an area from 60 to 1920 and a width of 1850, the centre gives
    // 35 and the window is moved to 61.
    if (izquierda == 0 && u.izquierda + ancho > derecha) {
        u.izquierda = std::max(0, derecha - ancho - 1);
        u.disenada = true;
    } else if (izquierda != 0 && u.izquierda < izquierda) {
        u.izquierda = izquierda + 1;
        u.disenada = true;
    }
    return u;
}

void TFrmAncestroInicial::AjustarPosicion()
{
    // In these states the window system sets the geometry, so there is nothing to place.
    if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0)
        return;
    QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const Ubicacion u = CalcularUbicacion(pantalla->availableGeometry(), size(), TecladoAutomatico && ModoTactil(),
                                          ModoTeclado, LadoTeclado);
    // Set if a keyboard needs room or an edge correction was made; in those cases the computed
    // position is used.
    if (u.disenada) {
        move(u.izquierda, u.arriba);
        return;
    }
    // Otherwise the designed placement: centred on the desktop.
    const QRect escritorio = pantalla->virtualGeometry();
    // The virtual geometry joins all the screens of the desktop and may start at a negative
    // position, so its origin is added.
    move(escritorio.x() + (escritorio.width() - width()) / 2, escritorio.y() + (escritorio.height() - height()) / 2);
}

void TFrmAncestroInicial::AlEstarOcioso()
{
    if (!EsPrincipal || mostrando_ || !isVisible() || TAplicacion::VentanaPrincipal() != this)
        return;
    // Cleared before processEvents, which could bring another idle call in here. The second call
    // then returns at the test above.
    EsPrincipal = false;
    update();
    // Paints the window before the splash goes away, so no empty frame shows in between.
    QCoreApplication::processEvents();
    SplashCerrar();
}

void TFrmAncestroInicial::AlRecibirMensaje(QObject* receptor, QEvent* evento, bool& manejado)
{
    if (evento->type() == QEvent::Close && receptor == this)
        infra::EscribirLogDepuracion(QStringLiteral("TFrmAncestroInicial.OnMessage"), QStringLiteral("Close"));
    // Passes the event on to the handler that was there before, together with its flag; otherwise
    // the start-up's Enter navigation would stop working.
    if (mensajeAnterior_)
        mensajeAnterior_(receptor, evento, manejado);
}

void TFrmAncestroInicial::LeerConfiguracion()
{
    auto& registro = platform::SettingsStore::Instancia();
    const QString clave = ClaveConfiguracion();
    // A window whose settings have not been stored yet has no key, and keeps its initial state.
    if (clave.isEmpty() || !registro.keyExists(platform::Raiz::Usuario, clave))
        return;
    LeerDeRegistro(registro, clave);
}

void TFrmAncestroInicial::GrabarConfiguracion()
{
    auto& registro = platform::SettingsStore::Instancia();
    const QString clave = ClaveConfiguracion();
    // The key is created when needed. If that fails, nothing is written and no error is raised.
    if (clave.isEmpty() || !registro.createKey(platform::Raiz::Usuario, clave))
        return;
    GrabarEnRegistro(registro, clave);
}

void TFrmAncestroInicial::LeerDeRegistro(platform::SettingsStore&, const QString&) {}
void TFrmAncestroInicial::GrabarEnRegistro(platform::SettingsStore&, const QString&) {}

void TFrmAncestroInicial::PrepararComponentes(QWidget* dueno)
{
    if (!dueno)
        return;
    // The components of the window and of its frames; other windows own theirs.
    const QList<QObject*> hijos = dueno->children();
    for (QObject* hijo : hijos) {
        if (auto* lista = qobject_cast<TActionList*>(hijo)) {
            // Calling this again for the same owner adds no list twice, so no list is updated
            // twice per idle pass.
            if (!listasAcciones_.contains(lista))
                listasAcciones_.append(lista);
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(hijo);
        if (!widget || widget->isWindow())
            continue;
        if (auto* combo = qobject_cast<TDBLookupComboBoxBr*>(widget))
            ConfigurarLookup(combo);
        // Descends into frames and panels, so action lists and lookups at any depth of this window
        // are found.
        PrepararComponentes(widget);
    }
}

void TFrmAncestroInicial::PrepararComponentesUnaVez(QWidget* dueno)
{
    if (componentesPreparados_)
        return;
    PrepararComponentes(dueno);
    // Set after the work: if the preparation throws, the next show tries it again.
    componentesPreparados_ = true;
}

void TFrmAncestroInicial::MostrarAyuda() { TAplicacion::MostrarAyuda(contextoAyuda_); }

void TFrmAncestroInicial::LeerProcesoLlamador()
{
    // The caller's name, taken from the command line, is kept in the session; without a session
    // there is no place for it.
    if (!session::HaySesion())
        return;
    session::Sesion().setProcesoLlamador(session::LineaComandos::DelProceso().procesoLlamador);
}

}  // namespace framework
