#pragma once

#include <QDate>
#include <QString>

namespace demodb {

// Vouchers left pending among `comprobantes` of a large database (a few hundred in a million).
int pendientesBaseGrande(int comprobantes);

// Creates a large SQLite database for benchmarks: the demo's reference rows and
// `comprobantes` vouchers spread over two years, numbered consecutively per book. The
// last pendientesBaseGrande() of them are pending (states empty, "P" and "R" in turn)
// and carry images and annexes; the others are authorized and carry neither.
void crearBaseGrande(const QString& archivo, int comprobantes, bool reemplazar,
                     const QDate& hoy = QDate::currentDate());
// The same with the last `pendientes` of them pending (0 to `comprobantes`).
void crearBaseGrande(const QString& archivo, int comprobantes, int pendientes, bool reemplazar,
                     const QDate& hoy = QDate::currentDate());

}  // namespace demodb
