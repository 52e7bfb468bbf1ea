#pragma once

#include <QString>
#include <QStringList>

namespace emision {

// Sends one message with file attachments through an SMTP server (libcurl): port 25
// unless told otherwise, STARTTLS whenever the server offers it, LOGIN authentication
// only when a user is given and authentication is asked for.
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

private:
    void enviar(const QString& asunto, const QString& cuerpo, const QString& para, const QString& de,
                const QStringList& adjuntos);

    QString servidor_;
    QString usuario_;
    QString clave_;
    bool autentica_ = false;
    int puerto_ = kPuertoPredeterminado;
    QString ultimoError_;
};

}  // namespace emision
