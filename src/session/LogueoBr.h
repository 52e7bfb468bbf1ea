#pragma once

#include "platform/ILogOn.h"
#include "session/LineaComandos.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace session {

// The user's session on the access server and the texts it hands over.
class TLogueoBr {
public:
    using Fabrica = std::function<std::unique_ptr<platform::ILogOn>()>;

    TLogueoBr();
    ~TLogueoBr();  // Salir, then frees the controller library

    // The access server's creator; platform::CrearLogOn unless a test sets another.
    static void setFabrica(Fabrica fabrica);
    // With the logon arguments and the process number of the process's command line.
    bool Ingresar(int sistema, const QString& directorioPrograma, QString& mensaje);
    bool SinMensaje() const { return status_ == 12; }
    bool Fallo() const { return fallo_; }
    int Status() const { return status_; }
    void Salir();

    QString ProcesoNumero() const { return procesoNumero_; }
    void setProcesoNumero(const QString& numero) { procesoNumero_ = numero; }

    // The installation identification as the suite installation keeps it (settings store,
    // machine key "\Software\Norvel\Brisa2000\Instalacion", value "Identificacion").
    static QString LeerIdentificacion(const QString& directorioPrograma);

    // Null before a successful login and after Salir.
    platform::ILogOn* Servidor() const { return servidor_.get(); }

    QString ClaveInstalacion();
    QString DirectorioSistema();
    QString NombreUsuario();
    QString NombreEmpresa();
    QString CadenaConexionEmpresa();  // deciphered
    QString CadenaConexionSistema();  // deciphered
    QString RecursoSplash();
    // The status code's login message; empty for codes without one.
    static QString MensajeStatus(int status);

private:
    bool LogOn(const QString& arg1, const QString& arg2, int sistema, const QString& proceso,
               const QString& directorioPrograma, QString& mensaje);

    QString identificacion_;
    std::unique_ptr<platform::ILogOn> servidor_;
    bool fallo_ = false;
    int status_ = 1;
    QString extra_;
    bool mantenerAbierto_ = false;
    QString claveInstalacion_, directorioSistema_, nombreUsuario_, nombreEmpresa_, controlador_, cadenaEmpresa_,
        cadenaSistema_;
    QString procesoNumero_;
    bool recursoPedido_ = false;
};

}  // namespace session
