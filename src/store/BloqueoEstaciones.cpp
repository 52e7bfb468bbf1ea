/*
 * Keeps two stations from requesting CAE for the same point of sale at once. On SQL Server the
 * lock is taken by a statement on the connection; with other engines it is a locked file next to
 * the database. Tomar retries TomarUno for each point until a common time limit, and tomados_
 * lists what Liberar must give back.
 */
#include "store/BloqueoEstaciones.h"

#include "infra/CadenaConexion.h"
#include "infra/Conexion.h"
#include "log/LogFile.h"
#include "store/SentenciasComprobantes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

constexpr int kMsEntreIntentos = 250;

// Open-file-description locks: released when the file is closed or the process dies, and
// they exclude each other inside one process as well.
bool bloquearArchivo(int descriptor)
{
    struct flock f = {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: a held lock fails at once. The zeroed length covers the whole
    // file, and this kind of lock requires the zeroed l_pid.
    return fcntl(descriptor, F_OFD_SETLK, &f) == 0;
}

}  // namespace

BloqueoEstaciones::BloqueoEstaciones(infra::Conexion& conexion) : conexion_(conexion) {}

BloqueoEstaciones::~BloqueoEstaciones()
{
    try {
        Liberar();
    } catch (...) {
        // A lost connection took the server's locks with it.
    }
}

QString BloqueoEstaciones::Mensaje(int puntoVenta)
{
    return QStringLiteral("otra estación está pidiendo C.A.E. para el punto de venta %1").arg(puntoVenta);
}

bool BloqueoEstaciones::TomarUno(int puntoVenta)
{
    if (conexion_.motor() == infra::Motor::SqlServer) {
        const SentenciasComprobantes sql(conexion_.dialecto());
        QSqlQuery q = conexion_.consultar(sql.tomarBloqueoCae(puntoVenta));
        // No row or a negative result means that the lock was not granted.
        if (!q.next() || q.value(0).toInt() < 0)
            return false;
        // The descriptor -1 marks a server lock, which Liberar releases by statement instead of
        // closing a file.
        tomados_.push_back({puntoVenta, -1});
        return true;
    }
    // Point of sale 7 gives the database's file name followed by ".cae-pv0007.lock".
    const QString archivo = infra::CadenaConexion::analizar(conexion_.cadenaConexion()).archivo() +
                            QStringLiteral(".cae-pv%1.lock").arg(puntoVenta, 4, 10, QLatin1Char('0'));
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // after this process closes it.
    const int descriptor = ::open(QFile::encodeName(archivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        throw infra::EFCreateError(QStringLiteral("No se pudo crear el archivo de bloqueo %1 junto a la base de datos "
                                                  "de la empresa.")
                                       .arg(archivo));
    if (!bloquearArchivo(descriptor)) {
        ::close(descriptor);
        return false;
    }
    tomados_.push_back({puntoVenta, descriptor});
    return true;
}

void BloqueoEstaciones::Liberar()
{
    while (!tomados_.empty()) {
        const Tomado t = tomados_.back();
        // Removed from the list before the release, so an entry whose release raises is not tried
        // again.
        tomados_.pop_back();
        if (t.descriptor >= 0)
            ::close(t.descriptor);
        else
            conexion_.ejecutar(SentenciasComprobantes(conexion_.dialecto()).liberarBloqueoCae(t.puntoVenta));
    }
}

void BloqueoEstaciones::Tomar(std::vector<int> puntosVenta, int segundos,
                              const std::function<void(const QString&)>& espera)
{
    // Always in the same order, so that two stations never hold one each and wait forever.
    std::sort(puntosVenta.begin(), puntosVenta.end());
    // Needs the sorted order: 7, 3, 7 becomes 3, 7. A repeated point would wait for its own file
    // lock until the limit.
    puntosVenta.erase(std::unique(puntosVenta.begin(), puntosVenta.end()), puntosVenta.end());
    const QDeadlineTimer limite(qint64(segundos) * 1000);
    for (const int pv : puntosVenta) {
        bool avisado = false;
        while (!TomarUno(pv)) {
            // The limit is shared by the whole list and tested only after a failed attempt, so
            // zero seconds still allows one try. On expiry the points already held are released.
            if (limite.hasExpired()) {
                Liberar();
                throw EEstacionOcupada(
                    QStringLiteral("Hace más de %1 segundos que %2; este pedido no envió ningún comprobante. Vuelva a "
                                   "intentarlo cuando termine.")
                        .arg(segundos)
                        .arg(Mensaje(pv)));
            }
            // The log gets one line per point, while espera is called after each failed attempt.
            if (!avisado)
                logfile::Escribir(logfile::ltForced, QStringLiteral("ObtenerCAE : ") + Mensaje(pv));
            avisado = true;
            if (espera)
                espera(Mensaje(pv));
            QThread::msleep(kMsEntreIntentos);
        }
    }
}

}  // namespace store
