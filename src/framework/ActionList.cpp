/*
 * Ties a window's QActions to the functions that run them and refresh them. The actions are
 * children of the list, and a hash holds the two functions of each. A trigger passes through
 * AlDispararse to Ejecutar, where OnExecute may stop it before the action's own function runs;
 * Actualizar gives OnUpdate the same first say. ReglasDe creates an action's entry and its
 * connections on first use.
 */
#include "framework/ActionList.h"

#include "framework/Aplicacion.h"

#include <QAction>
#include <QWidget>

namespace framework {

namespace {

// The key of an action in its tool tip, as menus show it beside the caption: kept current when
// the user reassigns it.
void MostrarAtajo(QAction* accion)
{
    const QString atajo = accion->shortcut().toString(QKeySequence::NativeText);
    const QVariant mostrado = accion->property("AtajoMostrado");
    // Setting the tool tip emits QAction::changed, which calls this again; the unchanged shortcut
    // ends that second call here. The property is still invalid on the first call, so an action
    // without a shortcut gets past this once.
    if (mostrado.isValid() && mostrado.toString() == atajo)
        return;
    QString ayuda = accion->toolTip();
    // With Ctrl+S replaced by F2, "Guardar (Ctrl+S)" first loses its old suffix and then becomes
    // "Guardar (F2)".
    const QString anterior = QStringLiteral(" (%1)").arg(mostrado.toString());
    if (!mostrado.toString().isEmpty() && ayuda.endsWith(anterior))
        ayuda.chop(anterior.size());
    // Stored before the tool tip changes, or the nested call would not see the new shortcut as
    // already shown.
    accion->setProperty("AtajoMostrado", atajo);
    accion->setToolTip(atajo.isEmpty() ? ayuda : QStringLiteral("%1 (%2)").arg(ayuda, atajo));
}

}  // namespace

TActionList::TActionList(QWidget* ventana, const QString& nombre) : QObject(ventana) { setObjectName(nombre); }

QAction* TActionList::Agregar(const QString& nombre, const QString& caption, const QString& hint,
                              const QKeySequence& atajo, int tag)
{
    auto* accion = new QAction(caption, this);
    accion->setObjectName(nombre);
    accion->setToolTip(hint.isEmpty() ? caption : hint);
    accion->setStatusTip(hint);
    accion->setShortcut(atajo);
    MostrarAtajo(accion);
    connect(accion, &QAction::changed, accion, [accion] { MostrarAtajo(accion); });
    accion->setProperty("Tag", tag);
    // Creates the entry and the triggered connection now, so that OnExecute also sees actions that
    // are never given a function.
    ReglasDe(accion);
    if (auto* ventana = qobject_cast<QWidget*>(parent()))
        ventana->addAction(accion);
    return accion;
}

TActionList::Reglas& TActionList::ReglasDe(QAction* accion)
{
    // An existing entry already has its connections; connecting again would run the action twice
    // for each trigger.
    auto it = reglas_.find(accion);
    if (it != reglas_.end())
        return *it;
    connect(accion, &QAction::triggered, this, [this, accion] { AlDispararse(accion); });
    // The key is a bare pointer: a later action at the same address must not inherit these
    // functions.
    connect(accion, &QObject::destroyed, this, [this, accion] { reglas_.remove(accion); });
    return *reglas_.insert(accion, Reglas{});
}

void TActionList::setEjecutar(QAction* accion, std::function<void()> ejecutar)
{
    if (accion)
        ReglasDe(accion).ejecutar = std::move(ejecutar);
}

void TActionList::setActualizar(QAction* accion, std::function<void()> actualizar)
{
    if (accion)
        ReglasDe(accion).actualizar = std::move(actualizar);
}

QAction* TActionList::Accion(const QString& nombre) const
{
    for (QAction* accion : Acciones())
        if (accion->objectName().compare(nombre, Qt::CaseInsensitive) == 0)
            return accion;
    return nullptr;
}

QList<QAction*> TActionList::Acciones() const { return findChildren<QAction*>(Qt::FindDirectChildrenOnly); }

bool TActionList::Ejecutar(QAction* accion)
{
    if (!accion)
        return false;
    if (OnExecute && OnExecute(accion))
        return false;
    auto it = reglas_.constFind(accion);
    if (it != reglas_.constEnd() && it->ejecutar) {
        // A copy: the rule may replace itself or free the action.
        const auto ejecutar = it->ejecutar;
        ejecutar();
    }
    // Also true for an action without a function of its own; only a null action or one that
    // OnExecute handled gives false.
    return true;
}

void TActionList::AlDispararse(QAction* accion)
{
    // Nothing may leave a slot: what the action raises is the application's to show, and
    // the window stays as it is.
    try {
        Ejecutar(accion);
    } catch (const std::exception& e) {
        TAplicacion::MostrarExcepcion(e);
    } catch (...) {
        TAplicacion::MostrarExcepcion(infra::Exception(QStringLiteral("Error desconocido.")));
    }
}

void TActionList::Actualizar()
{
    if (suspendida_)
        return;
    for (QAction* accion : Acciones()) {
        // Handled here means this action only: the pass goes on with the next one.
        if (OnUpdate && OnUpdate(accion))
            continue;
        auto it = reglas_.constFind(accion);
        if (it != reglas_.constEnd() && it->actualizar) {
            const auto actualizar = it->actualizar;
            actualizar();
        }
    }
}

}  // namespace framework
