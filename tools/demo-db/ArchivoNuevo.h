#pragma once

#include <QString>

namespace demodb {

// A database file built under a temporary name beside its final place and moved
// there only when complete, so a failed build never destroys the file it replaces.
class ArchivoNuevo {
public:
    // Raises EArchivoExistente when `archivo` exists and `reemplazar` is false, and
    // EDemoDb when its folder does not exist.
    ArchivoNuevo(const QString& archivo, bool reemplazar);
    ~ArchivoNuevo();
    ArchivoNuevo(const ArchivoNuevo&) = delete;
    ArchivoNuevo& operator=(const ArchivoNuevo&) = delete;

    const QString& temporal() const { return temporal_; }
    // Puts the finished file in place of `archivo`; the file must be closed.
    void confirmar();

private:
    QString archivo_;
    QString temporal_;
    bool confirmado_ = false;
};

}  // namespace demodb
