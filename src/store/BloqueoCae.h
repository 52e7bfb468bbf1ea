#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace store {

// Only one CAE run, and one emission, at a time per installation: a lock file in the
// installation's working directory, held by the process that authorizes or emits. The
// operating system releases it when the holder dies, so a crashed run never blocks the next.
class BloqueoCae {
public:
    enum class Tipo { Cae, Emision };

    // In `directorioTrabajo`; the suite's common data folder when it is empty.
    explicit BloqueoCae(const QString& directorioTrabajo, Tipo tipo = Tipo::Cae);
    ~BloqueoCae();  // releases it
    BloqueoCae(const BloqueoCae&) = delete;
    BloqueoCae& operator=(const BloqueoCae&) = delete;

    // Takes it without waiting; false when another process holds it. Raises
    // infra::EFCreateError when the lock file cannot be made.
    bool Tomar();
    // Takes it or raises infra::EQuil with Mensaje().
    void Exigir();
    void Liberar();
    bool Tomado() const { return tomado_; }

    const QString& Archivo() const { return archivo_; }
    static QString Mensaje(Tipo tipo = Tipo::Cae);

private:
    Tipo tipo_;
    QString archivo_;
    std::unique_ptr<QLockFile> lock_;
    bool tomado_ = false;
};

}  // namespace store
