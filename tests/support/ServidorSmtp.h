#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace emisiontest {

// An SMTP server (aiosmtpd) of the test's own on 127.0.0.1 and a free port; it ends with
// this object, or by itself when the test program is gone.
class ServidorSmtp {
public:
    struct Adjunto {
        QString nombre;
        QString tipo;
        QByteArray datos;
    };
    struct Mensaje {
        QString de, usuario, encabezadoDe, encabezadoPara, asunto, tipo, cuerpoTipo, cuerpo;
        bool cifrado = false;
        bool implicito = false;  // encrypted from the first byte, not by STARTTLS
        QStringList para;
        QList<Adjunto> adjuntos;
        // "From" as Python's email package reads it.
        QString nombreDe, direccionDe;
        // "Message-ID" and "Date" as written; the date read as an instant, invalid when it
        // could not be read or has no zone.
        QString idMensaje, fecha;
        QDateTime fechaLeida;
        // What the email package found wrong in the headers or parts.
        QStringList defectos;
        // The top-level headers as sent: whether they are plain ASCII, and their lines.
        bool cabeceraAscii = false;
        QStringList lineasCabecera;
    };

    // How the server encrypts: not at all, by STARTTLS, or from the first byte (port 465's way).
    enum class Tls { Ninguno, Starttls, Implicito };
    // What the server does with a connection after a message: keeps it, closes it, or answers
    // the next message on it "421" and closes it.
    enum class Reuso { Admite, Corta, Rechaza };

    // With a user, AUTH LOGIN is offered (and required when `exigir`). With TLS, the certificate
    // is for 127.0.0.1 from a CA made for this server (archivoCa()). The server stops by itself
    // after `segundos`.
    ServidorSmtp(const QString& carpeta, const QString& usuario, const QString& clave, bool exigir, Tls tls,
                 int segundos = 120, Reuso reuso = Reuso::Admite);
    explicit ServidorSmtp(const QString& carpeta, const QString& usuario = {}, const QString& clave = {},
                          bool exigir = false, bool starttls = false)
        : ServidorSmtp(carpeta, usuario, clave, exigir, starttls ? Tls::Starttls : Tls::Ninguno)
    {}
    ~ServidorSmtp();

    bool iniciado() const { return puerto_ > 0; }
    int puerto() const { return puerto_; }
    QString error() const { return error_; }
    QString archivoCa() const;
    // The messages received so far, in order.
    QList<Mensaje> mensajes() const;
    // Every login attempt so far: "LOGIN user cifrado" or "LOGIN user plano".
    QStringList logins() const;

private:
    QString carpeta_;
    QProcess proceso_;
    int puerto_ = 0;
    QString error_;
};

// A loopback port where nothing listens: the connection is refused.
class PuertoCerrado {
public:
    PuertoCerrado() : PuertoCerrado(false) {}
    ~PuertoCerrado();
    int puerto() const { return puerto_; }

protected:
    explicit PuertoCerrado(bool escucha);

private:
    int socket_ = -1;
    int puerto_ = 0;
};

// A loopback port that takes connections and never says a word.
class PuertoMudo : public PuertoCerrado {
public:
    PuertoMudo() : PuertoCerrado(true) {}
};

}  // namespace emisiontest
