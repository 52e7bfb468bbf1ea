#include "emission/EnvioSmtp.h"

#include "infra/Excepciones.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QUuid>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

namespace emission {

namespace {

const QString kErrorConexion = QStringLiteral(
    "Se ha producido un error al conectarse al servidor SMTP. Verifique que se encuentre funcionando correctamente ");

struct LiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
template <class T>
using Curl = std::unique_ptr<T, LiberarCurl>;

void agregar(Curl<curl_slist>& lista, const QString& linea)
{
    curl_slist* nueva = curl_slist_append(lista.get(), linea.toUtf8().constData());
    if (!nueva)
        throw infra::Exception(QStringLiteral("Memoria insuficiente"));
    (void)lista.release();
    lista.reset(nueva);
}

// Header values and addresses come from the database: a line break in them would
// start new headers or SMTP commands.
bool tieneControl(const QString& texto)
{
    for (QChar c : texto)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

void comprobarEncabezado(const QString& valor, const char* nombre)
{
    if (tieneControl(valor))
        throw infra::Exception(
            QStringLiteral("El campo %1 del correo contiene caracteres no permitidos").arg(QLatin1String(nombre)));
}

// The name of "Name <address>", without its quotes; empty for a bare address.
QString nombreDe(const QString& texto)
{
    const QString t = texto.trimmed();
    const qsizetype abre = t.lastIndexOf(u'<');
    if (abre <= 0 || !t.endsWith(u'>'))
        return {};
    QString nombre = t.left(abre).trimmed();
    if (nombre.size() >= 2 && nombre.startsWith(u'"') && nombre.endsWith(u'"')) {
        nombre = nombre.mid(1, nombre.size() - 2);
        static const QRegularExpression escapado(QStringLiteral("\\\\(.)"));
        nombre.replace(escapado, QStringLiteral("\\1"));
    }
    return nombre;
}

// DireccionCorreo, refused when it holds what an address cannot.
QString direccion(const QString& texto)
{
    const QString d = DireccionCorreo(texto);
    static const QRegularExpression valida(QStringLiteral("^[^\\s<>\\x00-\\x1f\\x7f]*$"));
    if (!valida.match(d).hasMatch())
        throw infra::Exception(QStringLiteral("La dirección de correo \"%1\" no es válida").arg(texto.trimmed()));
    return d;
}

// The recipients of a text that may list several addresses.
QStringList destinatarios(const QString& para)
{
    static const QRegularExpression separador(QStringLiteral("[,;]"));
    QStringList r;
    for (const QString& parte : para.split(separador, Qt::SkipEmptyParts))
        if (!parte.trimmed().isEmpty())
            r << direccion(parte);
    if (r.isEmpty())
        throw infra::Exception(QStringLiteral("El correo no tiene destinatario"));
    return r;
}

bool esAscii(const QString& texto)
{
    for (QChar c : texto)
        if (c.unicode() > 0x7E)
            return false;
    return true;
}

// The characters of `texto` as UTF-8, whole: a pair of surrogates stays together.
QList<QByteArray> caracteresUtf8(const QString& texto)
{
    QList<QByteArray> r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const qsizetype largo = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        r << texto.mid(i, largo).toUtf8();
        i += largo - 1;
    }
    return r;
}

// `texto` as RFC 2047 encoded words of whole characters, each short enough to stand on a folded
// line of 76 characters after a field's name.
QStringList palabrasCodificadas(const QString& texto)
{
    constexpr qsizetype kBytesPorPalabra = 39;  // 52 characters of base64, 64 with its frame
    QStringList palabras;
    QByteArray trozo;
    const auto cerrar = [&] {
        palabras << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(trozo.toBase64()) + QStringLiteral("?=");
        trozo.clear();
    };
    for (const QByteArray& c : caracteresUtf8(texto)) {
        if (trozo.size() + c.size() > kBytesPorPalabra)
            cerrar();
        trozo += c;
    }
    if (!trozo.isEmpty())
        cerrar();
    return palabras;
}

// An unstructured header text (the subject): as it is when plain ASCII, otherwise encoded
// words, one per folded line.
QString encabezadoCodificado(const QString& texto)
{
    return esAscii(texto) ? texto : palabrasCodificadas(texto).join(QStringLiteral("\r\n "));
}

// The value of "From" with the sender's name. A name of plain words goes as it is, one with
// specials ("S.A.", a comma) quoted; in a name that is not ASCII only the words that need it
// are encoded, a run of them together, since some readers put a blank between two encoded
// words. Folded so that no line passes 76 characters.
QString encabezadoDe(const QString& nombre, const QString& direccion)
{
    static const QRegularExpression atomo(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+$"));
    const QStringList palabras = nombre.split(u' ', Qt::SkipEmptyParts);
    const bool plano =
        std::all_of(palabras.begin(), palabras.end(), [](const QString& p) { return atomo.match(p).hasMatch(); });
    QStringList piezas;
    if (plano) {
        piezas = palabras;
    } else if (esAscii(nombre)) {
        QString r = nombre;
        r.replace(u'\\', QStringLiteral("\\\\"));
        r.replace(u'"', QStringLiteral("\\\""));
        piezas << u'"' + r + u'"';
    } else {
        QStringList codificar;
        const auto cerrar = [&] {
            if (!codificar.isEmpty())
                piezas << palabrasCodificadas(codificar.join(u' '));
            codificar.clear();
        };
        for (const QString& p : palabras) {
            if (atomo.match(p).hasMatch()) {
                cerrar();
                piezas << p;
            } else {
                codificar << p;
            }
        }
        cerrar();
    }
    piezas << u'<' + direccion + u'>';
    QString r;
    qsizetype largo = qsizetype(sizeof "From: ") - 1;
    for (qsizetype i = 0; i < piezas.size(); ++i) {
        if (i > 0) {
            const bool doblar = largo + 1 + piezas[i].size() > 76;
            r += doblar ? QStringLiteral("\r\n ") : QStringLiteral(" ");
            largo = doblar ? 1 : largo + 1;
        }
        r += piezas[i];
        largo += piezas[i].size();
    }
    return r;
}

// "Content-Disposition" of an attachment whose name is not plain ASCII: the name in UTF-8 as
// RFC 2231 writes it, in pieces of a line each when it is long.
QString disposicionAdjunto(const QString& nombre)
{
    constexpr qsizetype kPorLinea = 60;
    static const QByteArray libres("!#$&+-.^_`{|}~");
    QStringList trozos{QString()};
    for (const QByteArray& c : caracteresUtf8(nombre)) {
        QString codificado;
        for (const char b : c) {
            const auto u = static_cast<unsigned char>(b);
            if (u < 0x80 && (std::isalnum(u) || libres.contains(b)))
                codificado += QLatin1Char(b);
            else
                codificado += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        }
        if (trozos.last().size() + codificado.size() > kPorLinea)
            trozos << QString();
        trozos.last() += codificado;
    }
    const QString prefijo = QStringLiteral("UTF-8''");
    if (trozos.size() == 1)
        return QStringLiteral("Content-Disposition: attachment; filename*=") + prefijo + trozos[0];
    QString r = QStringLiteral("Content-Disposition: attachment");
    for (qsizetype i = 0; i < trozos.size(); ++i)
        r += QStringLiteral(";\r\n filename*%1*=%2%3").arg(i).arg(i == 0 ? prefijo : QString(), trozos[i]);
    return r;
}

// A Message-ID unique to this message, on the sender's domain (or the machine's name when the
// sender has none).
QString idMensaje(const QString& remitente)
{
    static const QRegularExpression dominio(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    QString lado = remitente.section(u'@', -1);
    if (!remitente.contains(u'@') || !dominio.match(lado).hasMatch())
        lado = QSysInfo::machineHostName();
    if (!dominio.match(lado).hasMatch())
        lado = QStringLiteral("localhost");
    return u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + lado + u'>';
}

// "Tue, 05 Mar 2024 14:30:00 -0300", whatever the machine's language.
QString fechaCorreo(const QDateTime& momento)
{
    const int segundos = momento.offsetFromUtc();
    const int minutos = qAbs(segundos) / 60;
    return QLocale::c().toString(momento, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + (segundos < 0 ? u'-' : u'+') +
           QStringLiteral("%1%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString tipoAdjunto(const QString& ruta)
{
    const QString ext = QFileInfo(ruta).suffix().toLower();
    if (ext == u"pdf")
        return QStringLiteral("application/pdf");
    if (ext == u"txt")
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

void comprobar(CURLcode codigo)
{
    if (codigo != CURLE_OK)
        throw infra::Exception(QString::fromUtf8(curl_easy_strerror(codigo)));
}

void comprobar(CURLUcode codigo, const QString& servidor)
{
    if (codigo != CURLUE_OK)
        throw infra::Exception(QStringLiteral("El servidor SMTP \"%1\" no es válido").arg(servidor));
}

// Adds the installation's CAs to those libcurl already trusts (the system's).
CURLcode agregarCa(CURL*, void* ssl, void* archivo)
{
    X509_STORE* almacen = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl));
    return X509_STORE_load_file(almacen, static_cast<const char*>(archivo)) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Keeps the server's last answer line: the one to the message when the transfer ends.
size_t guardarRespuesta(char* datos, size_t tamano, size_t cantidad, void* destino)
{
    const QString linea = QString::fromUtf8(datos, qsizetype(tamano * cantidad)).trimmed();
    if (!linea.isEmpty())
        *static_cast<QString*>(destino) = linea;
    return tamano * cantidad;
}

void iniciarCurl()
{
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct ConexionSmtp::Estado {
    std::mutex enUso;
    Curl<CURL> curl;
};

ConexionSmtp::ConexionSmtp() : estado_(std::make_unique<Estado>()) {}

ConexionSmtp::~ConexionSmtp()
{
    // A server that stopped answering must not hold the run's end for long.
    if (estado_->curl) {
        curl_easy_setopt(estado_->curl.get(), CURLOPT_SERVER_RESPONSE_TIMEOUT, 5L);
        curl_easy_setopt(estado_->curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
    }
}

QString DireccionCorreo(const QString& texto)
{
    const QString d = texto.trimmed();
    const qsizetype abre = d.lastIndexOf(u'<');
    return abre >= 0 && d.endsWith(u'>') ? d.mid(abre + 1, d.size() - abre - 2).trimmed() : d;
}

DireccionSmtp DireccionSmtp::Leer(const QString& servidor, int puertoInstalacion)
{
    const QString texto = servidor.trimmed();
    const auto invalido = [&] {
        return infra::Exception(QStringLiteral("El servidor SMTP \"%1\" no es válido: escriba el nombre o la "
                                               "dirección del servidor, y su puerto tras \":\" si no es el 25 "
                                               "(por ejemplo smtp.empresa.com.ar:587)")
                                    .arg(texto));
    };
    QString resto = texto;
    std::optional<bool> implicito;
    static const QRegularExpression esquema(QStringLiteral("^(smtps?)://"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = esquema.match(resto); m.hasMatch()) {
        implicito = m.captured(1).compare(u"smtps", Qt::CaseInsensitive) == 0;
        resto = resto.mid(m.capturedLength());
    }
    // A host name or an IP address, and a port: nothing else may reshape the URL.
    static const QRegularExpression forma(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(?::([0-9]{1,5}))?$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f.]*:[0-9A-Fa-f.]*:[0-9A-Fa-f:.]*$"));
    DireccionSmtp d;
    QString puerto;
    if (const QRegularExpressionMatch m = forma.match(resto); m.hasMatch()) {
        d.host = m.captured(1);
        puerto = m.captured(2);
    } else if (ipv6.match(resto).hasMatch()) {
        // Without brackets every colon belongs to the address.
        d.host = u'[' + resto + u']';
    } else {
        throw invalido();
    }
    if (!puerto.isEmpty()) {
        d.puerto = puerto.toInt();
        if (d.puerto < 1 || d.puerto > 65535)
            throw invalido();
    } else {
        d.puerto = implicito.value_or(false) ? kPuertoTls : puertoInstalacion;
    }
    d.tlsImplicito = implicito.value_or(d.puerto == kPuertoTls);
    return d;
}

QString DireccionSmtp::Texto() const
{
    return host + u':' + QString::number(puerto) +
           (tlsImplicito ? QStringLiteral(", cifrado desde el inicio (TLS)") : QStringLiteral(", con STARTTLS"));
}

void OpcionesSmtp::asignar(const QString& nombre, const QString& valor)
{
    const auto segundos = [&] {
        bool ok = false;
        const int n = valor.toInt(&ok);
        if (!ok || n < 1 || n > 3600)
            throw infra::Exception(
                QStringLiteral("El parámetro %1 debe ser una cantidad de segundos de 1 a 3600, no \"%2\"")
                    .arg(nombre, valor));
        return n;
    };
    if (nombre == u"SmtpClaveSinCifrar") {
        if (valor != u"0" && valor != u"1")
            throw infra::Exception(QStringLiteral("El parámetro %1 debe ser 0 o 1, no \"%2\"").arg(nombre, valor));
        claveSinCifrar = valor == u"1";
    } else if (nombre == u"SmtpArchivoCa") {
        archivoCa = valor;
    } else if (nombre == u"SmtpEsperaConexion") {
        esperaConexion = segundos();
    } else if (nombre == u"SmtpEsperaEnvio") {
        esperaEnvio = segundos();
    } else {
        throw infra::Exception(QStringLiteral("El parámetro %1 no es del correo").arg(nombre));
    }
}

void EnvioSmtp::EnviarMail(const QString& servidor, const QString& usuario, const QStringList& adjuntos, bool autentica,
                           const QString& para, const QString& cuerpo, const QString& asunto, const QString& de,
                           const QString& clave)
{
    servidor_ = servidor;
    usuario_ = usuario;
    clave_ = clave;
    autentica_ = autentica;
    if (!EnviarMensaje(asunto, cuerpo, para, de, adjuntos))
        throw infra::Exception(ultimoError_);
}

bool EnvioSmtp::EnviarMensaje(const QString& asunto, const QString& cuerpo, const QString& para, const QString& de,
                              const QStringList& adjuntos)
{
    ultimoError_.clear();
    ultimaRespuesta_.clear();
    // No server text is trusted to leave the password out.
    const auto sinClave = [this](QString& texto) {
        if (clave_.size() >= 4)
            texto.replace(clave_, QStringLiteral("****"));
    };
    try {
        enviar(asunto, cuerpo, para, de, adjuntos);
        sinClave(ultimaRespuesta_);
        return true;
    } catch (const std::exception& e) {
        ultimoError_ = infra::MensajeDe(e);
    }
    sinClave(ultimoError_);
    return false;
}

void EnvioSmtp::enviar(const QString& asunto, const QString& cuerpo, const QString& para, const QString& de,
                       const QStringList& adjuntos)
{
    iniciarCurl();
    const DireccionSmtp destino = DireccionSmtp::Leer(servidor_, puerto_);
    // Declared before the client: its closing exchange may still answer into it.
    QString respuesta;
    std::unique_lock<std::mutex> enUso;
    Curl<CURL> propio;
    CURL* c = nullptr;
    if (conexion_) {
        ConexionSmtp::Estado& e = *conexion_->estado_;
        enUso = std::unique_lock<std::mutex>(e.enUso);
        if (!e.curl)
            e.curl.reset(curl_easy_init());
        c = e.curl.get();
        // The options of the message before go; its connection stays.
        if (c)
            curl_easy_reset(c);
    } else {
        propio.reset(curl_easy_init());
        c = propio.get();
    }
    if (!c)
        throw infra::Exception(QStringLiteral("No se pudo iniciar el cliente SMTP"));
    // A kept client must not point at this message's texts and lists once they go: its
    // connection stays, its options do not.
    const auto olvidar = qScopeGuard([&] {
        if (conexion_) {
            curl_easy_reset(c);
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        }
    });

    // The message.
    comprobarEncabezado(asunto, "Asunto");
    comprobarEncabezado(de, "De");
    comprobarEncabezado(para, "Para");
    const QStringList rcpt = destinatarios(para);
    const QString remitente = direccion(de);
    const QString nombre = nombreDe(de).isEmpty() ? nombreRemitente_.trimmed() : nombreDe(de);
    comprobarEncabezado(nombre, "De");

    Curl<curl_slist> encabezados;
    agregar(encabezados, QStringLiteral("Date: ") + fechaCorreo(QDateTime::currentDateTime()));
    agregar(encabezados, QStringLiteral("Message-ID: ") + idMensaje(remitente));
    if (nombre.isEmpty() || remitente.isEmpty())
        agregar(encabezados, QStringLiteral("From: ") + (remitente.isEmpty() ? de.trimmed() : remitente));
    else
        agregar(encabezados, QStringLiteral("From: ") + encabezadoDe(nombre, remitente));
    agregar(encabezados, QStringLiteral("To: ") + rcpt.join(QStringLiteral(", ")));
    agregar(encabezados, QStringLiteral("Subject: ") + encabezadoCodificado(asunto));

    Curl<curl_mime> mime(curl_mime_init(c));
    curl_mimepart* texto = curl_mime_addpart(mime.get());
    const QByteArray cuerpoUtf8 = cuerpo.toUtf8();
    comprobar(curl_mime_data(texto, cuerpoUtf8.constData(), size_t(cuerpoUtf8.size())));
    const bool html = cuerpo.toUpper().contains(QLatin1String("<HTML>"));
    comprobar(curl_mime_type(texto, html ? "text/HTML; charset=UTF-8" : "text/plain; charset=UTF-8"));
    comprobar(curl_mime_encoder(texto, "quoted-printable"));
    for (const QString& ruta : adjuntos) {
        const QFileInfo archivo(ruta);
        if (ruta.isEmpty() || !archivo.isFile() || !archivo.isReadable())
            throw infra::Exception(QStringLiteral("No se puede abrir el archivo \"%1\"").arg(ruta));
        curl_mimepart* parte = curl_mime_addpart(mime.get());
        comprobar(curl_mime_filedata(parte, QFile::encodeName(ruta).constData()));
        comprobar(curl_mime_type(parte, tipoAdjunto(ruta).toLatin1().constData()));
        comprobar(curl_mime_encoder(parte, "base64"));
        // libcurl would write a name that is not ASCII as raw bytes.
        if (const QString nombreArchivo = archivo.fileName(); !esAscii(nombreArchivo)) {
            comprobar(curl_mime_filename(parte, nullptr));
            Curl<curl_slist> disposicion;
            agregar(disposicion, disposicionAdjunto(nombreArchivo));
            comprobar(curl_mime_headers(parte, disposicion.get(), 1));
            (void)disposicion.release();
        }
    }

    // The client.
    Curl<CURLU> url(curl_url());
    comprobar(curl_url_set(url.get(), CURLUPART_SCHEME, destino.tlsImplicito ? "smtps" : "smtp", 0), servidor_);
    comprobar(curl_url_set(url.get(), CURLUPART_HOST, destino.host.toUtf8().constData(), 0), servidor_);
    comprobar(curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(destino.puerto).constData(), 0), servidor_);
    // The path is the name the client greets with.
    comprobar(curl_url_set(url.get(), CURLUPART_PATH, ("/" + QSysInfo::machineHostName().toUtf8()).constData(),
                           CURLU_URLENCODE),
              servidor_);
    comprobar(curl_easy_setopt(c, CURLOPT_CURLU, url.get()));
    comprobar(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
    // An unreachable or silent server must cost seconds, not minutes, per voucher.
    comprobar(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(opciones_.esperaConexion) * 1000));
    comprobar(curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(opciones_.esperaConexion)));
    comprobar(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(opciones_.esperaEnvio) * 1000));
    const bool conClave = !usuario_.isEmpty() && autentica_;
    // Without STARTTLS the LOGIN exchange would carry the password in plain text: then the
    // message is not sent at all, unless the installation allows it. TLS from the start
    // needs nothing more.
    comprobar(curl_easy_setopt(c, CURLOPT_USE_SSL,
                               long(conClave && !opciones_.claveSinCifrar ? CURLUSESSL_ALL : CURLUSESSL_TRY)));
    comprobar(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
    comprobar(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
    const QByteArray archivoCa = QFile::encodeName(opciones_.archivoCa);
    if (!archivoCa.isEmpty()) {
        if (!QFileInfo(opciones_.archivoCa).isReadable())
            throw infra::Exception(
                QStringLiteral("No se puede leer el archivo de autoridades de certificación \"%1\" (SmtpArchivoCa)")
                    .arg(opciones_.archivoCa));
        comprobar(curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &agregarCa));
        comprobar(curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, archivoCa.constData()));
    }
    const QByteArray usuario = usuario_.toUtf8();
    const QByteArray clave = clave_.toUtf8();
    if (conClave) {
        comprobar(curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData()));
        comprobar(curl_easy_setopt(c, CURLOPT_PASSWORD, clave.constData()));
        comprobar(curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN"));
    }
    const QByteArray desde = ('<' + remitente + '>').toUtf8();
    comprobar(curl_easy_setopt(c, CURLOPT_MAIL_FROM, desde.constData()));
    Curl<curl_slist> sobre;
    for (const QString& d : rcpt)
        agregar(sobre, u'<' + d + u'>');
    comprobar(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, sobre.get()));
    comprobar(curl_easy_setopt(c, CURLOPT_HTTPHEADER, encabezados.get()));
    comprobar(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()));
    char error[CURL_ERROR_SIZE] = {};
    comprobar(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error));
    // libcurl hands every answer line of the server to the header callback.
    comprobar(curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &guardarRespuesta));
    comprobar(curl_easy_setopt(c, CURLOPT_HEADERDATA, &respuesta));

    CURLcode resultado = curl_easy_perform(c);
    long conexiones = 1;
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &conexiones);
    if (resultado != CURLE_OK && conexion_ && conexiones == 0) {
        // A kept connection the server closed or refused at once (421) before any of the
        // message went: the message goes again, once, on a new connection. Once any of it
        // went the failure is told, never guessed away: the server may have it.
        curl_off_t enviado = 0;
        long codigo = 0;
        curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &enviado);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &codigo);
        const bool cortada = resultado == CURLE_SEND_ERROR || resultado == CURLE_RECV_ERROR ||
                             resultado == CURLE_GOT_NOTHING || resultado == CURLE_WEIRD_SERVER_REPLY;
        if (cortada && enviado == 0 && (codigo == 0 || codigo == 421)) {
            respuesta.clear();
            error[0] = 0;
            comprobar(curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L));
            resultado = curl_easy_perform(c);
        }
    }
    if (resultado == CURLE_OK) {
        ultimaRespuesta_ = respuesta;
        return;
    }
    const QString detalle =
        error[0] ? QString::fromUtf8(error).trimmed() : QString::fromUtf8(curl_easy_strerror(resultado));
    // TLS from the start fails before libcurl counts the connection as made.
    if (resultado == CURLE_SSL_CONNECT_ERROR && destino.tlsImplicito)
        throw infra::Exception(
            QStringLiteral("El servidor SMTP no cifró la conexión desde el inicio (TLS, puerto 465 o smtps://); si "
                           "usa STARTTLS, indique su puerto, por ejemplo %1:587, o smtp://%1: ")
                .arg(destino.host) +
            detalle);
    curl_off_t conectado = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &conectado);
    const bool sinConexion = resultado == CURLE_COULDNT_RESOLVE_HOST || resultado == CURLE_COULDNT_CONNECT ||
                             (conectado == 0 && resultado != CURLE_PEER_FAILED_VERIFICATION);
    if (sinConexion)
        throw infra::Exception(kErrorConexion + detalle);
    switch (resultado) {
    case CURLE_USE_SSL_FAILED:
        throw infra::Exception(
            QStringLiteral("El servidor SMTP no ofrece una conexión cifrada (STARTTLS) y la clave del correo no se "
                           "envía sin cifrar (parámetro de instalación SmtpClaveSinCifrar): ") +
            detalle);
    case CURLE_PEER_FAILED_VERIFICATION:
        throw infra::Exception(
            QStringLiteral("El certificado del servidor SMTP no es de confianza; si lo emite una autoridad propia de "
                           "la empresa, nómbrela en el parámetro de instalación SmtpArchivoCa: ") +
            detalle);
    case CURLE_OPERATION_TIMEDOUT:
        throw infra::Exception(QStringLiteral("El servidor SMTP no respondió a tiempo: ") + detalle);
    default:
        throw infra::Exception(detalle);
    }
}

}  // namespace emission
