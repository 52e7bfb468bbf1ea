/*
 * Opens and closes the user's session on the access server and hands out the texts it provides.
 * Ingresar takes the logon arguments from the command line and calls LogOn, which reads the
 * installation identification, creates the server object, logs on and asks whether the process may
 * run. The text getters then query that object on demand and keep each non-empty answer in a
 * member. Salir logs off and frees the server object, but answers already kept remain available.
 */
#include "session/LogueoBr.h"

#include "platform/Ajustes.h"

#include "infra/Excepciones.h"
#include "infra/Trazas.h"
#include "platform/CifradoCadenas.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>

#include <cstdlib>
#include <optional>

namespace session {

namespace {

const QString kVersionControlador = QStringLiteral("7.22.0.31");
constexpr int kLargoIdentificacion = 71;

// A local static is built on first call, so setFabrica can be used at any moment of the start-up.
// While it is empty, LogOn falls back to platform::CrearLogOn.
TLogueoBr::Fabrica& fabrica()
{
    static TLogueoBr::Fabrica f;
    return f;
}

// Lets windows repaint around the blocking logon calls; without an application object there are no
// events to process.
void procesarMensajes()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace

TLogueoBr::TLogueoBr() = default;

TLogueoBr::~TLogueoBr() { Salir(); }

void TLogueoBr::setFabrica(Fabrica f) { fabrica() = std::move(f); }

// The directory does not influence the result. Text beyond the first 71 characters is cut, and a
// shorter one is returned whole.
QString TLogueoBr::LeerIdentificacion(const QString&)
{
    return platform::ajustes::Identificacion().left(kLargoIdentificacion);
}

bool TLogueoBr::Ingresar(int sistema, const QString& directorioPrograma, QString& mensaje)
{
    const LineaComandos& linea = LineaComandos::DelProceso();
    // A number given earlier through setProcesoNumero wins over the one on the command line.
    if (procesoNumero_.isEmpty())
        procesoNumero_ = linea.proceso;
    fallo_ = !LogOn(linea.logon1, linea.logon2, sistema, procesoNumero_, directorioPrograma, mensaje);
    return !fallo_;
}

// Returns true only when the logon succeeds with status 0 or 4 and CanRunProcess agrees. The steps
// go from local to remote, so a missing identification ends the attempt before a server object is
// created.
bool TLogueoBr::LogOn(const QString& arg1, const QString& arg2, int sistema, const QString& proceso,
                      const QString& directorioPrograma, QString& mensaje)
{
    mensaje.clear();
    procesarMensajes();
    try {
        identificacion_ = LeerIdentificacion(directorioPrograma);
        if (identificacion_.trimmed().isEmpty())
            mensaje = QStringLiteral("No fue posible inicializar la información del sistema");
    } catch (...) {
        identificacion_.clear();
        mensaje = QStringLiteral("Se detectó una falla al inicializar la información del sistema");
    }
    // Covers both cases above, a blank identification and a failed read; mensaje already says
    // which.
    if (identificacion_.trimmed().isEmpty())
        return false;

    servidor_.reset();
    try {
        servidor_ = fabrica() ? fabrica()() : platform::CrearLogOn();
    } catch (const std::exception& e) {
        servidor_.reset();
        mensaje = QStringLiteral("Se detectó una falla durante el acceso al sistema (%1)").arg(infra::MensajeDe(e));
        // The next message replaces this one; the trace keeps the reason.
        infra::EscribirLogDepuracion(QStringLiteral("TLogueoBr.Ingresar"), mensaje);
    }
    // Reached with null both when the creator threw and when it returned nothing.
    if (!servidor_) {
        // Without windows there is nothing to bring to the front: the caller shows the message.
        mensaje = QStringLiteral("No pudo obtenerse instancia del servidor");
        return false;
    }

    try {
        if (servidor_->LogOn(identificacion_, arg1, arg2, directorioPrograma, 0, 0)) {
            procesarMensajes();
            status_ = servidor_->Status();
            // Statuses 0 and 4 go on to the permission check.
            if (status_ != 0 && status_ != 4)
                return false;
            const bool permitido = servidor_->CanRunProcess(sistema, proceso);
            extra_ = servidor_->ExtraText();
            if (permitido)
                return true;
            // Asks the server for its status again, because the refusal came after status_ was
            // stored; a 0 here reads "No posee acceso al proceso." It must come before Salir,
            // which frees the server object.
            mensaje = MensajeStatus(servidor_->Status());
            Salir();
            return false;
        }
        // Kept in a member so that Status() and SinMensaje() still answer after Salir.
        status_ = servidor_->Status();
        mensaje = MensajeStatus(status_);
        Salir();
        return false;
    } catch (const std::exception& e) {
        // Frees the object without going through Salir, where a LogOff failing on the broken
        // connection would end the process.
        servidor_.reset();
        mensaje =
            QStringLiteral("Se detectó una anomalía en la conexión con el Servidor! (%1)").arg(infra::MensajeDe(e));
        return false;
    }
}

// Can be called repeatedly: once servidor_ is null there is no second LogOff. With
// mantenerAbierto_ set, the object is freed without logging off.
void TLogueoBr::Salir()
{
    if (servidor_ && !mantenerAbierto_) {
        try {
            servidor_->LogOff();
        } catch (...) {
            // A session the server cannot close must not be left half done.
            std::_Exit(1);
        }
    }
    servidor_.reset();
}

// Without a session this returns an empty text instead of raising, unlike NombreUsuario and the
// connection strings. An empty answer is not kept, so a call after the login asks the server.
QString TLogueoBr::ClaveInstalacion()
{
    if (claveInstalacion_.isEmpty() && servidor_)
        claveInstalacion_ = servidor_->InstallationKey();
    return claveInstalacion_;
}

QString TLogueoBr::DirectorioSistema()
{
    if (directorioSistema_.isEmpty() && servidor_)
        directorioSistema_ = servidor_->SystemDirectory();
    return directorioSistema_;
}

namespace {

// Turns a missing server object into an error with a readable message, so the getters below can
// dereference the result.
platform::ILogOn& exigir(platform::ILogOn* servidor)
{
    if (!servidor)
        throw infra::EQuil(QStringLiteral("No hay una sesión abierta en el servidor de accesos"));
    return *servidor;
}

// The access server's and the cipher's errors reach the user as the program's own.
template <class F>
QString pedir(F&& f)
{
    try {
        return f();
    } catch (const infra::Exception&) {
        throw;
    } catch (const std::exception& e) {
        throw infra::EQuil(infra::MensajeDe(e));
    }
}

}  // namespace

QString TLogueoBr::NombreUsuario()
{
    if (nombreUsuario_.isEmpty())
        nombreUsuario_ = pedir([this] { return exigir(servidor_.get()).CurrentUserName(); });
    return nombreUsuario_;
}

QString TLogueoBr::NombreEmpresa()
{
    if (nombreEmpresa_.isEmpty())
        nombreEmpresa_ = pedir([this] { return exigir(servidor_.get()).CurrentCompanyName(); });
    return nombreEmpresa_;
}

QString TLogueoBr::CadenaConexionEmpresa()
{
    // The stored text is the deciphered one. Reading and deciphering both happen inside pedir, so
    // a standard exception from either arrives as EQuil.
    if (cadenaEmpresa_.isEmpty())
        cadenaEmpresa_ =
            pedir([this] { return platform::DescifrarProtegido(exigir(servidor_.get()).CurrentCompanyConnection()); });
    return cadenaEmpresa_;
}

QString TLogueoBr::CadenaConexionSistema()
{
    if (cadenaSistema_.isEmpty())
        cadenaSistema_ = pedir([this] {
            // Two requests are needed: the installation key first, then the system connection that
            // belongs to it.
            platform::ILogOn& servidor = exigir(servidor_.get());
            return platform::DescifrarProtegido(servidor.SystemConnection(servidor.InstallationKey()));
        });
    return cadenaSistema_;
}

QString TLogueoBr::RecursoSplash()
{
    // The controller's resource is asked once, and only of a controller new enough to have it.
    if (!recursoPedido_ && servidor_ && servidor_->ControllerVersion() >= kVersionControlador) {
        controlador_ = servidor_->ControllerResource();
        // Set after the resource has arrived, so a call that throws is repeated next time. The
        // separate flag also keeps an empty resource from being requested again.
        recursoPedido_ = true;
    }
    return controlador_;
}

QString TLogueoBr::MensajeStatus(int status)
{
    switch (status) {
    // LogOn arrives here with 0 after a logon that worked but whose process was refused, which is
    // why the code has a refusal text.
    case 0:
        return QStringLiteral("No posee acceso al proceso.");
    case 1:
        return QStringLiteral("Servidor No Disponible.");
    case 2:
        return QStringLiteral("Servidor ocupado.");
    case 8:
        return QStringLiteral("La conexión con el servidor está interrumpida.");
    case 10:
        return QStringLiteral("Incompatibilidad de Versiones.");
    case 13:
        return QStringLiteral(
            "El acceso a la empresa está suspendido por el administrador.\rContactelo si desea más información");
    case 3:
    case 4:
    case 6:
    case 7:
    case 11:
    case 14:
        return QStringLiteral("No fue posible ingresar al sistema (código %1).").arg(status);
    // Code 12, the one SinMensaje tests, falls here and gives an empty text.
    default:
        return {};
    }
}

}  // namespace session
