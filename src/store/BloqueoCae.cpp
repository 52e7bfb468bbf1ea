#include "store/BloqueoCae.h"

#include "infra/Excepciones.h"
#include "log/NvApplication.h"

#include <QDir>
#include <QLockFile>

namespace store {

BloqueoCae::BloqueoCae(const QString& directorioTrabajo)
{
    QString dir = directorioTrabajo.isEmpty() ? logfile::TNvApplication::DirectorioComun(QString()) : directorioTrabajo;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    archivo_ = QDir(dir).filePath(QStringLiteral("FacturaElectronicaAR.cae.lock"));
    lock_ = std::make_unique<QLockFile>(archivo_);
    // Never stale by age: a run may take long. A holder that died is still detected.
    lock_->setStaleLockTime(0);
}

BloqueoCae::~BloqueoCae() { Liberar(); }

bool BloqueoCae::Tomar()
{
    if (tomado_)
        return true;
    tomado_ = lock_->tryLock(0);
    if (!tomado_ && lock_->error() != QLockFile::LockFailedError)
        throw infra::EFCreateError(QStringLiteral("No se pudo crear el archivo de bloqueo ") + archivo_);
    return tomado_;
}

void BloqueoCae::Exigir()
{
    if (!Tomar())
        throw infra::EQuil(Mensaje());
}

void BloqueoCae::Liberar()
{
    if (tomado_)
        lock_->unlock();
    tomado_ = false;
}

QString BloqueoCae::Mensaje()
{
    return QStringLiteral("Hay un pedido de C.A.E. en curso; espere a que termine para volver a empezar.");
}

}  // namespace store
