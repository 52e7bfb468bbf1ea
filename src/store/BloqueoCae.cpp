/*
 * Guards CAE requests and emissions with one lock file for each kind, so the two kinds do not
 * block each other. tomado_ records whether this object holds its lock and makes Tomar and Liberar
 * harmless to repeat.
 */
#include "store/BloqueoCae.h"

#include "infra/Excepciones.h"
#include "log/NvApplication.h"

#include <QDir>
#include <QLockFile>

namespace store {

BloqueoCae::BloqueoCae(const QString& directorioTrabajo, Tipo tipo) : tipo_(tipo)
{
    QString dir = directorioTrabajo.isEmpty() ? logfile::TNvApplication::DirectorioComun(QString()) : directorioTrabajo;
    // Paths written the Windows way must work with QDir on other systems.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    archivo_ = QDir(dir).filePath(tipo == Tipo::Cae ? QStringLiteral("FacturaElectronicaAR.cae.lock")
                                                    : QStringLiteral("FacturaElectronicaAR.emision.lock"));
    lock_ = std::make_unique<QLockFile>(archivo_);
    // Never stale by age: a run may take long. A holder that died is still detected.
    lock_->setStaleLockTime(0);
}

BloqueoCae::~BloqueoCae() { Liberar(); }

bool BloqueoCae::Tomar()
{
    // Takes are not counted: one Liberar undoes any number of calls.
    if (tomado_)
        return true;
    tomado_ = lock_->tryLock(0);
    // LockFailedError means that someone else holds the lock and gives false; other errors, such
    // as a missing permission, raise.
    if (!tomado_ && lock_->error() != QLockFile::LockFailedError)
        throw infra::EFCreateError(QStringLiteral("No se pudo crear el archivo de bloqueo ") + archivo_);
    return tomado_;
}

void BloqueoCae::Exigir()
{
    if (!Tomar())
        throw infra::EQuil(Mensaje(tipo_));
}

void BloqueoCae::Liberar()
{
    if (tomado_)
        lock_->unlock();
    tomado_ = false;
}

QString BloqueoCae::Mensaje(Tipo tipo)
{
    if (tipo == Tipo::Emision)
        return QStringLiteral("Hay un envío de comprobantes en curso; espere a que termine para volver a empezar.");
    return QStringLiteral("Hay un pedido de C.A.E. en curso; espere a que termine para volver a empezar.");
}

}  // namespace store
