/*
 * Mails a voucher with its four attachments, or a test message to the sender itself, through
 * EnvioSmtp. Both public senders share one helper, which loads the settings into a new EnvioSmtp,
 * logs the start and end, and turns an exception into a false result plus its message.
 */
#include "emission/Correo.h"

#include "infra/Excepciones.h"
#include "log/Operacion.h"

namespace emission {

bool CorreoConfigurado(const ParametrosCorreo& parametros)
{
    return !parametros.servidor.isEmpty() && !parametros.usuario.isEmpty();
}

namespace {

bool enviar(const ParametrosCorreo& parametros, const QString& operacion, const QString& para, const QString& asunto,
            const QString& cuerpo, const QStringList& adjuntos, QString* respuesta, QString* error,
            ConexionSmtp* conexion = nullptr)
{
    const QString nombre = logfile::kModuloDatos + operacion;
    logfile::Escribir(logfile::ltStart, nombre);
    bool enviado = false;
    try {
        EnvioSmtp envio;
        envio.setPuerto(parametros.puerto);
        envio.setOpciones(parametros.opciones);
        envio.setNombreRemitente(parametros.nombre);
        // With null, EnvioSmtp opens a client for this message alone; otherwise it reuses the one
        // kept in the connection.
        envio.setConexion(conexion);
        envio.EnviarMail(parametros.servidor, parametros.usuario, adjuntos, parametros.autentica, para, cuerpo, asunto,
                         Remitente(parametros), parametros.clave);
        enviado = true;
        if (respuesta)
            *respuesta = envio.UltimaRespuesta();
    } catch (const std::exception& e) {
        logfile::Escribir(logfile::ltError, nombre + QStringLiteral(": ") + infra::MensajeDe(e));
        if (error)
            *error = infra::MensajeDe(e);
    }
    // Reached after success and failure alike, so each start entry gets its closing one.
    logfile::Escribir(logfile::ltDown, nombre);
    return enviado;
}

}  // namespace

QString Remitente(const ParametrosCorreo& parametros)
{
    // A blank-only origin such as "  " counts as missing; otherwise it is returned untrimmed.
    return parametros.origen.trimmed().isEmpty() ? parametros.usuario : parametros.origen;
}

bool EnviarCorreo(const ParametrosCorreo& parametros, const QString& email, const QString& cabEmisor,
                  const QString& pdf, const QString& det, const QString& cabCbte, QString* error,
                  ConexionSmtp* conexion)
{
    // An empty path or unreadable file among the four fails the whole message before anything is
    // sent.
    return enviar(parametros, QStringLiteral("EnviarCorreo"), email, parametros.asunto, parametros.cuerpo,
                  {cabEmisor, pdf, det, cabCbte}, nullptr, error, conexion);
}

bool EnviarPrueba(const ParametrosCorreo& parametros, const QString& operacion, const QString& asunto,
                  const QString& cuerpo, QString& respuesta)
{
    respuesta.clear();
    // One string can serve both outputs, since a send stores either the answer or the error.
    return enviar(parametros, operacion, Remitente(parametros), asunto, cuerpo, {}, &respuesta, &respuesta);
}

}  // namespace emission
