#pragma once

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

    // The action's object name is `nombre`; tag in its property "Tag".
    QAction* Agregar(const QString& nombre, const QString& caption, const QString& hint = {},
                     const QKeySequence& atajo = {}, int tag = 0);
    void setEjecutar(QAction* accion, std::function<void()> ejecutar);
    void setActualizar(QAction* accion, std::function<void()> actualizar);
    // Null when the list has no action of that name (compared without regard to case).
    QAction* Accion(const QString& nombre) const;
    QList<QAction*> Acciones() const;

    // True when the action ran (OnExecute did not mark it handled).
    bool Ejecutar(QAction* accion);
    void Actualizar();

    // Return true to mark the event handled (the action's own rule then does not run).
    std::function<bool(QAction*)> OnExecute;
    std::function<bool(QAction*)> OnUpdate;
};

}  // namespace framework
