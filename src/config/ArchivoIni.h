#pragma once

#include <QString>
#include <QStringList>

namespace config {

// An INI file read and written as the Windows profile routines do: section and key names
// match without regard to case, a write replaces the key's value in place or appends it to
// its section (creating section and file when missing) and saves at once.
class TArchivoIni {
public:
    explicit TArchivoIni(QString ruta);

    const QString& Ruta() const { return ruta_; }
    bool ExisteArchivo() const;
    // The section's "key=value" lines in file order (comments and blank lines left out).
    QStringList LineasSeccion(const QString& seccion) const;
    bool ExisteClave(const QString& seccion, const QString& clave) const;
    // The value trimmed, or `defecto` when the key is missing.
    QString Leer(const QString& seccion, const QString& clave, const QString& defecto = {}) const;
    // An integer value other than 0 is true; a missing or non-numeric one gives `defecto`.
    bool LeerLogico(const QString& seccion, const QString& clave, bool defecto = false) const;
    // Throws infra::EWriteError when the file cannot be saved.
    void Escribir(const QString& seccion, const QString& clave, const QString& valor);

private:
    QStringList leerLineas() const;

    QString ruta_;
};

}  // namespace config
