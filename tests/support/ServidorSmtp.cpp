/*
 * Runs a Python SMTP server as a child process for tests that send mail, and offers a port that
 * never answers. The constructor makes certificates when TLS is asked for, starts the server and
 * learns the port from its first output line; on failure it leaves the reason in error_. Received
 * messages come back through numbered files in the shared folder, not through the pipe.
 */
#include "support/ServidorSmtp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emisiontest {

namespace {

// Runs the openssl command in `carpeta`; the error text, empty when it worked.
QString openssl(const QString& carpeta, const QStringList& argumentos)
{
    QProcess p;
    // The steps name their files without a path, so they land in `carpeta`.
    p.setWorkingDirectory(carpeta);
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl ") + argumentos.join(u' ') + QStringLiteral(": ") + p.errorString() +
               QString::fromUtf8(p.readAllStandardError());
    return {};
}

// A CA (ca.pem) and a certificate it signed for 127.0.0.1 (servidor.pem, servidor.key).
QString crearCertificados(const QString& carpeta)
{
    // Shared by the CA and the server request. With -nodes the keys are stored unencrypted, so
    // openssl does not stop to ask for a passphrase.
    const QStringList claveNueva{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Clients that connect to an IP address look for it in the subject alternative name. The
    // extension is given when signing, because x509 -req does not by default copy extensions from
    // the request.
    QFile ext(QDir(carpeta).filePath(QStringLiteral("servidor.ext")));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return ext.errorString();
    // Closing flushes the text to disk before openssl, another process, reads it.
    ext.close();
    // The order matters: signing needs ca.pem and ca.key from the first step and servidor.csr from
    // the second.
    const QList<QStringList> pasos{
        QStringList{"req", "-x509"} + claveNueva +
            QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=CA de prueba"},
        QStringList{"req", "-new"} + claveNueva +
            QStringList{"-keyout", "servidor.key", "-out", "servidor.csr", "-subj", "/CN=127.0.0.1"},
        QStringList{"x509", "-req", "-in", "servidor.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-days", "2", "-out", "servidor.pem", "-extfile", "servidor.ext"},
    };
    for (const QStringList& paso : pasos)
        if (const QString error = openssl(carpeta, paso); !error.isEmpty())
            return error;
    return {};
}

}  // namespace

ServidorSmtp::ServidorSmtp(const QString& carpeta, const QString& usuario, const QString& clave, bool exigir, Tls tls,
                           int segundos, Reuso reuso)
    : carpeta_(carpeta)
{
    QDir().mkpath(carpeta_);
    QStringList argumentos{QStringLiteral(FEAR_SERVIDOR_SMTP), carpeta_, QStringLiteral("--limite"),
                           QString::number(segundos)};
    // Without a user the password is not passed on either.
    if (!usuario.isEmpty())
        argumentos << QStringLiteral("--usuario") << usuario << QStringLiteral("--clave") << clave;
    if (exigir)
        argumentos << QStringLiteral("--exigir");
    if (reuso == Reuso::Corta)
        argumentos << QStringLiteral("--cortar");
    else if (reuso == Reuso::Rechaza)
        argumentos << QStringLiteral("--rechazar-reuso");
    if (tls != Tls::Ninguno) {
        // The certificates must exist before the server starts, as their paths are among its
        // arguments. If they fail, no process is started.
        error_ = crearCertificados(carpeta_);
        if (!error_.isEmpty())
            return;
        const QDir dir(carpeta_);
        argumentos << QStringLiteral("--tlscert") << dir.filePath(QStringLiteral("servidor.pem"))
                   << QStringLiteral("--tlskey") << dir.filePath(QStringLiteral("servidor.key"));
        if (tls == Tls::Implicito)
            argumentos << QStringLiteral("--implicito");
    }
    proceso_.start(QStringLiteral(FEAR_PYTHON), argumentos);
    if (!proceso_.waitForStarted(10000) || !proceso_.waitForReadyRead(20000)) {
        error_ = proceso_.errorString() + QString::fromUtf8(proceso_.readAllStandardError());
        return;
    }
    // The first data may be just part of the line, so reading waits for the line break; five
    // seconds without more output end the wait.
    while (!proceso_.canReadLine() && proceso_.waitForReadyRead(5000)) {
    }
    // toInt gives 0 for an empty line or one that is not a number, so both count as a failed
    // start.
    puerto_ = proceso_.readLine().trimmed().toInt();
    if (puerto_ <= 0)
        error_ = QString::fromUtf8(proceso_.readAllStandardError());
}

ServidorSmtp::~ServidorSmtp()
{
    proceso_.kill();
    // Waits for the killed process to be collected, so it is normally gone before the object is.
    proceso_.waitForFinished(5000);
}

QList<ServidorSmtp::Mensaje> ServidorSmtp::mensajes() const
{
    QList<Mensaje> r;
    // Messages are numbered from 1 without gaps: with 1.eml and 2.eml present, the missing 3.eml
    // ends the list.
    for (int n = 1;; ++n) {
        const QDir dir(carpeta_);
        if (!QFile::exists(dir.filePath(QString::number(n) + QStringLiteral(".eml"))))
            return r;
        // The server answers a message before it writes its summary.
        QFile f(dir.filePath(QString::number(n) + QStringLiteral(".json")));
        // The .eml can be there before its .json, so up to 20 seconds are allowed for each
        // summary. If it still cannot be opened, the messages read so far are returned.
        QElapsedTimer espera;
        espera.start();
        while (!f.exists() && espera.elapsed() < 20000)
            QThread::msleep(5);
        if (!f.open(QIODevice::ReadOnly))
            return r;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        Mensaje m;
        m.de = o[u"de"].toString();
        m.usuario = o[u"usuario"].toString();
        m.encabezadoDe = o[u"encabezado_de"].toString();
        m.encabezadoPara = o[u"encabezado_para"].toString();
        m.asunto = o[u"asunto"].toString();
        m.tipo = o[u"tipo"].toString();
        m.cuerpoTipo = o[u"cuerpo_tipo"].toString();
        m.cuerpo = o[u"cuerpo"].toString();
        m.cifrado = o[u"cifrado"].toBool();
        m.implicito = o[u"implicito"].toBool();
        m.nombreDe = o[u"de_nombre"].toString();
        m.direccionDe = o[u"de_direccion"].toString();
        m.idMensaje = o[u"message_id"].toString();
        m.fecha = o[u"fecha"].toString();
        // The summary holds seconds, possibly with a fraction, and Qt takes milliseconds: 1.5
        // becomes 1500. Without a number the date is not set.
        if (o[u"fecha_utc"].isDouble())
            m.fechaLeida = QDateTime::fromMSecsSinceEpoch(qint64(o[u"fecha_utc"].toDouble() * 1000), Qt::UTC);
        for (const QJsonValue& v : o[u"defectos"].toArray())
            m.defectos << v.toString();
        // An unreadable message is listed as a defect, so a test that expects no defects fails on
        // it as well.
        if (o.contains(u"error"))
            m.defectos << QStringLiteral("no se pudo leer: ") + o[u"error"].toString();
        m.cabeceraAscii = o[u"cabecera_ascii"].toBool();
        for (const QJsonValue& v : o[u"lineas_cabecera"].toArray())
            m.lineasCabecera << v.toString();
        for (const QJsonValue& v : o[u"para"].toArray())
            m.para << v.toString();
        for (const QJsonValue& v : o[u"adjuntos"].toArray()) {
            const QJsonObject a = v.toObject();
            m.adjuntos.append({a[u"nombre"].toString(), a[u"tipo"].toString(),
                               QByteArray::fromBase64(a[u"datos"].toString().toLatin1())});
        }
        r.append(m);
    }
}

QString ServidorSmtp::archivoCa() const { return QDir(carpeta_).filePath(QStringLiteral("ca.pem")); }

QStringList ServidorSmtp::logins() const
{
    QFile f(QDir(carpeta_).filePath(QStringLiteral("logins")));
    // No file reads as no log-ins.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Bound but not listening, nobody else gets the port while the test runs; listening, the
// kernel completes the connections of the backlog and nobody ever accepts them.
PuertoCerrado::PuertoCerrado(bool escucha)
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the kernel picks a free one and getsockname tells which. If any
    // step of the chain fails, puerto_ is not assigned.
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0 &&
        (!escucha || ::listen(socket_, 8) == 0) &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&dir), &largo) == 0)
        puerto_ = ntohs(dir.sin_port);
}

PuertoCerrado::~PuertoCerrado()
{
    // Holding the socket until here is what keeps the port reserved.
    if (socket_ >= 0)
        ::close(socket_);
}

}  // namespace emisiontest
