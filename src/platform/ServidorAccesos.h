#pragma once

#include "platform/ILogOn.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {

// The machine's access server: reads the installation file named by the value
// "ArchivoInstalacion" of the machine key "\Software\Norvel\Brisa2000\Instalacion".
//
// The file is plain "[section]" / "name=value" text (lines starting with ";" or "#" are
// comments; names and section titles match without regard to case; values are taken as
// they stand, without quoting or escapes):
//
//   [Instalacion]   Identificacion, Clave, DirectorioSistema, Pais, VersionServidor,
//                   VersionEjecutables, VersionControlador, RecursoSplash, ArchivoClave,
//                   ConexionSistema (protected)
//   [Usuario NAME]  Nombre (display name), Cuentas (other system accounts that may log on as
//                   NAME, comma separated), Empresas (comma separated), Procesos (comma
//                   separated process numbers, each optionally "SYSTEM:NUMBER"; "*" for all)
//   [Empresa NAME]  Nombre (display name), Conexion (protected connection string)
//
// It must belong to the account running the process and be closed to group and others;
// otherwise LogOn sets status 1 and throws with the reason.
class TServidorAccesos : public ILogOn {
public:
    // Status codes this server reports.
    static constexpr int kAceptado = 0;      // logged on; also a refused user, company or process
    static constexpr int kNoDisponible = 1;  // the file cannot be used or is another installation's

    // The file is read and checked by every LogOn.
    explicit TServidorAccesos(const QString& archivoInstalacion) : archivo_(archivoInstalacion) {}

    // The file the machine's settings name; empty when none is set.
    static QString ArchivoConfigurado();
    // The system account running the process.
    static QString CuentaSistema();

    bool LogOn(const QString& instalacion, const QString& argumento1, const QString& argumento2,
               const QString& directorioPrograma, quintptr ventana, int reservado) override;
    QString InstallationKey() override;
    QString SystemDirectory() override;
    int Status() override { return status_; }
    QString CurrentUserName() override;
    QString CurrentCompanyName() override;
    QString CurrentCompanyConnection() override;
    void LogOff() override;
    bool CanRunProcess(int sistema, const QString& proceso) override;
    QString ExtraText() override { return {}; }
    QString ExecutablesVersion() override;
    QString ControllerPath() override { return {}; }
    QString ControllerResource() override;
    QString ControllerVersion() override;
    QString SystemConnection(const QString& claveInstalacion) override;
    QString ServerVersion() override;

private:
    using Seccion = QMap<QString, QString>;  // lower-case name -> value

    const Seccion* seccion(const QString& titulo) const;
    QString valor(const QString& titulo, const QString& nombre) const;
    void exigirSesion() const;
    // Reads and checks the file; throws ErrorServidorAccesos with the reason otherwise.
    void cargar();

    QString archivo_;
    QMap<QString, Seccion> secciones_;  // lower-case title -> values
    int status_ = kNoDisponible;
    bool abierta_ = false;
    QString usuario_;  // the file's user name of the open session
    QString empresa_;  // the file's company name of the open session
};

}  // namespace platform
