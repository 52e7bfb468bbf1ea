#pragma once

#include <QString>
#include <QStringList>

namespace emission {

// How the program talks to the company's SMTP server: installation settings, each read by
// asignar() under its name in kNombres.
struct OpcionesSmtp {
    static constexpr const char* kNombres[] = {"SmtpClaveSinCifrar", "SmtpArchivoCa", "SmtpEsperaConexion",
                                               "SmtpEsperaEnvio"};

    bool claveSinCifrar = false;  // the password may go over a connection without STARTTLS
    QString archivoCa;            // PEM file of CAs trusted besides the system's
    int esperaConexion = 30;      // seconds to connect and for each answer of the server
    int esperaEnvio = 120;        // seconds for the whole message

    // Takes the value of the setting `nombre`; raises infra::Exception when it is malformed.
    void asignar(const QString& nombre, const QString& valor);
};

// Sends one message with file attachments through an SMTP server (libcurl): port 25
// unless told otherwise, STARTTLS whenever the server offers it (with the server's
// certificate checked), LOGIN authentication only when a user is given and authentication
// is asked for, and then only over STARTTLS unless the options allow it in plain text.
class EnvioSmtp {
public:
    static constexpr int kPuertoPredeterminado = 25;

    // Takes the server and the credentials, then sends; raises infra::Exception with
    // UltimoError() when the message could not be sent.
    void EnviarMail(const QString& servidor, const QString& usuario, const QStringList& adjuntos, bool autentica,
                    const QString& para, const QString& cuerpo, const QString& asunto, const QString& de,
                    const QString& clave);
    // True when the server took the message; otherwise false and UltimoError() says why.
    bool EnviarMensaje(const QString& asunto, const QString& cuerpo, const QString& para, const QString& de,
                       const QStringList& adjuntos);
    const QString& UltimoError() const { return ultimoError_; }

    void setPuerto(int puerto) { puerto_ = puerto; }
    void setOpciones(const OpcionesSmtp& opciones) { opciones_ = opciones; }

private:
    void enviar(const QString& asunto, const QString& cuerpo, const QString& para, const QString& de,
                const QStringList& adjuntos);

    QString servidor_;
    QString usuario_;
    QString clave_;
    bool autentica_ = false;
    int puerto_ = kPuertoPredeterminado;
    OpcionesSmtp opciones_;
    QString ultimoError_;
};

}  // namespace emission
