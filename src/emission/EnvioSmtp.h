#pragma once

#include <QString>
#include <QStringList>

#include <memory>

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

// The bare address of "Name <address>" or of "address".
QString DireccionCorreo(const QString& texto);

// Where the company's SMTP server listens and how the connection is encrypted, read from the
// server setting (gva16.serv_smtp):
//   "host"                 the installation's port (25 unless set otherwise)
//   "host:port"            that port: it wins over the installation's
//   "[v6]" or "[v6]:port"  an IPv6 address
//   "smtp://..."           STARTTLS, whatever the port
//   "smtps://..."          TLS from the first byte (port 465 unless given), whatever the port
// Without a scheme, port 465 means TLS from the first byte and any other port STARTTLS,
// which submission servers (587) offer.
struct DireccionSmtp {
    static constexpr int kPuertoTls = 465;

    QString host;  // an IPv6 address in brackets, as a URL takes it
    int puerto = 25;
    bool tlsImplicito = false;

    // Raises infra::Exception when the text is not one of the forms above.
    static DireccionSmtp Leer(const QString& servidor, int puertoInstalacion);
    // "host:port" and how it is encrypted, for the user.
    QString Texto() const;
    bool operator==(const DireccionSmtp&) const = default;
};

// A connection to the SMTP server kept from one message to the next, so that a run of many
// vouchers greets the server, encrypts and logs on once instead of once per voucher. The
// messages sent through it go one at a time, whatever thread sends them. Closed (QUIT) when it
// goes; a server that dropped it meanwhile gets a new one.
class ConexionSmtp {
public:
    ConexionSmtp();
    ~ConexionSmtp();
    ConexionSmtp(const ConexionSmtp&) = delete;
    ConexionSmtp& operator=(const ConexionSmtp&) = delete;

private:
    friend class EnvioSmtp;
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

// Sends one message with file attachments through an SMTP server (libcurl) at the address
// the server setting gives (DireccionSmtp): STARTTLS whenever the server offers it, or TLS
// from the start, always with the server's certificate checked; LOGIN authentication only
// when a user is given and authentication is asked for, and then only over an encrypted
// connection unless the options allow it in plain text.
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
    // The server's last answer to a message it took ("250 ..."); empty when it said nothing.
    const QString& UltimaRespuesta() const { return ultimaRespuesta_; }

    // The port of a server setting that names none.
    void setPuerto(int puerto) { puerto_ = puerto; }
    void setOpciones(const OpcionesSmtp& opciones) { opciones_ = opciones; }
    // The sender's name shown in "From" when the sender's text has none of its own.
    void setNombreRemitente(const QString& nombre) { nombreRemitente_ = nombre; }
    // Sends through `conexion` (not owned; none: a connection of each message's own).
    void setConexion(ConexionSmtp* conexion) { conexion_ = conexion; }

private:
    void enviar(const QString& asunto, const QString& cuerpo, const QString& para, const QString& de,
                const QStringList& adjuntos);

    QString servidor_;
    QString usuario_;
    QString clave_;
    bool autentica_ = false;
    int puerto_ = kPuertoPredeterminado;
    OpcionesSmtp opciones_;
    QString nombreRemitente_;
    QString ultimoError_;
    QString ultimaRespuesta_;
    ConexionSmtp* conexion_ = nullptr;
};

}  // namespace emission
