#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

namespace platform {

// An access-server call that failed (the COM failure result of the original).
class ErrorServidorAccesos : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The suite's access server: who works on which company, and whether they may run a
// process. Every call may throw ErrorServidorAccesos.
class ILogOn {
public:
    virtual ~ILogOn() = default;

    virtual bool LogOn(const QString& instalacion, const QString& argumento1, const QString& argumento2,
                       const QString& directorioPrograma, quintptr ventana, int reservado) = 0;
    virtual QString InstallationKey() = 0;
    virtual QString SystemDirectory() = 0;
    virtual int Status() = 0;
    virtual QString CurrentUserName() = 0;
    virtual QString CurrentCompanyName() = 0;
    // The company database's connection string in protected form (hex text).
    virtual QString CurrentCompanyConnection() = 0;
    virtual void LogOff() = 0;
    virtual bool CanRunProcess(int sistema, const QString& proceso) = 0;
    virtual QString ExtraText() = 0;
    virtual QString ExecutablesVersion() = 0;
    virtual QString ControllerPath() = 0;
    virtual QString ControllerResource() = 0;
    virtual QString ControllerVersion() = 0;
    // The system database's connection string in protected form (hex text).
    virtual QString SystemConnection(const QString& claveInstalacion) = 0;
    virtual QString ServerVersion() = 0;
};

// CoLogOn: creates the access server of this machine (the local one reading the
// installation file). Throws ErrorServidorAccesos when it cannot be created.
std::unique_ptr<ILogOn> CrearLogOn();

}  // namespace platform
