#pragma once

#include <QString>

#include <thread>

namespace testsupport {

// A SQL Server stand-in on loopback that answers one TDS pre-login, reads the login
// record the client sends and hangs up: enough to see what a real ODBC driver made of
// a connection text. It accepts a single client and stops by itself after a few seconds.
class ServidorTdsFalso {
public:
    ServidorTdsFalso();
    ~ServidorTdsFalso();
    int puerto() const { return puerto_; }
    // Waits for the client to go; true when a login record arrived.
    bool esperarLogin();

    QString usuario, clave, baseDatos;

private:
    void atender();
    int socket_ = -1;
    int puerto_ = 0;
    bool login_ = false;
    std::thread hilo_;
};

}  // namespace testsupport
