#pragma once

#include <QString>

class QWidget;

namespace framework {

// Keeps the size and position of `ventana` per user between runs, under `nombre` in the
// installation's window settings: restored when it is first shown, saved when it is hidden.
// Called again, the window is kept under the new name.
void RecordarGeometria(QWidget* ventana, const QString& nombre);

}  // namespace framework
