#pragma once

#include "emission/EnvioSmtp.h"

#include <QString>

namespace emission {

// The company's mail settings (sales parameters), the password already decoded.
// The password is kept in memory only and never written to the log.
struct ParametrosCorreo {
    QString servidor;                               // ServidorSmtp
    QString usuario;                                // UsuarioMail
    QString clave;                                  // ClaveMail
    QString origen;                                 // OrigenMail
    QString asunto;                                 // AsuntoMail
    QString cuerpo;                                 // CuerpoMail
    bool autentica = true;                          // AutenticaSmtp
    QString nombre;                                 // the company's name, shown as the sender's
    int puerto = EnvioSmtp::kPuertoPredeterminado;  // of a server named without one; not a company setting
    OpcionesSmtp opciones;                          // installation settings
};

// True exactly when both the server and the mail user are set.
bool CorreoConfigurado(const ParametrosCorreo& parametros);

// The sender's address: OrigenMail, or the mail user when there is none.
QString Remitente(const ParametrosCorreo& parametros);

// Mails the voucher with its attachments in this order: emitter header, PDF, detail,
// voucher header. True when the server took it; false after logging the failure, whose
// message goes to `error` when given. Never raises. Through `conexion` when given, the
// connection the vouchers before it used.
bool EnviarCorreo(const ParametrosCorreo& parametros, const QString& email, const QString& cabEmisor,
                  const QString& pdf, const QString& det, const QString& cabCbte, QString* error = nullptr,
                  ConexionSmtp* conexion = nullptr);

// Sends a message without attachments to the sender's own address (Remitente) through the same
// sender, logged as the data module's `operacion`. True when the server took it, with its
// answer in `respuesta` (empty when it gave none); false with the failure's message in
// `respuesta`. Never raises.
bool EnviarPrueba(const ParametrosCorreo& parametros, const QString& operacion, const QString& asunto,
                  const QString& cuerpo, QString& respuesta);

}  // namespace emission
