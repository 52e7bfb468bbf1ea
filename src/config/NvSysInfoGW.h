#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace config {

// The client configuration of one installation: ordered name=value lines.
class TSysClient {
public:
    explicit TSysClient(const QString& texto);  // lines separated by CR LF or LF

    QString Valor(const QString& nombre) const;  // empty when absent
    bool Existe(const QString& nombre) const;
    const QStringList& Lineas() const { return lineas_; }
    QString SystemDir() const;   // "<S>" removed
    QString WorkingDir() const;  // "<S>" removed
    QString SysInfoException() const;

private:
    QStringList lineas_;
};

// Reads an installation's settings (settings store, "CurrentUser.Ini", "BRISA.INI").
class TNvSysInfo {
public:
    // The configuration as name=value lines joined with CR LF.
    static QString GetClient(const QString& clave, const QString& usuario, bool ubicacionServicios);
    static int ConnTimeOut();     // seconds, from "Services.Ini"
    static int CommandTimeOut();  // seconds, from "Services.Ini"
    // Reads both time-outs (a missing or -1 value becomes 30 and is written back); done by
    // the first caller that needs them, or by the program's start.
    static void LeerTiemposServicio();
    // "Services.Ini" in the common data directory; empty when the directory cannot be made.
    static QString ArchivoServicios();
    // `valor` without its type markers "<S>", "<B>" and "<N>".
    static QString QuitarMarcas(QString valor);
    // "Provider=SQLOLEDB.1;..." from the "DataBase" section of BRISA.INI in `directorioConfig`;
    // empty when it cannot be read.
    static QString CadenaDiccionario(const QString& directorioConfig);
    // The computer name, with "{session}" when not on the console.
    static QString IdentificadorTerminal();
    // A setting of the installation `clave` in its own branch of the settings store; empty when
    // it is not there.
    static QString ParametroInstalacion(const QString& clave, const QString& nombre);
    // The service locations (PTA06) read from the dictionary database.
    static QString SentenciaUbicacionesServicio();
};

// The program's own settings of installation `clave`, one accessor each; empty when not set.
struct ParametrosAfip {
    QString monedaExtranjera;     // "MonedaExtranjeraAfip"
    QString columnaCondicionIva;  // "ColumnaCondicionIva"
    QString condicionesIva;       // "CondicionesIvaAfip"
    QString alicuotasIva;         // "AlicuotasIvaAfip"
    QString ubicacionQr;          // "UbicacionQrAfip"
    static ParametrosAfip Leer(const QString& clave);
};

class TNvSysInfoGateWay {
public:
    // Raises infra::Exception with the text of SysInfoException when the lookup failed.
    static std::unique_ptr<TSysClient> ObtenerCliente(const QString& clave, bool ubicacionServicios = false);
};

}  // namespace config
