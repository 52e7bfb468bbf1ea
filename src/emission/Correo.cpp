#include "emission/Correo.h"

#include "infra/Excepciones.h"
#include "log/Operacion.h"

namespace emission {

bool CorreoConfigurado(const ParametrosCorreo& parametros)
{
    return !parametros.servidor.isEmpty() && !parametros.usuario.isEmpty();
}

QString Remitente(const ParametrosCorreo& parametros)
{
    return parametros.origen.trimmed().isEmpty() ? parametros.usuario : parametros.origen;
}

bool EnviarCorreo(const ParametrosCorreo& parametros, const QString& email, const QString& cabEmisor,
                  const QString& pdf, const QString& det, const QString& cabCbte, QString* error)
{
    const QString nombre = logfile::kModuloDatos + QStringLiteral("EnviarCorreo");
    logfile::Escribir(logfile::ltStart, nombre);
    bool enviado = false;
    try {
        EnvioSmtp envio;
        envio.setPuerto(parametros.puerto);
        envio.setOpciones(parametros.opciones);
        envio.setNombreRemitente(parametros.nombre);
        envio.EnviarMail(parametros.servidor, parametros.usuario, {cabEmisor, pdf, det, cabCbte}, parametros.autentica,
                         email, parametros.cuerpo, parametros.asunto, Remitente(parametros), parametros.clave);
        enviado = true;
    } catch (const std::exception& e) {
        logfile::Escribir(logfile::ltError, nombre + QStringLiteral(": ") + infra::MensajeDe(e));
        if (error)
            *error = infra::MensajeDe(e);
    }
    logfile::Escribir(logfile::ltDown, nombre);
    return enviado;
}

}  // namespace emission
