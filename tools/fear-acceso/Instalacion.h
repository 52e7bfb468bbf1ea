#pragma once

// A complete local installation for the demo and the tests: settings, installation file,
// key file, protected connection strings, system and working directories.

#include <QString>

#include <stdexcept>

namespace instalacion {

class ErrorInstalacion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OpcionesDemo {
    QString carpeta;                           // everything goes below it
    QString baseSqlite;                        // the company database file (already created by the caller)
    QString directorioBiblioteca;              // folder holding libRaDavivaruriZaradOrEvezode.so
    QString usuario;                           // OS account allowed; empty: the current one
    QString empresa = QStringLiteral("DEMO");  // company name users give as logon argument 2
    QString clave = QStringLiteral("DEMO");    // installation key
    // Optional: the simulator and the certificate the library uses.
    QString urlWsaa, urlWsfe, autoridad, certificado, clavePrivada;
    // What the installation file reports.
    QString nombreEmpresa = QStringLiteral("Soluciones Técnicas del Litoral S.A.");
    QString pais = QStringLiteral("10");  // 10 to 19: Argentina
    QString version = QStringLiteral("8.80.101");
    QString procesos = QStringLiteral("2949,2950");
};

struct Demo {
    QString settingsDir, commonDataDir, directorioSistema, directorioTrabajo, archivoInstalacion, archivoClave, usuario,
        empresa;
    QString directorioConfiguracion, identificacion, clave;
};

// Writes everything below `opciones.carpeta` (an existing key file there is kept, so texts
// protected before stay readable). Throws ErrorInstalacion.
Demo PrepararDemo(const OpcionesDemo& opciones);

// Points this process at it: FEAR_SETTINGS_DIR, FEAR_COMMON_DATA_DIR and the settings root.
void AplicarEntorno(const Demo& demo);

// The library's configuration file for a service set (ambiente homologacion, origin empty).
QString ConfiguracionBiblioteca(const QString& urlWsaa, const QString& urlWsfe, const QString& autoridad,
                                const QString& certificado, const QString& clavePrivada);

}  // namespace instalacion
