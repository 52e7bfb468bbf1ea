#pragma once

#include <QtGlobal>

namespace testsupport {

// Whether the process runs; one that ended and waits to be collected ("Z") does not.
bool ProcesoVivo(qint64 pid);
// Waits for a process that was told to end; the bound only keeps a broken test from hanging.
bool ProcesoTermina(qint64 pid);

}  // namespace testsupport
