#pragma once

#include "platform/SettingsStore.h"

#include <QString>

namespace infra {

// Registry key (machine hive) of the trace switches "QuilLogPath", "QuilFilterLog"
// and "QuilErrorPath".
inline const QString& kClaveTrazas = platform::kRamaLlaves;

// Reads the trace switches again. They are read once, on first use, and kept for the
// life of the process; the program calls this at start, tests after changing them.
void LeerConfiguracionTrazas();

// Debug trace: a line in "Log.log" of the "QuilErrorPath" folder, when it is set.
void EscribirLogDepuracion(const QString& titulo, const QString& texto);

// Filtered trace: a line in "Log.log" of the "QuilLogPath" folder, when it is set and
// "QuilFilterLog" is empty or occurs inside `categoria`.
void EscribirLogFiltrado(const QString& titulo, const QString& texto, const QString& categoria);

// Fills `nombre` with the computer name when it is empty.
void NombreEquipo(QString& nombre);

// Full path of the running program and its folder.
QString RutaEjecutable();
QString CarpetaEjecutable();

}  // namespace infra
