/*
 * Runs the common life of a data-entry window: it builds the actions, menus, tool bar and status
 * bar, decides which actions are enabled, and carries out accept, cancel, delete, new, search and
 * record movement. The constructor creates the actions first and the bars second, because the bars
 * are filled with them; FormCreate then restores the stored layout and FormShow resets the state
 * for a new showing. An action passes through actLstExecute, which commits a pending edit by
 * moving the focus, then reaches its Execute method, which calls virtual hooks and the optional
 * main dataset. Enablement goes back to EstaEditando, which joins the window's own editing flag
 * with the dataset's state. PrimerContenedor and UltimoContenedor carry the focus between these
 * steps, and closing the window saves the layout.
 */
#include "framework/FrmAncestroProceso.h"

#include "framework/Aplicacion.h"
#include "framework/Mensajes.h"
#include "infra/Excepciones.h"
#include "infra/TraduccionErrores.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace framework {

namespace {

// The value under the window's settings key that keeps the tool-bar layout.
const QString kValorBarras = QStringLiteral("dxBarManager1");

// Ties the window's waiting state to a scope, so it also ends when a hook or a dataset call throws
// halfway through an action.
class Ocupado {
public:
    explicit Ocupado(TFrmAncestroInicial* ventana) : ventana_(ventana) { ventana_->IniciarEspera(); }
    ~Ocupado() { ventana_->TerminarEspera(); }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

private:
    TFrmAncestroInicial* ventana_;
};

// Window drawing frozen while the dataset moves.
class DibujoCongelado {
public:
    // Keeps the earlier setting instead of assuming it was on, so a freeze inside another freeze
    // does not switch drawing back on too early.
    explicit DibujoCongelado(QWidget* ventana) : ventana_(ventana), antes_(ventana->updatesEnabled())
    {
        ventana_->setUpdatesEnabled(false);
    }
    ~DibujoCongelado() { ventana_->setUpdatesEnabled(antes_); }
    DibujoCongelado(const DibujoCongelado&) = delete;
    DibujoCongelado& operator=(const DibujoCongelado&) = delete;

private:
    QWidget* ventana_;
    bool antes_;
};

// Recognises an abort by the class name the exception carries, not by its C++ type. An exception
// that is not an infra::Exception gives false, and so counts as a real error in DoShow.
bool EsAbort(const std::exception& error)
{
    const auto* propia = dynamic_cast<const infra::Exception*>(&error);
    return propia && propia->className() == QLatin1String("EAbort");
}

}  // namespace

TfrmAncestroProceso::TfrmAncestroProceso(QWidget* parent) : TFrmAncestroInicial(parent)
{
    CerrarAlMostrar = false;
    // Two of these spellings, Configuracion and Menus, are keys that FormCreate looks for and
    // replaces with the accented captions; changing them here means changing them there.
    CategoriasBarras = {QStringLiteral("Archivo"), QStringLiteral("Ver"), QStringLiteral("Menus"),
                        QStringLiteral("Ayuda"), QStringLiteral("Configuracion")};
    CrearAcciones();
    CrearBarras();

    BtnAuxiliar = new QPushButton(QStringLiteral("BtnAuxiliar"), this);
    BtnAuxiliar->setObjectName(QStringLiteral("BtnAuxiliar"));
    BtnAuxiliar->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    BtnAuxiliar->setAutoDefault(false);
    BtnAuxiliar->setDefault(false);
    // Zero width keeps the button out of sight without hiding it. It has to stay visible to Qt,
    // since a hidden widget could not take the focus that actLstExecute gives it.
    BtnAuxiliar->setGeometry(0, 0, 0, BtnAuxiliar->sizeHint().height());

    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    for (int ancho : {80, 80, 50}) {
        auto* panel = new QLabel(StatusBar1);
        // The size is read before the append, so the names run Panel0, Panel1, Panel2 and match
        // the index in PanelesEstado.
        panel->setObjectName(QStringLiteral("Panel%1").arg(PanelesEstado.size()));
        panel->setMinimumWidth(ancho);
        StatusBar1->addWidget(panel);
        PanelesEstado.append(panel);
    }
}

TfrmAncestroProceso::~TfrmAncestroProceso() = default;

void TfrmAncestroProceso::CrearAcciones()
{
    TActionList* lista = actLst();
    QStyle* estilo = style();
    auto icono = [estilo](QStyle::StandardPixmap pixmap) { return estilo->standardIcon(pixmap); };

    // Registers the action in the list and gives it a standard icon. The two submenu carriers
    // below skip this helper because they have neither icon nor shortcut.
    auto agregar = [&](const QString& nombre, const QString& caption, const QString& hint, const QKeySequence& atajo,
                       QStyle::StandardPixmap imagen) {
        QAction* accion = lista->Agregar(nombre, caption, hint, atajo);
        accion->setIcon(icono(imagen));
        return accion;
    };

    actEliminar = agregar(QStringLiteral("actEliminar"), QStringLiteral("Eliminar"), QStringLiteral("Eliminar"),
                          QKeySequence(QStringLiteral("Ctrl+E")), QStyle::SP_TrashIcon);
    actBuscar = agregar(QStringLiteral("actBuscar"), QStringLiteral("Buscar"), QStringLiteral("Buscar"),
                        QKeySequence(QStringLiteral("Ctrl+B")), QStyle::SP_FileDialogContentsView);
    actNuevo = agregar(QStringLiteral("actNuevo"), QStringLiteral("Nuevo"), QStringLiteral("Nuevo"),
                       QKeySequence(QStringLiteral("Ctrl+N")), QStyle::SP_FileIcon);
    actFirst = agregar(QStringLiteral("actFirst"), QStringLiteral("Primer registro"), QStringLiteral("Primer registro"),
                       QKeySequence(QStringLiteral("Ctrl+F9")), QStyle::SP_MediaSkipBackward);
    actPrior =
        agregar(QStringLiteral("actPrior"), QStringLiteral("Registro anterior"), QStringLiteral("Registro anterior"),
                QKeySequence(QStringLiteral("Ctrl+F10")), QStyle::SP_MediaSeekBackward);
    actNext =
        agregar(QStringLiteral("actNext"), QStringLiteral("Siguiente registro"), QStringLiteral("Siguiente registro"),
                QKeySequence(QStringLiteral("Ctrl+F11")), QStyle::SP_MediaSeekForward);
    actLast = agregar(QStringLiteral("actLast"), QStringLiteral("Último registro"), QStringLiteral("Último registro"),
                      QKeySequence(QStringLiteral("Ctrl+F12")), QStyle::SP_MediaSkipForward);
    actSalir = agregar(QStringLiteral("actSalir"), QStringLiteral("Salir"), QStringLiteral("Salir"),
                       QKeySequence(QStringLiteral("Alt+F4")), QStyle::SP_DialogCloseButton);
    actImprimir = agregar(QStringLiteral("actImprimir"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir"),
                          QKeySequence(QStringLiteral("Ctrl+I")), QStyle::SP_DriveFDIcon);
    // Starts hidden, and the base Imprimir is empty. A window that prints must override Imprimir
    // and make this action visible itself.
    actImprimir->setVisible(false);
    actActualizar = agregar(QStringLiteral("actActualizar"), QStringLiteral("Actualizar"),
                            QStringLiteral("Actualizar datos"), QKeySequence(Qt::Key_F5), QStyle::SP_BrowserReload);
    actVerItemMenu = lista->Agregar(QStringLiteral("actVerItemMenu"), QStringLiteral("&Ver"), {}, {}, 1);
    actConfigItemMenu =
        lista->Agregar(QStringLiteral("actConfigItemMenu"), QStringLiteral("&Configuración"), {}, {}, 1);

    // Images of the inherited actions.
    if (ActAceptar)
        ActAceptar->setIcon(icono(QStyle::SP_DialogApplyButton));
    if (actCancelar)
        actCancelar->setIcon(icono(QStyle::SP_DialogCancelButton));
    if (actConfigurarTeclas)
        actConfigurarTeclas->setIcon(icono(QStyle::SP_FileDialogDetailedView));
    if (actAyuda)
        actAyuda->setIcon(icono(QStyle::SP_DialogHelpButton));
    if (ActOnScreenKeyboard)
        ActOnScreenKeyboard->setIcon(icono(QStyle::SP_ComputerIcon));
    if (ActOnScreenNumPad)
        ActOnScreenNumPad->setIcon(icono(QStyle::SP_DesktopIcon));
    if (ActPopUp)
        ActPopUp->setIcon(icono(QStyle::SP_TitleBarMenuButton));

    // Each execute callback does the work and each update callback recomputes the state. The
    // lambdas call virtual methods when they run, not while the constructor is active, so
    // overrides in descendants are honoured.
    lista->setEjecutar(ActAceptar, [this] { ActAceptarExecute(); });
    lista->setActualizar(ActAceptar, [this] { ActAceptar->setEnabled(PuedeAceptar()); });
    lista->setEjecutar(actCancelar, [this] { actCancelarExecute(); });
    lista->setActualizar(actCancelar, [this] { actCancelar->setEnabled(PuedeCancelar()); });
    lista->setEjecutar(actEliminar, [this] { actEliminarExecute(); });
    lista->setActualizar(actEliminar, [this] { actEliminarUpdate(actEliminar); });
    lista->setEjecutar(actBuscar, [this] { actBuscarExecute(); });
    lista->setActualizar(actBuscar, [this] { actBuscar->setEnabled(PuedeBuscar()); });
    lista->setEjecutar(actNuevo, [this] { actNuevoExecute(); });
    lista->setActualizar(actNuevo, [this] { actNuevoUpdate(actNuevo); });
    lista->setEjecutar(actFirst, [this] { actFirstExecute(); });
    lista->setActualizar(actFirst, [this] { actFirst->setEnabled(PuedePrimero()); });
    lista->setEjecutar(actPrior, [this] { actPriorExecute(); });
    lista->setActualizar(actPrior, [this] { actPrior->setEnabled(PuedeAnterior()); });
    lista->setEjecutar(actNext, [this] { actNextExecute(); });
    lista->setActualizar(actNext, [this] { actNext->setEnabled(PuedeSiguiente()); });
    lista->setEjecutar(actLast, [this] { actLastExecute(); });
    lista->setActualizar(actLast, [this] { actLast->setEnabled(PuedeUltimo()); });
    lista->setEjecutar(actActualizar, [this] { actActualizarExecute(); });
    lista->setActualizar(actActualizar, [this] {
        // With a dataset, its browsing state alone decides; the window's editing flag counts only
        // when there is no dataset.
        actActualizar->setEnabled(DataSetPrincipal ? DataSetPrincipal->EnNavegacion() : !ModoEdicion());
    });
    lista->setEjecutar(actImprimir, [this] { actImprimirExecute(); });
    lista->setActualizar(actImprimir, [this] { actImprimir->setEnabled(!EstaEditando()); });
    // No update callback is set for the exit action, so its enabled state stays as other code
    // leaves it; PuedeCerrarConEscape reads that state.
    lista->setEjecutar(actSalir, [this] { actSalirExecute(); });
    lista->setEjecutar(actVerItemMenu, [this] { actVerItemMenuExecute(); });
    lista->setActualizar(actVerItemMenu, [this] { actVerItemMenu->setVisible(SubmenuConItems(Ver1)); });
    lista->setEjecutar(actConfigItemMenu, [this] { actConfigItemMenuExecute(); });
    lista->setActualizar(actConfigItemMenu, [this] { actConfigItemMenu->setVisible(SubmenuConItems(dxBarConfig)); });
}

void TfrmAncestroProceso::CrearBarras()
{
    QMenuBar* barraMenu = menuBar();
    barraMenu->setObjectName(QStringLiteral("Main Menu"));

    Archivo1 = barraMenu->addMenu(QStringLiteral("&Archivo"));
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    Archivo1->addActions({ActAceptar, actCancelar, actActualizar});
    Archivo1->addSeparator();
    Archivo1->addActions({actImprimir, actSalir});

    // Built apart from the menu bar and attached to actVerItemMenu, so that hiding that one action
    // removes the whole entry when the submenu has nothing to show. The configuration menu below
    // works the same way.
    Ver1 = new QMenu(this);
    Ver1->setObjectName(QStringLiteral("Ver1"));
    Ver1->addActions({actBuscar, actFirst, actPrior, actNext, actLast});
    Ver1->addSeparator();
    Ver1->addActions({actNuevo, actEliminar});
    Ver1->addSeparator();
    Ver1->addActions({ActPopUp, ActOnScreenNumPad, ActOnScreenKeyboard});
    actVerItemMenu->setMenu(Ver1);
    barraMenu->addAction(actVerItemMenu);

    dxBarConfig = new QMenu(this);
    dxBarConfig->setObjectName(QStringLiteral("dxBarConfig"));
    dxBarConfig->addAction(actConfigurarTeclas);  // dxTeclas
    actConfigItemMenu->setMenu(dxBarConfig);
    barraMenu->addAction(actConfigItemMenu);

    // Not a menu but a second pointer to the help action, placed directly on the menu bar.
    Ayuda1 = actAyuda;
    barraMenu->addAction(Ayuda1);

    Utiles = new QToolBar(QStringLiteral("Utiles"), this);
    // QMainWindow identifies tool bars by object name when it saves and restores its state. With
    // another name here, layouts already stored would no longer apply to this bar.
    Utiles->setObjectName(QStringLiteral("Utiles"));
    Utiles->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Utiles->addActions({ActAceptar, actCancelar, actActualizar});
    Utiles->addSeparator();
    Utiles->addActions({actNuevo, actEliminar});
    Utiles->addSeparator();
    Utiles->addActions({actBuscar, actFirst, actPrior, actNext, actLast});
    Utiles->addSeparator();
    Utiles->addAction(actImprimir);
    Utiles->addSeparator();
    Utiles->addActions({ActPopUp, ActOnScreenNumPad, ActOnScreenKeyboard});
    Utiles->addSeparator();
    Utiles->addActions({actConfigurarTeclas, actAyuda, actSalir});
    addToolBar(Qt::TopToolBarArea, Utiles);
}

// Tells whether a submenu has anything to offer. Disabled items still count, but separators and
// hidden items do not: if every action in Ver1 is hidden, its two separators remain and the result
// is still false. Null gives false.
bool TfrmAncestroProceso::SubmenuConItems(QMenu* menu)
{
    if (!menu)
        return false;
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->isVisible())
            return true;
    return false;
}

// --- creation, showing, closing ---

void TfrmAncestroProceso::DoCreate()
{
    NombrarPorClase();
    FormCreate();
}

void TfrmAncestroProceso::FormCreate()
{
    TFrmAncestroInicial::FormCreate();
    SetModoEdicion(false);
    // Forgets the first container, so the next control given to EnfocarContenedor becomes the one
    // EnfocarInicial returns to.
    PrimerContenedor = nullptr;
    // Depends on the virtual UsarIconosGrandes; called from the constructor, it would not reach an
    // override in a descendant.
    ElegirIconos();
    CargarBarraBotones();
    // Swaps the two unaccented captions in place and leaves the other three alone. A second pass
    // finds no match and changes nothing.
    for (QString& categoria : CategoriasBarras) {
        if (categoria == QLatin1String("Configuracion"))
            categoria = QStringLiteral("Configuración");
        else if (categoria == QLatin1String("Menus"))
            categoria = QStringLiteral("Menúes");
    }
}

void TfrmAncestroProceso::ElegirIconos()
{
    const int lado = UsarIconosGrandes() ? 32 : 16;
    Utiles->setIconSize(QSize(lado, lado));
}

void TfrmAncestroProceso::CargarBarraBotones()
{
    // A key that cannot be read leaves the design layout.
    try {
        const QString clave = ClaveConfiguracion();
        if (clave.isEmpty())
            return;  // no session: the window has no key
        // The layout is stored as base64 text of the saveState bytes. An empty value means there
        // is nothing to restore, so the bars stay as CrearBarras placed them.
        const QString estado =
            platform::SettingsStore::Instancia().readString(platform::Raiz::Usuario, clave, kValorBarras);
        if (!estado.isEmpty())
            restoreState(QByteArray::fromBase64(estado.toLatin1()));
    } catch (const std::exception&) {
    }
}

// Has three outcomes: without a key it returns quietly, a successful write returns normally, and a
// write that gives false or throws ends in the one exception below. The text of the inner error is
// not passed on.
void TfrmAncestroProceso::GrabarBarraBotones()
{
    bool grabado = false;
    try {
        const QString clave = ClaveConfiguracion();
        if (clave.isEmpty())
            return;  // no session: the window has no key
        const QString estado = QString::fromLatin1(saveState().toBase64());
        grabado =
            platform::SettingsStore::Instancia().writeString(platform::Raiz::Usuario, clave, kValorBarras, estado);
    } catch (const std::exception&) {
        grabado = false;
    }
    if (!grabado)
        throw infra::Exception(QStringLiteral("Fallo la grabación en la registry de la barra de botones."));
}

void TfrmAncestroProceso::GrabarConfiguracion()
{
    // Goes first, so if it throws, the inherited settings are not written in that call and the
    // error goes to the caller, which is closeEvent when the window is closing.
    GrabarBarraBotones();
    TFrmAncestroInicial::GrabarConfiguracion();
}

void TfrmAncestroProceso::closeEvent(QCloseEvent* evento)
{
    // A layout that cannot be saved is reported and the window closes all the same: settings
    // that cannot be written must not keep the user in it.
    try {
        GrabarConfiguracion();
    } catch (const std::exception& error) {
        TAplicacion::MostrarExcepcion(error);
    }
    TFrmAncestroInicial::closeEvent(evento);
}

void TfrmAncestroProceso::FormShow()
{
    TFrmAncestroInicial::FormShow();
    // Cleared at each showing, so that a true value afterwards means ActAceptarExecute got past
    // Grabar during this showing.
    Aceptado = false;
    SetModoEdicion(false);
    BtnAuxiliar->resize(0, BtnAuxiliar->height());
    // Set here directly, so the two menu entries are right from the start, before any update
    // callback runs. Actions hidden by a descendant earlier are already taken into account.
    actVerItemMenu->setVisible(SubmenuConItems(Ver1));
    actConfigItemMenu->setVisible(SubmenuConItems(dxBarConfig));
    ActualizarBarraEstado(StatusBar1, true);
}

void TfrmAncestroProceso::DoShow()
{
    if (CerrarAlMostrar) {
        // The close is queued for the event loop instead of being made inside the show handling.
        // As the timer is bound to this window, it does not fire if the window is destroyed first.
        // The inherited DoShow is skipped.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    try {
        TFrmAncestroInicial::DoShow();
    } catch (const std::exception& error) {
        // An abort closes the window without a message; other errors are shown first. Both then
        // reach the queued close below, so a window whose showing failed does not stay open.
        if (!EsAbort(error)) {
            BrisaMessageBox(infra::TranslateExc(error) + kNoSeRealizoAccion, TAplicacion::Titulo(), kMbOk);
        }
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfrmAncestroProceso::FormActivate()
{
    TFrmAncestroInicial::FormActivate();
    // Gives the focus back to the container last recorded when the window becomes active again.
    // The pointer turns null by itself if that control has been destroyed.
    if (UltimoContenedor)
        EnfocarControl(UltimoContenedor);
}

// True means the action must not go on, either because the inherited handler took it or because a
// control refused to give up the focus. False lets it run.
bool TfrmAncestroProceso::actLstExecute(QAction* accion)
{
    if (TFrmAncestroInicial::actLstExecute(accion))
        return true;
    // Held in a QPointer because handlers that run when the focus leaves may destroy the control.
    QPointer<QWidget> activo = focusWidget();
    BtnAuxiliar->setFocus(Qt::OtherFocusReason);
    if (focusWidget() != BtnAuxiliar)
        return true;  // a pending edit kept the focus
    // Puts the focus back before the action runs, so that Mover and actActualizarExecute see the
    // user's control as the previous one and not BtnAuxiliar.
    if (activo && activo != BtnAuxiliar)
        activo->setFocus(Qt::OtherFocusReason);
    return false;
}

// --- focus ---

bool TfrmAncestroProceso::EnfocarContenedor(QWidget* control)
{
    // The control is recorded even when it cannot take the focus now, in which case the result is
    // false. PrimerContenedor is filled only while it is null, whereas UltimoContenedor changes on
    // each call.
    if (!control)
        return false;
    if (!PrimerContenedor)
        PrimerContenedor = control;
    UltimoContenedor = control;
    if (control->isVisible() && control->isEnabled())
        return EnfocarControl(control);
    return false;
}

void TfrmAncestroProceso::EnfocarInicial()
{
    if (PrimerContenedor)
        EnfocarContenedor(PrimerContenedor);
}

// Callers clear UltimoContenedor before their operation. If it is still null here, nothing chose a
// container meanwhile and the previous control gets the focus back; otherwise the newer choice
// stands.
void TfrmAncestroProceso::DevolverFoco(QWidget* anterior)
{
    if (!UltimoContenedor && anterior && focusWidget() != anterior)
        EnfocarContenedor(anterior);
}

// --- rules ---

bool TfrmAncestroProceso::EstaEditando()
{
    // The flag covers windows without a dataset, and changes the user has begun before the dataset
    // itself enters an edit state.
    if (modoEdicion_)
        return true;
    return DataSetPrincipal && DataSetPrincipal->Abierto() && DataSetPrincipal->EnEdicion();
}

// In these base rules accept and cancel are available exactly when new and search are not, as all
// four depend on EstaEditando.
bool TfrmAncestroProceso::PuedeAceptar() { return EstaEditando(); }
bool TfrmAncestroProceso::PuedeCancelar() { return EstaEditando(); }
bool TfrmAncestroProceso::PuedeNuevo() { return !EstaEditando(); }
bool TfrmAncestroProceso::PuedeBuscar() { return !EstaEditando(); }

bool TfrmAncestroProceso::PuedeAnterior()
{
    // Without a dataset only the editing state matters, so a window that overrides the movement
    // methods still gets its buttons enabled.
    return !EstaEditando() && (!DataSetPrincipal || !DataSetPrincipal->AlInicio());
}

bool TfrmAncestroProceso::PuedeUltimo()
{
    return !EstaEditando() && (!DataSetPrincipal || !DataSetPrincipal->AlFinal());
}

// Next and last share one rule, as do prior and first. Overriding PuedeUltimo or PuedeAnterior
// therefore changes both actions of the pair.
bool TfrmAncestroProceso::PuedeSiguiente() { return PuedeUltimo(); }
bool TfrmAncestroProceso::PuedePrimero() { return PuedeAnterior(); }

bool TfrmAncestroProceso::PuedeEliminar()
{
    if (EstaEditando())
        return false;
    // Without a dataset deletion is allowed, for windows that override EliminarRegistro. With one,
    // it must be open and hold a record: an open dataset with zero records gives false.
    return !DataSetPrincipal || (DataSetPrincipal->Abierto() && !DataSetPrincipal->Vacio());
}

void TfrmAncestroProceso::actNuevoUpdate(QAction* accion) { accion->setEnabled(PuedeNuevo()); }
void TfrmAncestroProceso::actEliminarUpdate(QAction* accion) { accion->setEnabled(PuedeEliminar()); }

QString TfrmAncestroProceso::MensajeEliminar()
{
    return QStringLiteral("¿Esta seguro que quiere eliminar el registro?");
}

// Changes visibility only. The update callbacks of these actions touch just the enabled state, so
// what is hidden here does not reappear through them.
void TfrmAncestroProceso::OcultarAccionesEstandar()
{
    ActAceptar->setVisible(false);
    actCancelar->setVisible(false);
    OcultarEdicion();
    OcultarNavegacion();
}

void TfrmAncestroProceso::OcultarNavegacion()
{
    for (QAction* accion : {actFirst, actNext, actPrior, actLast})
        accion->setVisible(false);
}

void TfrmAncestroProceso::OcultarEdicion()
{
    for (QAction* accion : {actBuscar, actEliminar, actNuevo})
        accion->setVisible(false);
}

void TfrmAncestroProceso::OcultarTeclados()
{
    ActOnScreenKeyboard->setVisible(false);
    ActOnScreenNumPad->setVisible(false);
}

void TfrmAncestroProceso::OcultarMenuEmergente() { ActPopUp->setVisible(false); }
void TfrmAncestroProceso::OcultarConfigurarTeclas() { actConfigurarTeclas->setVisible(false); }

// Stores the flag and nothing more; the buttons follow when the update callbacks next run.
void TfrmAncestroProceso::SetModoEdicion(bool modo) { modoEdicion_ = modo; }

// --- record operations on the main dataset ---

void TfrmAncestroProceso::Refrescar()
{
    if (DataSetPrincipal)
        DataSetPrincipal->Refrescar();
}

void TfrmAncestroProceso::CancelarEdicion()
{
    if (DataSetPrincipal)
        DataSetPrincipal->Cancelar();
}

void TfrmAncestroProceso::EliminarRegistro()
{
    // The emptiness test is repeated here although PuedeEliminar checks it, because this method
    // can also be called without going through the action.
    if (DataSetPrincipal && !DataSetPrincipal->Vacio())
        DataSetPrincipal->Eliminar();
}

void TfrmAncestroProceso::NuevoRegistro()
{
    if (DataSetPrincipal)
        DataSetPrincipal->Agregar();
}

void TfrmAncestroProceso::IrPrimero()
{
    // The four movement methods do nothing when the dataset is null or closed, so Mover can call
    // them without checking first.
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Primero();
}

void TfrmAncestroProceso::IrUltimo()
{
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Ultimo();
}

void TfrmAncestroProceso::IrSiguiente()
{
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Siguiente();
}

void TfrmAncestroProceso::IrAnterior()
{
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Anterior();
}

void TfrmAncestroProceso::AgregarBotonesUtiles()
{
    // These actions are already on the bar, and QWidget keeps an action only once, so adding them
    // again moves them to the end in this order. Called after a window adds its own buttons, it
    // leaves the exit button last.
    for (QAction* boton : {ActPopUp, ActOnScreenNumPad, ActOnScreenKeyboard, actSalir}) {
        Utiles->setUpdatesEnabled(false);
        Utiles->addAction(boton);
        Utiles->setUpdatesEnabled(true);
    }
}

// --- actions ---

void TfrmAncestroProceso::ActAceptarExecute()
{
    Ocupado ocupado(this);
    AntesAceptar();
    Grabar();
    SetModoEdicion(false);
    Aceptado = true;
    EnfocarInicial();
    DespuesAceptar();
}

void TfrmAncestroProceso::actCancelarExecute()
{
    Ocupado ocupado(this);
    AntesCancelar();
    // Cancelling the dataset and clearing the flag go together, since EstaEditando stays true
    // while either one still reports editing.
    CancelarEdicion();
    SetModoEdicion(false);
    EnfocarInicial();
    DespuesCancelar();
}

void TfrmAncestroProceso::actEliminarExecute()
{
    Ocupado ocupado(this);
    // Any answer other than yes leaves the record, the editing flag and the focus as they were.
    if (BrisaMessageBox(MensajeEliminar(), QStringLiteral("Eliminar"), kMbYesNo) == kIdYes) {
        EliminarRegistro();
        SetModoEdicion(false);
        EnfocarInicial();
    }
}

void TfrmAncestroProceso::actBuscarExecute() { Buscar(); }

void TfrmAncestroProceso::actNuevoExecute()
{
    // Runs before the flag is set, so a failed append does not put the window in editing mode.
    NuevoRegistro();
    SetModoEdicion(true);
    EnfocarInicial();
}

// Shared path of the four movements. The method arrives as a pointer to a virtual member, so the
// call reaches a descendant's override. The two actions, either of which may be null, are disabled
// once the movement is done.
void TfrmAncestroProceso::Mover(void (TfrmAncestroProceso::*mover)(), QAction* desactivar1, QAction* desactivar2)
{
    DibujoCongelado congelado(this);
    Ocupado ocupado(this);
    QPointer<QWidget> anterior = focusWidget();
    // Cleared so that DevolverFoco can tell whether the movement itself focused a container.
    UltimoContenedor = nullptr;
    (this->*mover)();
    // Takes effect at once, without waiting for the update callbacks: after going to the first
    // record, first and prior are disabled straight away.
    if (desactivar1)
        desactivar1->setEnabled(false);
    if (desactivar2)
        desactivar2->setEnabled(false);
    DevolverFoco(anterior);
}

void TfrmAncestroProceso::actFirstExecute() { Mover(&TfrmAncestroProceso::IrPrimero, actFirst, actPrior); }
// A single step may or may not reach the end of the data, so nothing is disabled here and the
// update callbacks decide.
void TfrmAncestroProceso::actPriorExecute() { Mover(&TfrmAncestroProceso::IrAnterior, nullptr, nullptr); }
void TfrmAncestroProceso::actNextExecute() { Mover(&TfrmAncestroProceso::IrSiguiente, nullptr, nullptr); }
void TfrmAncestroProceso::actLastExecute() { Mover(&TfrmAncestroProceso::IrUltimo, actLast, actNext); }

void TfrmAncestroProceso::actActualizarExecute()
{
    Ocupado ocupado(this);
    QPointer<QWidget> anterior = focusWidget();
    UltimoContenedor = nullptr;
    Refrescar();
    DevolverFoco(anterior);
}

void TfrmAncestroProceso::actImprimirExecute() { Imprimir(); }

void TfrmAncestroProceso::actSalirExecute()
{
    // Assumes the exit is allowed until the user declines. The value remains after the call, and
    // PuedeCerrarConEscape reads it as the answer.
    PuedeSalir = true;
    // Only the dataset's own edit state brings up the question; the window's editing flag alone
    // does not.
    if (DataSetPrincipal && DataSetPrincipal->Abierto() && DataSetPrincipal->EnEdicion()) {
        const int respuesta = BrisaMessageBox(
            QStringLiteral("La aplicación se encuentra en modo edición ¿Desea cerrarla sin actualizar?."),
            QStringLiteral("Salir"), kMbYesNo);
        if (respuesta != kIdYes)
            PuedeSalir = false;
    }
    if (PuedeSalir)
        close();
}

void TfrmAncestroProceso::actVerItemMenuExecute()
{
    if (SubmenuConItems(Ver1))
        menuBar()->setActiveAction(actVerItemMenu);
}

void TfrmAncestroProceso::actConfigItemMenuExecute()
{
    if (SubmenuConItems(dxBarConfig))
        menuBar()->setActiveAction(actConfigItemMenu);
}

// --- overrides of the initial ancestor ---

void TfrmAncestroProceso::ConfigurarTeclas(bool restaurarSistema)
{
    TFrmAncestroInicial::ConfigurarTeclas(restaurarSistema);
    ActualizarBarraEstado(StatusBar1, false);
}

// Runs the exit action instead of merely testing it, so the call may ask the user and may already
// close the window.
bool TfrmAncestroProceso::PuedeCerrarConEscape()
{
    QAction* salir = nullptr;
    for (QAction* accion : actLst()->Acciones()) {
        if (accion->objectName().toLower() == QLatin1String("actsalir")) {
            salir = accion;
            break;
        }
    }
    // Only an exit request made now may close the window.
    if (!salir || !actSalir->isEnabled() || !actSalir->isVisible())
        return false;
    // Removes a true left by an earlier request. If the action is stopped before actSalirExecute,
    // or the user answers no, the result is false.
    PuedeSalir = false;
    actLst()->Ejecutar(salir);
    return PuedeSalir;
}

QString TfrmAncestroProceso::TextoTeclasDefecto()
{
    QString resultado;
    for (QAction* accion :
         {actSalir, ActAceptar, actCancelar, actActualizar, actNuevo, actEliminar, actImprimir, actConfigurarTeclas}) {
        // Hidden actions are left out of the text; actImprimir, for example, is missing unless a
        // window has made it visible.
        if (!accion || !accion->isVisible())
            continue;
        QString texto;
        TextoAccion(accion, texto);
        resultado += texto;
    }
    // Takes three characters off the end of the last entry. This must match the length of whatever
    // TextoAccion puts after each text, and the test avoids trimming when no action was visible.
    if (!resultado.isEmpty())
        resultado.chop(3);
    return resultado;
}

}  // namespace framework
