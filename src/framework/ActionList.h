#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace framework {

// A window's action list: named QActions with their execute and update rules, and the list's
// own OnExecute/OnUpdate that run before any of them. The window runs Actualizar when the
// application is idle; triggering an action goes through Ejecutar. Exceptions of an execute
// reach TAplicacion::MostrarExcepcion.
class TActionList : public QObject {
    Q_OBJECT

public:
    TActionList(QWidget* ventana, const QString& nombre);

    // The action's object name is `nombre`; tag in its property "Tag". The action is also
    // added to the window, so its shortcut works wherever the focus is in the window.
    QAction* Agregar(const QString& nombre, const QString& caption, const QString& hint = {},
                     const QKeySequence& atajo = {}, int tag = 0);
    // Also takes an action of the list that was not made by Agregar.
    void setEjecutar(QAction* accion, std::function<void()> ejecutar);
    void setActualizar(QAction* accion, std::function<void()> actualizar);
    // Null when the list has no action of that name (compared without regard to case).
    QAction* Accion(const QString& nombre) const;
    QList<QAction*> Acciones() const;

    // True when the action ran (OnExecute did not mark it handled). Exceptions of the
    // action's rule pass on; a triggered action shows them through the application.
    bool Ejecutar(QAction* accion);
    // For each action: OnUpdate, then, unless it marked the event handled, the action's rule.
    // Does nothing while the list is suspended.
    void Actualizar();

    // The list's state: suspended while its window is not the active one.
    bool Suspendida() const { return suspendida_; }
    void setSuspendida(bool suspendida) { suspendida_ = suspendida; }

    // Return true to mark the event handled (the action's own rule then does not run).
    std::function<bool(QAction*)> OnExecute;
    std::function<bool(QAction*)> OnUpdate;

private:
    struct Reglas {
        std::function<void()> ejecutar;
        std::function<void()> actualizar;
    };
    Reglas& ReglasDe(QAction* accion);
    void AlDispararse(QAction* accion);

    QHash<QAction*, Reglas> reglas_;
    bool suspendida_ = false;
};

}  // namespace framework
