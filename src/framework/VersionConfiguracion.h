#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace framework {

// Window keys whose stored settings no longer fit a suite older than `umbral`.
struct ClavesPorVersion {
    int umbral = 0;
    QStringList claves;
};

// "a.b.c" as a × 100000 + b × 1000 + c; a missing part counts 0 and so does a non-numeric
// last part. Nothing when the first or second part is not a number.
std::optional<int> NumeroVersion(const QString& version);

// The thresholds 850000, 850102, 860000 and 870001 with their window keys (none of this
// process's windows).
const QList<ClavesPorVersion>& ClavesVersionSuite();

// The settings-version check under `clave` (current user): when the stored "Version"
// differs from `actual`, the keys of every threshold above the stored version are deleted
// and `actual` is written. Raises what the settings store or the conversion raise.
void ControlarVersion(const QString& clave, const QString& actual, const QList<ClavesPorVersion>& listas);

}  // namespace framework
