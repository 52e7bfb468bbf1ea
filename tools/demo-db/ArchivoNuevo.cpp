/*
 * Reserves a temporary name for a new file and either renames it over the final one or deletes it.
 * The constructor checks the destination, the caller fills the temporary file, and confirmar()
 * decides what the destructor does.
 */
#include "ArchivoNuevo.h"

#include "Errores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace demodb {

namespace {

void borrar(const QString& ruta)
{
    QFile::remove(ruta);
    QFile::remove(ruta + QStringLiteral("-journal"));
}

}  // namespace

ArchivoNuevo::ArchivoNuevo(const QString& archivo, bool reemplazar)
    : archivo_(QFileInfo(archivo).absoluteFilePath()), temporal_(archivo_ + QStringLiteral(".nuevo"))
{
    if (!QFileInfo(archivo_).absoluteDir().exists())
        throw EDemoDb(QStringLiteral("No existe la carpeta de %1.").arg(archivo_));
    if (QFileInfo::exists(archivo_) && !reemplazar)
        throw EArchivoExistente(QStringLiteral("El archivo %1 ya existe; no se reemplaza.").arg(archivo_));
    // A run that was cut short may have left its file or journal, which would otherwise mix with
    // the new content.
    borrar(temporal_);
}

ArchivoNuevo::~ArchivoNuevo()
{
    // Also runs when an exception leaves the caller's scope.
    if (!confirmado_)
        borrar(temporal_);
}

void ArchivoNuevo::confirmar()
{
    // One rename replaces the old file, so there is no moment without either.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporal_).toStdString(), QFile::encodeName(archivo_).toStdString(),
                            error);
    if (error)
        throw EDemoDb(QStringLiteral("No se pudo crear el archivo %1: %2")
                          .arg(archivo_, QString::fromLocal8Bit(error.message())));
    confirmado_ = true;
}

}  // namespace demodb
