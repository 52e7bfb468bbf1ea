#pragma once

#include <QByteArray>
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
        QStringList para;
        QList<Adjunto> adjuntos;
    };

    // With a user, AUTH LOGIN is offered (and required when `exigir`).
    explicit ServidorSmtp(const QString& carpeta, const QString& usuario = {}, const QString& clave = {},
                          bool exigir = false);
    ~ServidorSmtp();

    bool iniciado() const { return puerto_ > 0; }
    int puerto() const { return puerto_; }
    QString error() const { return error_; }
    // The messages received so far, in order.
    QList<Mensaje> mensajes() const;

private:
    QString carpeta_;
    QProcess proceso_;
    int puerto_ = 0;
    QString error_;
};

// A loopback port where nothing listens: the connection is refused.
class PuertoCerrado {
public:
    PuertoCerrado();
    ~PuertoCerrado();
    int puerto() const { return puerto_; }

private:
    int socket_ = -1;
    int puerto_ = 0;
};

}  // namespace emisiontest
