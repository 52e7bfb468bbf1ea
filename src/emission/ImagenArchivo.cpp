#include "emission/ImagenArchivo.h"

#include "log/LogFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace emission {

namespace {

// The bytes of a regular file of at most `maximo` bytes; `motivo` says why not otherwise.
// Opened without blocking and checked on the open descriptor: a pipe put in place of the
// file between a check and an open would still never be read.
std::optional<QByteArray> leerArchivoRegular(const QString& archivo, qint64 maximo, QString& motivo)
{
    const int fd = ::open(QFile::encodeName(archivo).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        motivo = errno == ENOENT ? QStringLiteral("no existe") : QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<QByteArray> datos;
    if (::fstat(fd, &st) != 0) {
        motivo = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        motivo = S_ISDIR(st.st_mode) ? QStringLiteral("es una carpeta") : QStringLiteral("no es un archivo común");
    } else if (st.st_size > maximo) {
        motivo = QStringLiteral("mide %1 bytes y el máximo es %2").arg(st.st_size).arg(maximo);
    } else {
        QByteArray leidos(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype total = 0;
        while (total < leidos.size()) {
            const ssize_t n = ::read(fd, leidos.data() + total, size_t(leidos.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
        }
        if (total == leidos.size()) {
            datos = std::move(leidos);
        } else {
            motivo = QStringLiteral("no se pudo leer entero");
        }
    }
    ::close(fd);
    return datos;
}

}  // namespace

QImage LeerImagen(const QString& archivo)
{
    if (archivo.trimmed().isEmpty())
        return {};
    QString motivo;
    QImage imagen;
    if (std::optional<QByteArray> datos = leerArchivoRegular(archivo, kBytesMaximosImagen, motivo)) {
        QBuffer buffer(&*datos);
        QImageReader lector(&buffer);
        lector.setDecideFormatFromContent(true);
        imagen = lector.read();
        if (imagen.isNull())
            motivo = lector.errorString();
    }
    if (imagen.isNull())
        logfile::Escribir(logfile::ltError, QStringLiteral("No se dibuja la imagen %1: %2").arg(archivo, motivo));
    return imagen;
}

}  // namespace emission
