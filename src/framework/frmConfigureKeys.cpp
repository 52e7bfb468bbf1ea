/*
 * Lets the user reassign the shortcuts of a calling window's actions in a tree with one row per
 * action. Key presses reach eventFilter, Combinacion decides whether they can be assigned, and the
 * result changes just the focused row, which is marked as modified. The table is written in
 * Grabar, which has the data module call back GrabarFilas for the marked rows and then sets the
 * shortcuts on the actions. Cancelling or restoring rebuilds the tree from the shortcut service. A
 * session must exist before construction, because the constructor registers the save routine in
 * it.
 */
#include "framework/frmConfigureKeys.h"

#include "ui_frmConfigureKeys.h"

#include "framework/Aplicacion.h"
#include "infra/Excepciones.h"
#include "session/ConfigureKeys.h"
#include "session/Inicializacion.h"

#include <QAction>
#include <QCollator>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace framework {

namespace {

// Values of the hidden lbxColModificado column; GrabarFilas saves a row when it holds kModificado.
const QString kModificado = QStringLiteral("S");
const QString kSinCambios = QStringLiteral("N");

// Rows sort by description the way a Spanish reader expects ("Último" beside "Ubicar").
class FilaAccion : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Compares the column the tree is sorted by, or column 0 for a row outside a tree. The
    // collator is built once, on the first comparison, and ignores case.
    bool operator<(const QTreeWidgetItem& otra) const override
    {
        static const QCollator orden = [] {
            QCollator c{QLocale(QLocale::Spanish, QLocale::Argentina)};
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        const int columna = treeWidget() ? treeWidget()->sortColumn() : 0;
        return orden.compare(text(columna), otra.text(columna)) < 0;
    }
};

// Qt's tool tip of an action without one of its own: the caption without its marks.
QString CaptionSinMarcas(QString texto)
{
    // "&Buscar..." becomes "Buscar".
    texto.remove(QStringLiteral("..."));
    texto.remove(QLatin1Char('&'));
    return texto.trimmed();
}

// The hint is the status tip of the action lists' actions; other actions may carry it as
// their tool tip, which then differs from the caption.
QString Hint(const QAction* accion)
{
    // A status tip wins outright, even when it equals the caption.
    if (!accion->statusTip().isEmpty())
        return accion->statusTip();
    QString tip = accion->toolTip();
    // The key the action list adds to the tool tip is not part of the hint.
    const QString atajo = QStringLiteral(" (%1)").arg(accion->property("AtajoMostrado").toString());
    // Without a shown key the pattern is " ()", three characters long, so a longer one means there
    // is a key to cut: "Buscar (F3)" becomes "Buscar".
    if (atajo.size() > 3 && tip.endsWith(atajo))
        tip.chop(atajo.size());
    // A tip that repeats the caption, with or without its marks, counts as no hint, and
    // Descripcion then falls back to the caption itself.
    return tip == accion->text() || tip == CaptionSinMarcas(accion->text()) ? QString() : tip;
}

// Chooses the row's text: the hint, else the caption without its first '&', else the object name.
QString Descripcion(const QAction* accion)
{
    QString caption = accion->text();
    const int marca = caption.indexOf(QLatin1Char('&'));
    if (marca >= 0)
        caption.remove(marca, 1);
    const QString hint = Hint(accion);
    if (!hint.isEmpty())
        return hint;
    if (!caption.isEmpty())
        return caption;
    return accion->objectName();
}

// Key texts compare in one notation, so "Shift+Ctrl+A" and "Ctrl+Shift+A" are one key.
QString Normalizada(const QString& teclas)
{
    // A text that gives no key sequence is compared as it stands, trimmed.
    const QKeySequence atajo = session::AtajoDeTexto(teclas);
    return atajo.isEmpty() ? teclas.trimmed() : atajo.toString(QKeySequence::PortableText);
}

// The row holds a plain pointer to the action, so the caller's actions must outlive the rows.
// Gives null when the stored object is not an action.
QAction* AccionDeFila(const QTreeWidgetItem* fila)
{
    return qobject_cast<QAction*>(fila->data(TfrmConfigureKeys::dxColAccion, Qt::UserRole).value<QObject*>());
}

}  // namespace

TfrmConfigureKeys::TfrmConfigureKeys(QWidget* propietario, const QString& claveFormulario,
                                     const QList<TActionList*>& listas)
    : TfrmAncestroProceso(propietario), ui_(std::make_unique<Ui::TfrmConfigureKeys>()), claveLlamador_(claveFormulario),
      listas_(listas)
{
    setObjectName(QStringLiteral("frmConfigureKeys"));
    // These keys name the dialog itself; claveLlamador_, the caller's key, is the one the rows are
    // read and saved under.
    setClaveTeclas(QStringLiteral("TfrmConfigureKeys"));
    setClaveFormulario(QStringLiteral("TfrmConfigureKeys"));

    auto* central = new QWidget(this);
    ui_->setupUi(central);
    setCentralWidget(central);
    // A title set by setupUi lands on the central widget, so it is copied to the window.
    setWindowTitle(central->windowTitle());
    resize(717, 535);

    QTreeWidget* arbol = ui_->lbxAcciones;
    // The hidden columns still work: they carry the modified mark and the action's object name and
    // pointer.
    arbol->setColumnHidden(lbxColModificado, true);
    arbol->setColumnHidden(lbxColArticulo, true);
    arbol->setColumnHidden(dxColAccion, true);
    arbol->setColumnWidth(dxColDesc, 456);
    arbol->setColumnWidth(dxColShortCut, 136);
    arbol->setColumnWidth(dxColAccion, 79);
    arbol->header()->setStretchLastSection(false);
    arbol->sortByColumn(dxColDesc, Qt::AscendingOrder);
    // Through this filter the dialog sees the tree's key events before the tree does.
    arbol->installEventFilter(this);

    actValoresAnteriores =
        actLst()->Agregar(QStringLiteral("actValoresAnteriores"), QStringLiteral("Restaurar teclas "),
                          QStringLiteral("Restituir teclas anteriores pantalla actual."));
    actLst()->setEjecutar(actValoresAnteriores, [this] { RestaurarVentana(); });
    actValoresAnteriorSistema =
        actLst()->Agregar(QStringLiteral("actValoresAnteriorSistema"), QStringLiteral("Restaurar teclas sistema"),
                          QStringLiteral("Restituir teclas anteriores de todo el sistema"));
    actLst()->setEjecutar(actValoresAnteriorSistema, [this] { RestaurarSistema(); });
    // Starts hidden, but the action is public, so the code that opens the dialog can show it.
    actValoresAnteriorSistema->setVisible(false);

    // The lambda captures this dialog, which is why the destructor has to clear the routine.
    session::Sesion().ConfiguracionTeclas().DatosTeclas().setRutinaGrabar([this] { GrabarFilas(); });
}

TfrmConfigureKeys::~TfrmConfigureKeys()
{
    // The routine must not outlive the dialog it saves.
    try {
        // The session may have ended before the dialog, so it is asked for first.
        if (session::HaySesion())
            session::Sesion().ConfiguracionTeclas().DatosTeclas().setRutinaGrabar({});
    } catch (...) {
        // A data module that cannot be opened holds no routine.
    }
}

QTreeWidget* TfrmConfigureKeys::lbxAcciones() const { return ui_->lbxAcciones; }
QTabWidget* TfrmConfigureKeys::PageControl() const { return ui_->PageControl; }

void TfrmConfigureKeys::FormCreate()
{
    TfrmAncestroProceso::FormCreate();
    // Hides inherited commands; a pointer may be null here, hence the test.
    for (QAction* a :
         {actConfigurarTeclas, actEliminar, actBuscar, actNuevo, actFirst, actPrior, actNext, actLast, actActualizar})
        if (a)
            a->setVisible(false);

    // After the print group: dxRestaurar and dxBtnRestaurarTodo.
    if (Utiles) {
        const QList<QAction*> botones = Utiles->actions();
        const int imprimir = botones.indexOf(actImprimir);
        // When the print action is missing or last, antes is null and insertAction appends at the
        // end. Both insertions use the same antes, so they keep their order: [A, print, B] becomes
        // [A, print, window restore, system restore, B].
        QAction* antes = imprimir >= 0 && imprimir + 1 < botones.size() ? botones[imprimir + 1] : nullptr;
        Utiles->insertAction(antes, actValoresAnteriores);
        Utiles->insertAction(antes, actValoresAnteriorSistema);
        // The toolbar has a widget for an action only after inserting it, so the names are set
        // here.
        if (QWidget* b = Utiles->widgetForAction(actValoresAnteriores))
            b->setObjectName(QStringLiteral("dxRestaurar"));
        if (QWidget* b = Utiles->widgetForAction(actValoresAnteriorSistema))
            b->setObjectName(QStringLiteral("dxBtnRestaurarTodo"));
    }
}

void TfrmConfigureKeys::FormShow()
{
    TfrmAncestroProceso::FormShow();
    // Loaded at each showing, so the rows follow the actions' visibility and the stored keys of
    // that moment.
    CargarArbol();
    if (ActOnScreenNumPad)
        ActOnScreenNumPad->setVisible(false);
    if (ActPopUp)
        ActPopUp->setVisible(false);
    // Keys are captured only while the tree has the focus.
    ui_->lbxAcciones->setFocus();
}

// clear() deletes the row items, so the focused action is remembered by its object name.
// Afterwards the focus returns to the row with that name, or goes to the first row if it is no
// longer listed.
void TfrmConfigureKeys::CargarArbol()
{
    QTreeWidget* arbol = ui_->lbxAcciones;
    QString enfocada;
    if (QTreeWidgetItem* actual = arbol->currentItem())
        enfocada = actual->text(dxColAccion);

    session::TConfigureKeys& teclas = session::Sesion().ConfiguracionTeclas();
    arbol->setUpdatesEnabled(false);
    // With sorting on, filling the columns one by one could move rows during the load.
    arbol->setSortingEnabled(false);
    arbol->clear();
    QTreeWidgetItem* foco = nullptr;
    try {
        for (TActionList* lista : listas_)
            for (QAction* accion : lista->Acciones()) {
                // An action without a "Tag" property reads as 0 and is therefore listed.
                if (accion->property("Tag").toInt() != 0 || !accion->isVisible())
                    continue;
                auto* fila = new FilaAccion(arbol);
                fila->setText(lbxColModificado, kSinCambios);
                fila->setText(dxColDesc, Descripcion(accion));
                // The key comes from the shortcut service and not from the action, so a reload
                // drops unsaved changes.
                fila->setText(dxColShortCut, teclas.TeclasDeAccion(accion->objectName(), claveLlamador_));
                fila->setText(dxColAccion, accion->objectName());
                fila->setData(dxColAccion, Qt::UserRole, QVariant::fromValue<QObject*>(accion));
                if (fila->text(dxColAccion) == enfocada)
                    foco = fila;
            }
    } catch (...) {
        // Without this a failed load would leave the tree frozen and unsorted. Rows added before
        // the failure stay.
        arbol->setSortingEnabled(true);
        arbol->setUpdatesEnabled(true);
        throw;
    }
    arbol->setSortingEnabled(true);
    arbol->sortByColumn(dxColDesc, Qt::AscendingOrder);
    // Taken after sorting, so it is the first row by description. An empty tree gives null and has
    // no current row, a case the key handling checks for.
    if (!foco)
        foco = arbol->topLevelItem(0);
    arbol->setCurrentItem(foco);
    arbol->setUpdatesEnabled(true);
}

QKeySequence TfrmConfigureKeys::Combinacion(int tecla, Qt::KeyboardModifiers modificadores)
{
    // The keypad flag is left out here and added back only for the numeric pad's operators.
    const Qt::KeyboardModifiers mods =
        modificadores & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool teclado = modificadores.testFlag(Qt::KeypadModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);

    // Delete alone gives nothing because it clears the row's key, while Ctrl+Delete can be
    // assigned.
    if (tecla == Qt::Key_Delete)
        return mods == Qt::NoModifier ? QKeySequence() : QKeySequence(QKeyCombination(mods, Qt::Key_Delete));
    // Function keys accept every modifier, Shift included, unlike the digits and letters below.
    if (tecla >= Qt::Key_F2 && tecla <= Qt::Key_F12)
        return QKeySequence(QKeyCombination(mods, Qt::Key(tecla)));
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9) {
        if (teclado || shift)  // the numeric pad's digits are never shortcuts
            return {};
        return QKeySequence(QKeyCombination(mods, Qt::Key(tecla)));
    }
    // Plain A and Ctrl+A can be assigned; Shift+A and Ctrl+Shift+A cannot.
    if (tecla >= Qt::Key_A && tecla <= Qt::Key_Z)
        return shift ? QKeySequence() : QKeySequence(QKeyCombination(mods, Qt::Key(tecla)));
    // These signs count only when typed on the numeric pad. The flag stays in the result, so the
    // pad's plus is a different key from the main keyboard's plus.
    const bool operador = tecla == Qt::Key_Asterisk || tecla == Qt::Key_Plus || tecla == Qt::Key_Minus ||
                          tecla == Qt::Key_Slash || tecla == Qt::Key_Period || tecla == Qt::Key_Comma;
    if (teclado && operador && !shift)
        return QKeySequence(QKeyCombination(mods | Qt::KeypadModifier, Qt::Key(tecla)));
    return {};
}

// Changes the row and its mark only; the action itself keeps its old shortcut until Grabar.
void TfrmConfigureKeys::AsignarCombinacion(const QKeySequence& combinacion)
{
    QTreeWidget* arbol = ui_->lbxAcciones;
    QTreeWidgetItem* fila = arbol->currentItem();
    if (!fila)
        return;
    IniciarEspera();
    try {
        const QString texto = combinacion.toString(QKeySequence::PortableText);
        // An empty combination skips the search, since several rows may have no key.
        if (!texto.trimmed().isEmpty()) {
            for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
                QTreeWidgetItem* otra = arbol->topLevelItem(i);
                // The other row's text is brought to portable notation first: a stored
                // "Shift+Ctrl+F5" reads "Ctrl+Shift+F5" and so matches the new key. Only listed
                // rows are searched, not hidden or tagged actions.
                if (otra != fila && Normalizada(otra->text(dxColShortCut)) == texto) {
                    // Nothing has been written yet, so after the exception the row still has its
                    // previous key and mark.
                    arbol->setCurrentItem(fila);
                    throw infra::Exception(
                        QStringLiteral("La acción %1 ya contiene la secuencia de teclas %2.")
                            .arg(QLatin1Char('"') + otra->text(dxColDesc) + QLatin1Char('"'), texto));
                }
            }
        }
        fila->setText(dxColShortCut, texto);
        fila->setText(lbxColModificado, kModificado);
        SetModoEdicion(true);
        arbol->viewport()->update();
    } catch (...) {
        // The wait begun above has to end on the failure path too.
        TerminarEspera();
        throw;
    }
    TerminarEspera();
}

void TfrmConfigureKeys::BorrarTecla()
{
    QTreeWidget* arbol = ui_->lbxAcciones;
    QTreeWidgetItem* fila = arbol->currentItem();
    // Delete on a row without a key changes nothing and does not start edit mode.
    if (!fila || fila->text(dxColShortCut).isEmpty())
        return;
    fila->setText(dxColShortCut, QString());
    fila->setText(lbxColModificado, kModificado);
    arbol->viewport()->update();
    SetModoEdicion(true);
}

// Qt sends ShortcutOverride before the key press. Accepting it makes the key arrive here as a
// KeyPress instead of triggering an action that has it as its shortcut; that second event does the
// work.
bool TfrmConfigureKeys::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == ui_->lbxAcciones &&
        (evento->type() == QEvent::KeyPress || evento->type() == QEvent::ShortcutOverride)) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // The keypad flag is ignored, so the numeric pad's Delete clears as well. It needs its own
        // test because Combinacion returns empty for it.
        const bool borrar = tecla->key() == Qt::Key_Delete && (tecla->modifiers() & ~Qt::KeypadModifier) == 0;
        const bool propia = borrar || !Combinacion(tecla->key(), tecla->modifiers()).isEmpty();
        if (evento->type() == QEvent::ShortcutOverride) {
            // The tree takes its keys before any action of the window does.
            if (propia && ui_->lbxAcciones->currentItem()) {
                evento->accept();
                return true;
            }
            return false;
        }
        // With no current row, or with a key that cannot be assigned such as an arrow, the event
        // follows the usual path and the tree can navigate.
        if (propia && ui_->lbxAcciones->currentItem())
            return TeclaDelArbol(tecla);
    }
    return TfrmAncestroProceso::eventFilter(objeto, evento);
}

// Exceptions stop here because they must not travel through Qt's event loop; a key already in use
// is shown to the user as a message. The key counts as handled even then.
bool TfrmConfigureKeys::TeclaDelArbol(QKeyEvent* evento)
{
    try {
        if (evento->key() == Qt::Key_Delete && (evento->modifiers() & ~Qt::KeypadModifier) == 0)
            BorrarTecla();
        else
            AsignarCombinacion(Combinacion(evento->key(), evento->modifiers()));
    } catch (const std::exception& error) {
        TAplicacion::MostrarExcepcion(error);
    }
    return true;
}

void TfrmConfigureKeys::Grabar()
{
    // Runs GrabarFilas through the registered routine. If it raises, the actions keep their
    // shortcuts and the rows their marks, so the save can be repeated.
    session::Sesion().ConfiguracionTeclas().DatosTeclas().GrabarCambios();
    // Only what the table now holds reaches the actions.
    QTreeWidget* arbol = ui_->lbxAcciones;
    for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = arbol->topLevelItem(i);
        // Every row's shortcut is set again, modified or not; an empty text removes it.
        if (QAction* accion = AccionDeFila(fila))
            accion->setShortcut(session::AtajoDeTexto(fila->text(dxColShortCut)));
        fila->setText(lbxColModificado, kSinCambios);
    }
}

// Leaves the marks alone, since the save can still fail after this point; Grabar clears them once
// it has succeeded. A cleared key is passed on as an empty text.
void TfrmConfigureKeys::GrabarFilas()
{
    session::TdmConfigureKeys& datos = session::Sesion().ConfiguracionTeclas().DatosTeclas();
    QTreeWidget* arbol = ui_->lbxAcciones;
    for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* fila = arbol->topLevelItem(i);
        if (fila->text(lbxColModificado) == kModificado)
            datos.GrabarTecla(fila->text(dxColAccion), claveLlamador_, fila->text(dxColShortCut));
    }
}

void TfrmConfigureKeys::CancelarEdicion()
{
    TfrmAncestroProceso::CancelarEdicion();
    // Rereading the keys is what discards the pending changes and their marks.
    CargarArbol();
}

void TfrmConfigureKeys::RestaurarVentana() { Restaurar(claveLlamador_); }

// An empty key stands for all windows.
void TfrmConfigureKeys::RestaurarSistema() { Restaurar(QString()); }

// The stored keys are restored first, then applied to the caller's actions, and the tree is
// reloaded last to show the result. Even a system-wide restore updates only the actions in listas_
// here.
void TfrmConfigureKeys::Restaurar(const QString& clave)
{
    IniciarEspera();
    try {
        session::TConfigureKeys& teclas = session::Sesion().ConfiguracionTeclas();
        teclas.RestaurarTeclas(clave);
        teclas.AplicarTeclas(Listas(listas_), claveLlamador_);
        CargarArbol();
    } catch (...) {
        TerminarEspera();
        throw;
    }
    TerminarEspera();
}

}  // namespace framework
