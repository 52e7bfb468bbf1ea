/*
 * Tells whether a process is running, by signal 0 and /proc, and polls until it ends.
 */
#include "support/Procesos.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace testsupport {

bool ProcesoVivo(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    // A zombie still accepts signal 0, so its state decides; an unreadable stat counts as alive.
    return !estado.open(QIODevice::ReadOnly) || !estado.readAll().contains(") Z");
}

bool ProcesoTermina(qint64 pid)
{
    QDeadlineTimer limite(30000);
    while (ProcesoVivo(pid) && !limite.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return !ProcesoVivo(pid);
}

}  // namespace testsupport
