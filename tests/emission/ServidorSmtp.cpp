/*
 * Gives mail tests two network endpoints: an SMTP server run as a Python child process, and a
 * loopback port that refuses connections. The server reports its port as the first line of its
 * output and leaves each received message as a numbered JSON file in the given folder, which is
 * read back on request. Both objects hold their resource until destruction, and a port of 0 means
 * that the start failed.
 */
#include "ServidorSmtp.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emisiontest {

ServidorSmtp::ServidorSmtp(const QString& carpeta, const QString& usuario, const QString& clave, bool exigir)
    : carpeta_(carpeta)
{
    QDir().mkpath(carpeta_);
    QStringList argumentos{QStringLiteral(FEAR_SERVIDOR_SMTP), carpeta_, QStringLiteral("--limite"),
                           QStringLiteral("120")};
    // A password given without a user is ignored.
    if (!usuario.isEmpty())
        argumentos << QStringLiteral("--usuario") << usuario << QStringLiteral("--clave") << clave;
    if (exigir)
        argumentos << QStringLiteral("--exigir");
    proceso_.start(QStringLiteral(FEAR_PYTHON), argumentos);
    if (!proceso_.waitForStarted(10000) || !proceso_.waitForReadyRead(20000)) {
        error_ = proceso_.errorString() + QString::fromUtf8(proceso_.readAllStandardError());
        return;
    }
    // The first read may deliver part of the line, and parsing that would cut the port short, so
    // this waits for a newline or for 5 seconds without output.
    while (!proceso_.canReadLine() && proceso_.waitForReadyRead(5000)) {
    }
    // Text that is not a number gives 0, which iniciado() reports as a failed start.
    puerto_ = proceso_.readLine().trimmed().toInt();
    if (puerto_ <= 0)
        error_ = QString::fromUtf8(proceso_.readAllStandardError());
}

ServidorSmtp::~ServidorSmtp()
{
    proceso_.kill();
    proceso_.waitForFinished(5000);
}

QList<ServidorSmtp::Mensaje> ServidorSmtp::mensajes() const
{
    QList<Mensaje> r;
    // Numbering starts at 1; the first file that cannot be opened ends the list.
    for (int n = 1;; ++n) {
        QFile f(QDir(carpeta_).filePath(QString::number(n) + QStringLiteral(".json")));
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

PuertoCerrado::PuertoCerrado()
{
    // Bound but not listening: nobody else gets the port while the test runs.
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, so bind picks a free one and getsockname tells
    // which.
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&dir), &largo) == 0)
        puerto_ = ntohs(dir.sin_port);
}

PuertoCerrado::~PuertoCerrado()
{
    if (socket_ >= 0)
        ::close(socket_);
}

}  // namespace emisiontest
