#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace authtest {

// Today plus some days, "yyyymmdd" in local time as the program writes voucher dates.
std::string hoy(int dias = 0);

// The simulator's program, as built next to the tests.
std::string simuladorPrograma();
// Runs "afip-sim pki DIR"; the client certificate expires in `diasCliente` days (negative:
// already expired).
void crearPki(const std::string& dir, long long cuit = 20111111112LL, long diasCliente = 3650);

// A child process whose standard output is read by the test.
struct Proceso {
    pid_t pid = -1;
    int salida = -1;
};
Proceso lanzar(const std::vector<std::string>& args);
// Waits for it and returns its exit status (-1 when it did not exit normally).
int esperar(Proceso& p, std::string* salida = nullptr);

// One simulator process on a free loopback port, stopped with the object (and by its
// own idle time-out should the test die).
class SimuladorAfip {
public:
    SimuladorAfip(const std::string& pkiDir, const std::string& stateFile, const std::vector<std::string>& extra = {});
    ~SimuladorAfip();
    SimuladorAfip(const SimuladorAfip&) = delete;
    SimuladorAfip& operator=(const SimuladorAfip&) = delete;

    int puerto() const { return puerto_; }
    std::string base() const;  // https://127.0.0.1:PORT
    std::string urlWsaa() const { return base() + "/ws/services/LoginCms"; }
    std::string urlWsfe() const { return base() + "/wsfev1/service.asmx"; }
    // POSTs a control request ("" only reads) and returns the simulator's counters.
    std::string control(const std::string& cuerpo = "") const;
    // One counter: tickets, authorized or requests.
    int contador(const std::string& nombre) const;
    void detener();
    pid_t pid() const { return pid_; }

private:
    std::string pkiDir_;
    pid_t pid_ = -1;
    int puerto_ = 0;
};

struct RespuestaHttp {
    long status = 0;
    std::string cuerpo;
    std::string error;  // transport error, empty when an answer came
};

// One HTTPS POST that trusts only the given CA file.
RespuestaHttp post(const std::string& url, const std::string& cuerpo, const std::string& caFile,
                   const std::vector<std::string>& cabeceras = {}, long segundos = 20);

// The base64 CMS SignedData of a text, signed with a certificate and key (PEM files).
std::string firmarCms(const std::string& contenido, const std::string& certFile, const std::string& keyFile);

}  // namespace authtest
