#include "framework/ActionList.h"

#include <QAction>
#include <QWidget>

namespace framework {

TActionList::TActionList(QWidget* ventana, const QString& nombre) : QObject(ventana) { setObjectName(nombre); }

QAction* TActionList::Agregar(const QString& nombre, const QString& caption, const QString& hint,
                              const QKeySequence& atajo, int tag)
{
    auto* accion = new QAction(caption, this);
    accion->setObjectName(nombre);
    accion->setToolTip(hint);
    accion->setShortcut(atajo);
    accion->setProperty("Tag", tag);
    return accion;
}
void TActionList::setEjecutar(QAction*, std::function<void()>) {}
void TActionList::setActualizar(QAction*, std::function<void()>) {}
QAction* TActionList::Accion(const QString&) const { return nullptr; }
QList<QAction*> TActionList::Acciones() const { return findChildren<QAction*>(Qt::FindDirectChildrenOnly); }
bool TActionList::Ejecutar(QAction*) { return false; }
void TActionList::Actualizar() {}

}  // namespace framework
