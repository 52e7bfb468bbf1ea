/*
 * Builds the actions, menu bar and tool bar of a window that browses records and carries out their
 * commands. A triggered action first passes through actLstExecute, which commits a pending edit by
 * moving the focus to BtnAuxiliar, and then reaches its handler. The moves go through Mover to the
 * virtual IrPrimero, IrAnterior, IrSiguiente and IrUltimo, which act on DataSetPrincipal when
 * there is one and it is open. UltimoContenedor is the state the steps share: a move or refresh
 * clears it, EnfocarContenedor fills it, and DevolverFoco and FormActivate read it to decide where
 * the focus goes.
 */
#include "framework/FrmAncestroConsultas.h"

#include "framework/Aplicacion.h"
#include "framework/Mensajes.h"
#include "infra/TraduccionErrores.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

namespace framework {

namespace {

// A submenu that follows the action it hangs from (caption, visibility, enablement).
void Enlazar(QMenu* menu, QAction* accion)
{
    auto copiar = [menu, accion] {
        menu->setTitle(accion->text());
        menu->menuAction()->setVisible(accion->isVisible());
        menu->menuAction()->setEnabled(accion->isEnabled());
    };
    // The signal reports later changes alone, so the present state is copied once by hand.
    copiar();
    // With the menu as context object, Qt drops the connection when either the menu or the action
    // dies, so the lambda cannot run on a deleted one.
    QObject::connect(accion, &QAction::changed, menu, copiar);
}

// Freezes the drawing of a window for one step.
class Congelado {
public:
    // Remembers the earlier state instead of assuming true: a freeze inside another one restores
    // false, and drawing resumes when the outer one ends.
    explicit Congelado(QWidget* ventana) : ventana_(ventana), antes_(ventana->updatesEnabled())
    {
        ventana_->setUpdatesEnabled(false);
    }
    ~Congelado()
    {
        // The step may destroy the window; the QPointer is null then and there is nothing to
        // restore.
        if (ventana_)
            ventana_->setUpdatesEnabled(antes_);
    }
    // A copy would turn the drawing back on when the first of the two was destroyed.
    Congelado(const Congelado&) = delete;
    Congelado& operator=(const Congelado&) = delete;

private:
    QPointer<QWidget> ventana_;
    bool antes_;
};

}  // namespace

TfrmAncestroConsultas::TfrmAncestroConsultas(QWidget* parent) : TFrmAncestroInicial(parent)
{
    // DoShow reads this flag, so code that wants the window to close instead of opening has to set
    // it before the show.
    CerrarAlMostrar = false;
    setWindowTitle(QStringLiteral("AncestroConsultas"));
    resize(640, 480);
    setContentsMargins(2, 2, 2, 2);

    auto* estilo = style();
    auto icono = [estilo](QStyle::StandardPixmap estandar) { return estilo->standardIcon(estandar); };

    // The base constructor created these two; they are hidden, not removed, so the pointers stay
    // valid for code that uses them.
    ActAceptar->setVisible(false);
    actCancelar->setVisible(false);
    actConfigurarTeclas->setIcon(icono(QStyle::SP_FileDialogDetailedView));
    actAyuda->setIcon(icono(QStyle::SP_DialogHelpButton));

    TActionList* lista = actLst();
    actFirst = lista->Agregar(QStringLiteral("actFirst"), QStringLiteral("Primer registro"),
                              QStringLiteral("Primer registro"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    actFirst->setIcon(icono(QStyle::SP_MediaSkipBackward));
    actPrior = lista->Agregar(QStringLiteral("actPrior"), QStringLiteral("Registro anterior"),
                              QStringLiteral("Registro anterior"), QKeySequence(Qt::CTRL | Qt::Key_F10));
    actPrior->setIcon(icono(QStyle::SP_MediaSeekBackward));
    actNext = lista->Agregar(QStringLiteral("actNext"), QStringLiteral("Siguiente registro"),
                             QStringLiteral("Siguiente registro"), QKeySequence(Qt::CTRL | Qt::Key_F11));
    actNext->setIcon(icono(QStyle::SP_MediaSeekForward));
    actLast = lista->Agregar(QStringLiteral("actLast"), QStringLiteral("Último registro"),
                             QStringLiteral("Último registro"), QKeySequence(Qt::CTRL | Qt::Key_F12));
    actLast->setIcon(icono(QStyle::SP_MediaSkipForward));
    actImprimir = lista->Agregar(QStringLiteral("actImprimir"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir"),
                                 QKeySequence(Qt::CTRL | Qt::Key_I));
    actImprimir->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), icono(QStyle::SP_FileIcon)));
    actActualizar = lista->Agregar(QStringLiteral("actActualizar"), QStringLiteral("Actualizar"),
                                   QStringLiteral("Actualizar datos"), QKeySequence(Qt::Key_F5));
    actActualizar->setIcon(icono(QStyle::SP_BrowserReload));
    // These two actions stand for submenus: Enlazar copies their caption, visibility and
    // enablement to Ver1 and dxBarConfig.
    actVerItemMenu = lista->Agregar(QStringLiteral("actVerItemMenu"), QStringLiteral("&Ver"), {}, {}, 1);
    actConfigItemMenu =
        lista->Agregar(QStringLiteral("actConfigItemMenu"), QStringLiteral("&Configuración"), {}, {}, 1);
    ActPerfil =
        lista->Agregar(QStringLiteral("ActPerfil"), QStringLiteral("Perfil"), QStringLiteral("Seleccionar perfil"));
    ActPerfil->setIcon(icono(QStyle::SP_FileDialogInfoView));
    ActConfigConsulta = lista->Agregar(QStringLiteral("ActConfigConsulta"), QStringLiteral("Parámetros"));
    ActConfigConsulta->setIcon(icono(QStyle::SP_FileDialogListView));

    // After reaching the first record, actFirst and actPrior are disabled at once, without waiting
    // for the next idle update to ask the data set.
    lista->setEjecutar(actFirst, [this] { Mover([this] { IrPrimero(); }, actFirst, actPrior); });
    // One step back may or may not reach the start, so no action is disabled here; the update
    // handlers find out from AlInicio and AlFinal.
    lista->setEjecutar(actPrior, [this] { Mover([this] { IrAnterior(); }, nullptr, nullptr); });
    lista->setEjecutar(actNext, [this] { Mover([this] { IrSiguiente(); }, nullptr, nullptr); });
    lista->setEjecutar(actLast, [this] { Mover([this] { IrUltimo(); }, actLast, actNext); });
    // Without a data set both tests give false, so the four moves stay enabled. That leaves them
    // usable in a window that overrides IrPrimero and its siblings instead of setting
    // DataSetPrincipal.
    auto alInicio = [this] { return DataSetPrincipal && DataSetPrincipal->AlInicio(); };
    auto alFinal = [this] { return DataSetPrincipal && DataSetPrincipal->AlFinal(); };
    lista->setActualizar(actFirst, [this, alInicio] { actFirst->setEnabled(!alInicio()); });
    lista->setActualizar(actPrior, [this, alInicio] { actPrior->setEnabled(!alInicio()); });
    lista->setActualizar(actNext, [this, alFinal] { actNext->setEnabled(!alFinal()); });
    lista->setActualizar(actLast, [this, alFinal] { actLast->setEnabled(!alFinal()); });
    lista->setEjecutar(actActualizar, [this] { actActualizarExecute(); });
    // Refresh is blocked while the data set is in a state other than browsing. Without a data set
    // it stays enabled, since Refrescar can be overridden.
    lista->setActualizar(actActualizar,
                         [this] { actActualizar->setEnabled(!DataSetPrincipal || DataSetPrincipal->EnNavegacion()); });
    lista->setEjecutar(actImprimir, [this] { Imprimir(); });
    // actLstUpdate disables an action while the actions are suspended; this handler enables it
    // again afterwards.
    lista->setActualizar(actImprimir, [this] { actImprimir->setEnabled(true); });
    lista->setEjecutar(actVerItemMenu, [] {});
    lista->setActualizar(actVerItemMenu, [] {});
    lista->setEjecutar(actConfigItemMenu, [] {});
    lista->setActualizar(actConfigItemMenu, [] {});
    lista->setEjecutar(ActPerfil, [this] { SeleccionarPerfil(); });
    lista->setEjecutar(ActConfigConsulta, [this] { ConfigurarConsulta(); });

    // "Main Menu": Ver, Configuración, Perfil, Ayuda.
    QMenuBar* barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu"));
    Ver1 = barra->addMenu(actVerItemMenu->text());
    Ver1->setObjectName(QStringLiteral("Ver1"));
    Ver1->addActions({actFirst, actPrior, actNext, actLast});
    Ver1->addSeparator();
    Ver1->addAction(actActualizar);
    Enlazar(Ver1, actVerItemMenu);
    dxBarConfig = barra->addMenu(actConfigItemMenu->text());
    dxBarConfig->setObjectName(QStringLiteral("dxBarConfig"));
    dxBarConfig->addAction(actConfigurarTeclas);
    dxBarConfig->addAction(ActConfigConsulta);
    Enlazar(dxBarConfig, actConfigItemMenu);
    dxBarSubItemPerfil = barra->addMenu(QStringLiteral("&Perfil"));
    dxBarSubItemPerfil->setObjectName(QStringLiteral("dxBarSubItemPerfil"));
    dxBarSubItemPerfil->addAction(ActPerfil);
    // This caption is copied once. Unlike Ver1 and dxBarConfig, the submenu has no link that would
    // follow later changes of actAyuda.
    Ayuda1 = barra->addMenu(actAyuda->text());
    Ayuda1->setObjectName(QStringLiteral("Ayuda1"));
    Ayuda1->addAction(actAyuda);

    // "Utiles": refresh | moves, print | parameters, profile | help; images only.
    Utiles = new QToolBar(QStringLiteral("Utiles"), this);
    // QMainWindow identifies tool bars by object name when it saves and restores their layout, so
    // the name has to stay stable.
    Utiles->setObjectName(QStringLiteral("Utiles"));
    Utiles->setIconSize(QSize(16, 16));
    Utiles->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, Utiles);
    Utiles->addAction(actActualizar);
    Utiles->addSeparator();
    Utiles->addActions({actFirst, actPrior, actNext, actLast, actImprimir});
    Utiles->addSeparator();
    Utiles->addActions({ActConfigConsulta, ActPerfil});
    Utiles->addSeparator();
    Utiles->addAction(actAyuda);

    // Takes the focus only to commit pending edits; never reached with Tab.
    BtnAuxiliar = new QPushButton(QStringLiteral("BtnAuxiliar"), this);
    BtnAuxiliar->setObjectName(QStringLiteral("BtnAuxiliar"));
    BtnAuxiliar->setFocusPolicy(Qt::ClickFocus);
    BtnAuxiliar->setAutoDefault(false);
    BtnAuxiliar->lower();
}

// The name has to be set before FormCreate, because EsFormularioPrincipal compares object names
// there.
void TfrmAncestroConsultas::DoCreate()
{
    NombrarPorClase();
    FormCreate();
}

bool TfrmAncestroConsultas::EnfocarContenedor(QWidget* control)
{
    if (!control)
        return false;
    // The first container is kept while the last one follows every call: focusing A and then B
    // leaves PrimerContenedor at A and UltimoContenedor at B. Both are recorded even if the
    // control cannot take the focus now, so FormActivate can try again.
    if (!PrimerContenedor)
        PrimerContenedor = control;
    UltimoContenedor = control;
    if (control->isVisible() && control->isEnabled())
        return EnfocarControl(control);
    return false;
}

void TfrmAncestroConsultas::EnfocarInicial()
{
    // Going through EnfocarContenedor also makes the first container the last one used, so a later
    // activation returns to it.
    if (PrimerContenedor)
        EnfocarContenedor(PrimerContenedor);
}

void TfrmAncestroConsultas::Refrescar()
{
    // Unlike the moves, this does not ask whether the data set is open; the call reaches it in
    // either state.
    if (DataSetPrincipal)
        DataSetPrincipal->Refrescar();
}

void TfrmAncestroConsultas::IrPrimero()
{
    // A missing or closed data set turns the move into a no-op, so the action can be triggered at
    // any time.
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Primero();
}

void TfrmAncestroConsultas::IrUltimo()
{
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Ultimo();
}

void TfrmAncestroConsultas::IrSiguiente()
{
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Siguiente();
}

void TfrmAncestroConsultas::IrAnterior()
{
    if (DataSetPrincipal && DataSetPrincipal->Abierto())
        DataSetPrincipal->Anterior();
}

void TfrmAncestroConsultas::MostrarAyuda()
{
    // The hook runs before the help opens, so a descendant can still prepare for it.
    AntesDeAyuda();
    TFrmAncestroInicial::MostrarAyuda();
}

void TfrmAncestroConsultas::FormCreate()
{
    TFrmAncestroInicial::FormCreate();
    PrimerContenedor = nullptr;
}

void TfrmAncestroConsultas::FormShow()
{
    TFrmAncestroInicial::FormShow();
    // Zero width keeps the button out of sight while it is still a shown widget that can take the
    // focus, which actLstExecute depends on.
    if (BtnAuxiliar)
        BtnAuxiliar->resize(0, BtnAuxiliar->height());
}

void TfrmAncestroConsultas::FormActivate()
{
    TFrmAncestroInicial::FormActivate();
    // After a move or refresh that focused no container this is null, and the focus stays where Qt
    // left it.
    if (UltimoContenedor)
        EnfocarControl(UltimoContenedor);
}

void TfrmAncestroConsultas::DoShow()
{
    // The base DoShow is skipped, so FormShow does not run. The close is queued because the show
    // event is still being handled.
    if (CerrarAlMostrar) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    try {
        TFrmAncestroInicial::DoShow();
    } catch (const std::exception& e) {
        // The base has already dealt with database errors; what arrives here is any other standard
        // exception. It is answered with a message and a queued close, so Mostrar has nothing to
        // rethrow to its caller.
        BrisaMessageBox(infra::TranslateExc(e) + kNoSeRealizoAccion, TAplicacion::Titulo(), kMbOk);
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

// Returning true stops the action and false lets it run. The base call comes first so that the
// time spent validating counts in the action's measured duration.
bool TfrmAncestroConsultas::actLstExecute(QAction* accion)
{
    TFrmAncestroInicial::actLstExecute(accion);
    if (!BtnAuxiliar)
        return false;
    // Commit: a pending edit is validated when it loses the focus; one that keeps it
    // stops the action.
    QWidget* activo = focusWidget();
    BtnAuxiliar->setFocus(Qt::OtherFocusReason);
    if (focusWidget() != BtnAuxiliar)
        return true;
    // Handlers that work on the focused control, such as the next-field and context-menu actions,
    // need the original control back before they run.
    if (activo && activo != BtnAuxiliar)
        EnfocarControl(activo);
    return false;
}

void TfrmAncestroConsultas::DevolverFoco(QWidget* activo)
{
    // A non-null UltimoContenedor means that the step chose a container itself, and that choice
    // wins over the old focus.
    if (!UltimoContenedor && activo && focusWidget() != activo)
        EnfocarControl(activo);
}

void TfrmAncestroConsultas::Mover(const std::function<void()>& mover, QAction* deshabilitar1, QAction* deshabilitar2)
{
    // Declared first and so destroyed last: drawing resumes after the focus is back, and also when
    // the move throws.
    Congelado congelado(this);
    TEspera espera(this);
    // The move may destroy the focused control, for example a cell editor; the QPointer then
    // becomes null and DevolverFoco does nothing.
    QPointer<QWidget> activo = focusWidget();
    // Cleared before the move so that a value found afterwards can only come from the move itself.
    UltimoContenedor = nullptr;
    mover();
    if (deshabilitar1)
        deshabilitar1->setEnabled(false);
    if (deshabilitar2)
        deshabilitar2->setEnabled(false);
    DevolverFoco(activo);
}

void TfrmAncestroConsultas::actActualizarExecute()
{
    // Follows the same focus steps as Mover, but leaves drawing on and disables no action.
    TEspera espera(this);
    QPointer<QWidget> activo = focusWidget();
    UltimoContenedor = nullptr;
    Refrescar();
    DevolverFoco(activo);
}

}  // namespace framework
