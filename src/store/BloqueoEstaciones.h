#pragma once

#include "infra/Excepciones.h"

#include <QString>

#include <functional>
#include <vector>

namespace infra {
class Conexion;
}

namespace store {

// Another station held a point of sale's CAE lock longer than this one waits.
class EEstacionOcupada : public infra::Exception {
public:
    // A command-line run's exit status for it: nothing was sent.
    static constexpr int kEstadoSalida = 3;
    using infra::Exception::Exception;
    QString className() const override { return QStringLiteral("EEstacionOcupada"); }
};

// One CAE run per point of sale across every station of the company, wherever it runs: on
// SQL Server an application lock owned by the connection's session, on SQLite an exclusive
// lock on a file beside the database. The server, or the system, releases it when its holder
// dies; nothing is written in the company database.
class BloqueoEstaciones {
public:
    explicit BloqueoEstaciones(infra::Conexion& conexion);
    ~BloqueoEstaciones();  // releases what it holds
    BloqueoEstaciones(const BloqueoEstaciones&) = delete;
    BloqueoEstaciones& operator=(const BloqueoEstaciones&) = delete;

    // Takes the lock of each point of sale, in order, waiting up to `segundos` in all and
    // telling `espera` what it waits for; raises EEstacionOcupada when one stays taken, and
    // then holds none.
    void Tomar(std::vector<int> puntosVenta, int segundos, const std::function<void(const QString&)>& espera);

    static QString Mensaje(int puntoVenta);

private:
    bool TomarUno(int puntoVenta);
    void Liberar();

    infra::Conexion& conexion_;
    struct Tomado {
        int puntoVenta;
        int descriptor;  // the lock file's, -1 on SQL Server
    };
    std::vector<Tomado> tomados_;
};

}  // namespace store
