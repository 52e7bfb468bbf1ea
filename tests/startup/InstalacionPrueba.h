#pragma once

#include "Contenido.h"
#include "Instalacion.h"
#include "support/SimuladorAfip.h"

#include "platform/SettingsStore.h"

#include <QProcessEnvironment>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace startuptest {

// A demo installation in a folder of its own: the demo company database (its data version
// set to pass the check), the local access server's file and the settings, for the current
// account on company "DEMO".
class InstalacionPrueba {
public:
    explicit InstalacionPrueba(instalacion::OpcionesDemo opciones = {});
    // Another station of the same company: an installation of its own on this one's database,
    // with the same services and certificate.
    std::unique_ptr<InstalacionPrueba> otraEstacion() const;

    const instalacion::Demo& demo() const { return demo_; }
    QString carpeta() const { return dir_.path(); }
    QString base() const { return base_; }
    // The command line of the suite's shell: two unread positions, user, company, process.
    QStringList argumentos(const QString& proceso = QStringLiteral("2949"), const QStringList& resto = {}) const;
    // Replaces a value of the access server's installation section.
    void cambiarInstalacion(const QString& nombre, const QString& valor);
    // Runs a statement on the company database.
    void ejecutar(const QString& sql);
    QString consultar(const QString& sql);
    void cargarFilas(const QList<demodb::Fila>& filas);

private:
    InstalacionPrueba(instalacion::OpcionesDemo opciones, const QString& baseCompartida);

    QTemporaryDir dir_;
    QString base_;
    instalacion::OpcionesDemo opciones_;
    instalacion::Demo demo_;
};

// The demo installation served by the local simulator, which trusts the installation's
// client certificate (it carries the demo company's CUIT) and starts from `estadoAfip`, its
// state file written in `carpeta`.
struct InstalacionConSimulador {
    QString estado;  // the simulator's state file
    std::unique_ptr<authtest::SimuladorAfip> sim;
    std::unique_ptr<InstalacionPrueba> inst;
};
InstalacionConSimulador InstalarConSimulador(const QString& carpeta, const QString& estadoAfip,
                                             const std::vector<std::string>& opcionesSimulador = {});

// The settings store of an installation, pointed at while the object lives, to write the
// installation's own settings.
class ParametrosInstalacion {
public:
    explicit ParametrosInstalacion(const instalacion::Demo& demo)
        : rama_(QStringLiteral("\\Software\\Norvel\\Brisa2000\\Llaves\\") + demo.clave)
    {
        platform::SettingsStore::setRoot(demo.settingsDir);
    }
    ~ParametrosInstalacion() { platform::SettingsStore::setRoot(QString()); }
    ParametrosInstalacion(const ParametrosInstalacion&) = delete;
    ParametrosInstalacion& operator=(const ParametrosInstalacion&) = delete;

    void escribir(const char* nombre, const QString& valor)
    {
        EXPECT_TRUE(platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina, rama_,
                                                                     QLatin1String(nombre), valor));
    }
    void borrar(const char* nombre)
    {
        platform::SettingsStore::Instancia().deleteValue(platform::Raiz::Maquina, rama_, QLatin1String(nombre));
    }

private:
    QString rama_;
};

// The environment the program runs with here: without windows, on the settings and common
// data folders given.
QProcessEnvironment EntornoSinVentanas(const QString& settingsDir, const QString& commonDataDir);

}  // namespace startuptest
