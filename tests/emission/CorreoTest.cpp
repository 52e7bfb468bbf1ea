// Mailing a voucher through a real SMTP server started on loopback.
#include "emission/Correo.h"

#include "infra/Excepciones.h"
#include "support/Entorno.h"
#include "support/LogPrueba.h"
#include "support/ServidorSmtp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

using emisiontest::ServidorSmtp;
using emission::DireccionSmtp;
using emission::EnviarCorreo;
using emission::OpcionesSmtp;
using emission::ParametrosCorreo;

// g++ 12 takes fields left to their defaults in a designated initializer for missing ones.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A distinctive text, since the tests search the whole log for it to prove that the password was
// not written there.
const QString kClave = QStringLiteral("Cl4ve-Secreta");
const QString kInicio = QStringLiteral("INICIO | TdmFacturaElectronicaAR.EnviarCorreo");
const QString kSalida = QStringLiteral("SALIDA | TdmFacturaElectronicaAR.EnviarCorreo");
const QString kExcep = QStringLiteral("#EXCEP | TdmFacturaElectronicaAR.EnviarCorreo: ");
// Only the start of the message: the reason given for the failure follows after the closing blank.
const QString kErrorConexion = QStringLiteral(
    "Se ha producido un error al conectarse al servidor SMTP. Verifique que se encuentre funcionando correctamente ");

TEST(CorreoConfigurado, NeedsServerAndUser)
{
    struct Caso {
        QString servidor, usuario;
        bool esperado;
    };
    const Caso casos[] = {
        {"smtp.empresa.com.ar", "ventas", true},
        {"smtp.empresa.com.ar", "", false},
        {"", "ventas", false},
        {"", "", false},
    };
    for (const Caso& c : casos) {
        ParametrosCorreo p;
        p.servidor = c.servidor;
        p.usuario = c.usuario;
        // Authentication is off in the four cases, so a server and a user are enough for mail to
        // count as configured.
        p.autentica = false;
        EXPECT_EQ(emission::CorreoConfigurado(p), c.esperado)
            << c.servidor.toStdString() << "/" << c.usuario.toStdString();
    }
}

TEST(OpcionesSmtp, DefaultsAndInstallationValues)
{
    const OpcionesSmtp predeterminadas;
    EXPECT_FALSE(predeterminadas.claveSinCifrar);
    EXPECT_TRUE(predeterminadas.archivoCa.isEmpty());
    EXPECT_EQ(predeterminadas.esperaConexion, 30);
    EXPECT_EQ(predeterminadas.esperaEnvio, 120);

    struct Caso {
        QString nombre, valor;
        bool valido;
        // The complete set of options after the assignment: fields not named in a case hold their
        // defaults, so an assignment that also changed another option would fail.
        OpcionesSmtp esperado;
    };
    const Caso casos[] = {
        {"SmtpClaveSinCifrar", "1", true, {.claveSinCifrar = true}},
        {"SmtpClaveSinCifrar", "0", true, {}},
        {"SmtpClaveSinCifrar", "si", false, {}},
        {"SmtpArchivoCa", "/etc/empresa/ca.pem", true, {.archivoCa = "/etc/empresa/ca.pem"}},
        {"SmtpEsperaConexion", "5", true, {.esperaConexion = 5}},
        {"SmtpEsperaConexion", "0", false, {}},
        {"SmtpEsperaEnvio", "600", true, {.esperaEnvio = 600}},
        {"SmtpEsperaEnvio", "2 minutos", false, {}},
        {"SmtpPuerto", "587", false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.nombre + "=" + c.valor).toStdString());
        // A new object per case, so that a value assigned earlier can't reach the comparison of a
        // later one.
        OpcionesSmtp o;
        // Refused are a flag other than those two digits, a wait of zero, a wait that is not a
        // plain number, and a name that is no setting.
        if (!c.valido) {
            EXPECT_THROW(o.asignar(c.nombre, c.valor), infra::Exception);
            continue;
        }
        o.asignar(c.nombre, c.valor);
        EXPECT_EQ(o.claveSinCifrar, c.esperado.claveSinCifrar);
        EXPECT_EQ(o.archivoCa, c.esperado.archivoCa);
        EXPECT_EQ(o.esperaConexion, c.esperado.esperaConexion);
        EXPECT_EQ(o.esperaEnvio, c.esperado.esperaEnvio);
    }
    // Every setting the program reads is covered above.
    for (const char* nombre : OpcionesSmtp::kNombres)
        EXPECT_TRUE(std::any_of(std::begin(casos), std::end(casos), [&](const Caso& c) { return c.nombre == nombre; }))
            << nombre;
}

// The server setting names the host, the port when it is not the installation's, and the
// encryption when the port does not tell it: 465 is TLS from the start, any other STARTTLS.
TEST(DireccionSmtp, ReadsHostPortAndEncryptionFromTheServerSetting)
{
    struct Caso {
        QString servidor;
        // Used when the server text brings no port: "smtp.empresa.com.ar" with 2525 gives 2525,
        // while "smtp.empresa.com.ar:587" with 2525 gives 587.
        int puertoInstalacion;
        QString host;  // empty: the setting is refused
        int puerto;
        bool tlsImplicito;
    };
    // clang-format off
    const Caso casos[] = {
        {"smtp.empresa.com.ar",              25,   "smtp.empresa.com.ar", 25,   false},
        {" smtp.empresa.com.ar ",            2525, "smtp.empresa.com.ar", 2525, false},
        {"smtp.empresa.com.ar:587",          2525, "smtp.empresa.com.ar", 587,  false},
        {"smtp.empresa.com.ar:25",           2525, "smtp.empresa.com.ar", 25,   false},
        {"smtp.empresa.com.ar:465",          25,   "smtp.empresa.com.ar", 465,  true},
        {"smtp.empresa.com.ar",              465,  "smtp.empresa.com.ar", 465,  true},
        {"127.0.0.1:465",                    25,   "127.0.0.1",           465,  true},
        {"[::1]:587",                        25,   "[::1]",               587,  false},
        {"[2001:db8::1]",                    25,   "[2001:db8::1]",       25,   false},
        {"[2001:db8::1]:465",                25,   "[2001:db8::1]",       465,  true},
        {"::1",                              25,   "[::1]",               25,   false},
        {"smtps://smtp.empresa.com.ar",      25,   "smtp.empresa.com.ar", 465,  true},
        {"SMTPS://127.0.0.1:2465",           25,   "127.0.0.1",           2465, true},
        {"smtp://smtp.empresa.com.ar:465",   25,   "smtp.empresa.com.ar", 465,  false},
        {"smtp://[::1]",                     2525, "[::1]",               2525, false},
        {"",                                 25,   "", 0, false},
        {"smtp.empresa.com.ar:",             25,   "", 0, false},
        {"smtp.empresa.com.ar:0",            25,   "", 0, false},
        {"smtp.empresa.com.ar:65536",        25,   "", 0, false},
        {"smtp.empresa.com.ar:smtp",         25,   "", 0, false},
        {"smtp.empresa.com.ar:25:25",        25,   "", 0, false},
        {"127.0.0.1/otra@cosa",              25,   "", 0, false},
        {"usuario@smtp.empresa.com.ar",      25,   "", 0, false},
        {"ftp://smtp.empresa.com.ar",        25,   "", 0, false},
        {"smtps://",                         25,   "", 0, false},
        {"[::1",                             25,   "", 0, false},
        {"smtp.empresa.com.ar\r\nRCPT TO:<x>", 25, "", 0, false},
    };
    // clang-format on
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.servidor.toStdString() + " / " + std::to_string(c.puertoInstalacion));
        if (c.host.isEmpty()) {
            EXPECT_THROW(DireccionSmtp::Leer(c.servidor, c.puertoInstalacion), infra::Exception);
            continue;
        }
        // IPv6 hosts come out in brackets. A bare ::1 gains them and its last group is not read as
        // a port; a port after an IPv6 address needs the brackets in the setting.
        const DireccionSmtp d = DireccionSmtp::Leer(c.servidor, c.puertoInstalacion);
        EXPECT_EQ(d.host, c.host);
        EXPECT_EQ(d.puerto, c.puerto);
        EXPECT_EQ(d.tlsImplicito, c.tlsImplicito);
    }
    // The text form states the encryption that was worked out, so it shows how the setting was
    // understood.
    EXPECT_EQ(DireccionSmtp::Leer("smtp.empresa.com.ar:587", 25).Texto(), "smtp.empresa.com.ar:587, con STARTTLS");
    EXPECT_EQ(DireccionSmtp::Leer("smtp.empresa.com.ar:465", 25).Texto(),
              "smtp.empresa.com.ar:465, cifrado desde el inicio (TLS)");
}

// Gives each test four files on disk, a complete set of mail settings and a log. A test starts a
// server with servidor(), changes in parametros_ or the paths what it is about, and calls
// enviar(). Authentication starts off, so tests that log in must turn it on.
class Correo : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDir dir(entorno_.raiz());
        // Pairs each path member with the name of its file, in the order in which enviar() hands
        // them over and the message must carry them.
        const std::pair<QString*, const char*> archivos[] = {{&cabEmisor_, "CAB_ORIG_EMISOR_202403.txt"},
                                                             {&pdf_, "FACA000100000123.pdf"},
                                                             {&det_, "DET_ORIG_CBTE_202403.txt"},
                                                             {&cabCbte_, "CAB_ORIG_CBTE_202403.txt"}};
        for (const auto& [ruta, nombre] : archivos) {
            *ruta = dir.filePath(QLatin1String(nombre));
            QFile f(*ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contenido(nombre));
        }
        parametros_.usuario = QStringLiteral("ventas");
        parametros_.clave = kClave;
        parametros_.origen = QStringLiteral("facturacion@empresa.com.ar");
        parametros_.asunto = QStringLiteral("Factura electrónica");
        parametros_.cuerpo = QStringLiteral("Adjuntamos su comprobante.\r\nSaludos.");
        parametros_.autentica = false;
    }

    // The content depends on the name, so two attachments that changed places would be noticed.
    // The PDF holds a NUL and bytes above 127 to show that binary data arrives unaltered; the
    // explicit length is needed because a C string would end at the NUL.
    static QByteArray contenido(const char* nombre)
    {
        if (QByteArray(nombre).endsWith(".pdf"))
            return QByteArray("%PDF-1.4\n\x00\xFF\x80 binario\n%%EOF\n", 28);
        return QByteArray(nombre) + "\r\nlinea 2\r\n";
    }

    // Starts a server on loopback and points the company settings at it.
    std::unique_ptr<ServidorSmtp> servidor(const QString& usuario = {}, bool exigir = false)
    {
        // The server gets kClave itself and not parametros_.clave, so a test can send a wrong
        // password by changing the settings.
        auto s =
            std::make_unique<ServidorSmtp>(entorno_.raiz() + QStringLiteral("/recibidos"), usuario, kClave, exigir);
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function with a
        // result does not allow.
        EXPECT_TRUE(s->iniciado()) << s->error().toStdString();
        parametros_.servidor = QStringLiteral("127.0.0.1");
        parametros_.puerto = s->puerto();
        // The caller owns the server and has to keep it alive while it sends and reads the
        // messages.
        return s;
    }

    // Sends with whatever the members hold at that moment, so changes to parametros_ or to a path
    // count from the next call on.
    bool enviar(const QString& email = QStringLiteral("cliente@dominio.com.ar"))
    {
        return EnviarCorreo(parametros_, email, cabEmisor_, pdf_, det_, cabCbte_);
    }

    // Declared before log_, which is built from it.
    testsupport::EntornoAislado entorno_;
    emisiontest::LogPrueba log_{entorno_};
    ParametrosCorreo parametros_;
    QString cabEmisor_, pdf_, det_, cabCbte_;
};

TEST_F(Correo, OneMessageWithTheFourAttachmentsInOrder)
{
    const auto s = servidor();
    ASSERT_TRUE(enviar());

    const auto recibidos = s->mensajes();
    ASSERT_EQ(recibidos.size(), 1);
    const ServidorSmtp::Mensaje& m = recibidos[0];
    // The first two are the envelope addresses given in the SMTP dialogue, the next two those of
    // the From and To headers; they travel separately and must agree.
    EXPECT_EQ(m.de, "facturacion@empresa.com.ar");
    EXPECT_EQ(m.para, QStringList{"cliente@dominio.com.ar"});
    EXPECT_EQ(m.encabezadoDe, "facturacion@empresa.com.ar");
    EXPECT_EQ(m.encabezadoPara, "cliente@dominio.com.ar");
    EXPECT_EQ(m.asunto, "Factura electrónica");
    EXPECT_EQ(m.tipo, "multipart/mixed");
    EXPECT_EQ(m.cuerpoTipo, "text/plain");
    // Line ends are normalised and the edges trimmed, so the comparison is about the text and not
    // about how it was carried.
    EXPECT_EQ(m.cuerpo.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              "Adjuntamos su comprobante.\nSaludos.");
    EXPECT_TRUE(m.usuario.isEmpty());

    const char* nombres[] = {"CAB_ORIG_EMISOR_202403.txt", "FACA000100000123.pdf", "DET_ORIG_CBTE_202403.txt",
                             "CAB_ORIG_CBTE_202403.txt"};
    ASSERT_EQ(m.adjuntos.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(nombres[i]);
        EXPECT_EQ(m.adjuntos[i].nombre, QLatin1String(nombres[i]));
        EXPECT_EQ(m.adjuntos[i].datos, contenido(nombres[i]));
    }
    EXPECT_EQ(m.adjuntos[1].tipo, "application/pdf");
    // The complete log of a delivery: entry and exit, with no line in between.
    EXPECT_EQ(log_.lineas(), (QStringList{kInicio, kSalida}));
}

TEST_F(Correo, HtmlTagInAnyCaseSendsHtml)
{
    const auto s = servidor();
    const std::pair<QString, QString> casos[] = {
        {"<html><body><b>Su factura</b></body></html>", "text/html"},
        {"<HTML>Su factura</HTML>", "text/html"},
        {"Su factura <b>adjunta</b>", "text/plain"},
    };
    // One server takes the three messages, and they are compared below in the order of sending.
    // The third has a <b> tag but no html tag, so it stays plain text.
    for (const auto& [cuerpo, tipo] : casos) {
        parametros_.cuerpo = cuerpo;
        EXPECT_TRUE(enviar());
    }
    const auto recibidos = s->mensajes();
    ASSERT_EQ(recibidos.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recibidos[i].cuerpoTipo, casos[i].second) << casos[i].first.toStdString();
        EXPECT_EQ(recibidos[i].cuerpo.trimmed(), casos[i].first);
    }
}

TEST_F(Correo, LogsInOnlyWhenAUserIsSetAndAuthenticationIsOn)
{
    // A server without STARTTLS: the installation allows the password in plain text.
    parametros_.opciones.claveSinCifrar = true;
    {
        // Offered but not required: the flag off sends without logging in.
        const auto s = servidor(QStringLiteral("ventas"));
        ASSERT_TRUE(enviar());
        ASSERT_EQ(s->mensajes().size(), 1);
        EXPECT_TRUE(s->mensajes()[0].usuario.isEmpty());
    }
    // The second server uses the same folder, so the message of the first is removed to keep the
    // count below at 1.
    QDir(entorno_.raiz() + QStringLiteral("/recibidos")).removeRecursively();
    {
        // This server demands a login, so delivery itself already shows that one took place.
        const auto s = servidor(QStringLiteral("ventas"), true);
        parametros_.autentica = true;
        ASSERT_TRUE(enviar());
        ASSERT_EQ(s->mensajes().size(), 1);
        EXPECT_EQ(s->mensajes()[0].usuario, "ventas");
    }
    EXPECT_FALSE(log_.completo().contains(kClave));
}

TEST_F(Correo, RefusedLoginIsLoggedWithoutThePassword)
{
    const auto s = servidor(QStringLiteral("ventas"), true);
    parametros_.autentica = true;
    parametros_.opciones.claveSinCifrar = true;
    // The wrong password contains kClave, so the search through the log at the end finds it as
    // well if it was written.
    parametros_.clave = QStringLiteral("otra-") + kClave;
    // Starts as true so that a call that returned nothing can't pass for a refused sending.
    bool enviado = true;
    EXPECT_NO_THROW(enviado = enviar());
    EXPECT_FALSE(enviado);
    EXPECT_TRUE(s->mensajes().isEmpty());
    const QStringList lineas = log_.lineas();
    // Entry, reason and exit: a failure adds one line and the exit is still logged.
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[1].startsWith(kExcep)) << lineas[1].toStdString();
    // The connection itself worked, so a refused login must not be reported as a server that can't
    // be reached.
    EXPECT_FALSE(lineas[1].contains(kErrorConexion));
    EXPECT_FALSE(log_.completo().contains(kClave));

    // Authentication off with a server that demands it: refused as well.
    parametros_.autentica = false;
    EXPECT_FALSE(enviar());
    EXPECT_TRUE(s->mensajes().isEmpty());
}

// A server nobody answers on, or one that takes the connection and never says a word: one
// log line each, within the time-out (made short here).
TEST_F(Correo, AnUnreachableOrSilentServerCostsOneLogLine)
{
    const emisiontest::PuertoCerrado cerrado;
    const emisiontest::PuertoMudo mudo;
    // Both ports fail, but with different reasons: the closed one when connecting, the silent one
    // when the wait of one second runs out.
    const std::pair<int, QString> casos[] = {
        {cerrado.puerto(), kErrorConexion},
        {mudo.puerto(), QStringLiteral("El servidor SMTP no respondió a tiempo: ")},
    };
    parametros_.servidor = QStringLiteral("127.0.0.1");
    parametros_.autentica = true;
    parametros_.opciones.esperaConexion = 1;
    for (const auto& [puerto, motivo] : casos) {
        SCOPED_TRACE(motivo.toStdString());
        ASSERT_GT(puerto, 0);
        parametros_.puerto = puerto;
        // The log is shared by the cases, so its length is noted first and only the lines added
        // after it are examined.
        const qsizetype antes = log_.lineas().size();
        bool enviado = true;
        EXPECT_NO_THROW(enviado = enviar());
        EXPECT_FALSE(enviado);
        const QStringList lineas = log_.lineas().mid(antes);
        ASSERT_EQ(lineas.size(), 3);
        EXPECT_EQ(lineas[0], kInicio);
        EXPECT_TRUE(lineas[1].startsWith(kExcep + motivo)) << lineas[1].toStdString();
        // Longer than the fixed part, so some detail of the failure follows it.
        EXPECT_GT(lineas[1].size(), (kExcep + motivo).size());
        EXPECT_EQ(lineas[2], kSalida);
    }
    EXPECT_FALSE(log_.completo().contains(kClave));
}

// The password goes only over STARTTLS with a certificate the program trusts (the system's CAs
// and the installation's own), or in plain text when the installation allows it; a refusal
// says why in the log and no login is ever tried.
TEST_F(Correo, PasswordOnlyOverATrustedEncryptedConnectionUnlessAllowed)
{
    struct Caso {
        const char* nombre;
        // What the server offers and what the installation permits: STARTTLS, login, the server's
        // CA named in the options, and the password allowed in plain text.
        bool starttls, autentica, conCa, sinCifrar;
        QString fallo;  // the start of the logged refusal; empty when delivered
    };
    const QString noConfiable = QStringLiteral("El certificado del servidor SMTP no es de confianza");
    const QString sinTls = QStringLiteral("El servidor SMTP no ofrece una conexión cifrada (STARTTLS)");
    // Where STARTTLS is offered the certificate decides, with or without a password, and the
    // permission for plain text does not soften that. Where it isn't, a password without the
    // permission stops the sending; without a password, or with the permission, the message goes
    // out unencrypted.
    const Caso casos[] = {
        {"CA de la empresa no nombrada", true, true, false, false, noConfiable},
        {"CA de la empresa nombrada", true, true, true, false, {}},
        {"plano permitido no salta el certificado", true, true, false, true, noConfiable},
        {"sin clave el certificado se comprueba igual", true, false, false, false, noConfiable},
        {"servidor sin STARTTLS", false, true, false, false, sinTls},
        {"servidor sin STARTTLS, plano permitido", false, true, false, true, {}},
        {"servidor sin STARTTLS y sin clave", false, false, false, false, {}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A folder per case, tls1, tls2 and so on, so each server counts its own messages from
        // zero. It demands a login exactly when the case uses one.
        ServidorSmtp s(entorno_.raiz() + QStringLiteral("/tls%1").arg(++n), QStringLiteral("ventas"), kClave,
                       c.autentica, c.starttls);
        ASSERT_TRUE(s.iniciado()) << s.error().toStdString();
        parametros_.servidor = QStringLiteral("127.0.0.1");
        parametros_.puerto = s.puerto();
        parametros_.autentica = c.autentica;
        parametros_.opciones.claveSinCifrar = c.sinCifrar;
        // An empty path names no CA of the installation's own, which leaves the server's
        // certificate without one that vouches for it.
        parametros_.opciones.archivoCa = c.conCa ? s.archivoCa() : QString();
        const qsizetype antes = log_.lineas().size();

        // Delivery is expected exactly when the case names no refusal.
        EXPECT_EQ(enviar(), c.fallo.isEmpty());

        const QStringList lineas = log_.lineas().mid(antes);
        if (c.fallo.isEmpty()) {
            ASSERT_EQ(s.mensajes().size(), 1);
            EXPECT_EQ(s.mensajes()[0].cifrado, c.starttls);
            EXPECT_EQ(s.mensajes()[0].usuario, c.autentica ? "ventas" : "");
            // The server records whether the login came over an encrypted connection, so this also
            // shows how the password travelled.
            EXPECT_EQ(s.logins(), c.autentica ? QStringList{c.starttls ? "LOGIN ventas cifrado" : "LOGIN ventas plano"}
                                              : QStringList());
            EXPECT_EQ(lineas, (QStringList{kInicio, kSalida}));
        } else {
            EXPECT_TRUE(s.mensajes().isEmpty());
            // The refusal comes before the login: the server did not get to see a user or a
            // password.
            EXPECT_EQ(s.logins(), QStringList());
            ASSERT_EQ(lineas.size(), 3);
            EXPECT_TRUE(lineas[1].startsWith(kExcep + c.fallo)) << lineas[1].toStdString();
        }
    }
    EXPECT_FALSE(log_.completo().contains(kClave));
}

TEST_F(Correo, RejectsWhatWouldInjectHeadersOrCommands)
{
    const auto s = servidor();
    struct Caso {
        const char* nombre;
        QString email, asunto, origen;
    };
    const QString email = QStringLiteral("cliente@dominio.com.ar");
    // The line breaks would end a header or a command and start another: a Bcc in the subject, a
    // second RCPT TO in the recipient, an extra header in the sender. The sender has a lone \n,
    // which must be refused as well. The last case is a recipient of blanks alone.
    const Caso casos[] = {
        {"asunto", email, "Factura\r\nBcc: otro@ajeno.com", parametros_.origen},
        {"destinatario", "cliente@dominio.com.ar>\r\nRCPT TO:<otro@ajeno.com", parametros_.asunto, parametros_.origen},
        {"remitente", email, parametros_.asunto, "a@b.com\nX-Otro: 1"},
        {"sin destinatario", " ", parametros_.asunto, parametros_.origen},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Subject and sender are set anew for each case; the cases copied the good values
        // beforehand, so one bad field at a time is tried.
        parametros_.asunto = c.asunto;
        parametros_.origen = c.origen;
        EXPECT_FALSE(enviar(c.email));
        // The last line is the exit, so the reason is the one before it.
        EXPECT_TRUE(log_.lineas().at(log_.lineas().size() - 2).startsWith(kExcep));
    }
    EXPECT_TRUE(s->mensajes().isEmpty());
}

TEST_F(Correo, MissingAttachmentOrBadServerNameFails)
{
    const auto s = servidor();
    // An empty path for one attachment stops the whole message; it is not sent with the other
    // three.
    cabEmisor_.clear();
    EXPECT_FALSE(enviar());
    EXPECT_TRUE(s->mensajes().isEmpty());

    // Points at a file that exists, so that the second failure can come only from the server name.
    cabEmisor_ = det_;
    parametros_.servidor = QStringLiteral("127.0.0.1/otra@cosa");
    EXPECT_FALSE(enviar());
    EXPECT_TRUE(log_.lineas().at(log_.lineas().size() - 2).startsWith(kExcep));
}

TEST_F(Correo, SeveralRecipientsInOneAddressText)
{
    const auto s = servidor();
    ASSERT_TRUE(enviar(QStringLiteral(" uno@dominio.com.ar; Dos <dos@dominio.com.ar> ")));
    ASSERT_EQ(s->mensajes().size(), 1);
    EXPECT_EQ(s->mensajes()[0].para, (QStringList{"uno@dominio.com.ar", "dos@dominio.com.ar"}));
}

// The encryption the server setting asks for is the one used, and a password goes only over
// it: STARTTLS on "host:port" (587's way), TLS from the first byte on "smtps://host:port" (465's
// way, a free port here). The installation's port does not count when the setting names one.
TEST_F(Correo, EncryptionFollowsTheServerSetting)
{
    using Tls = ServidorSmtp::Tls;
    struct Caso {
        const char* nombre;
        Tls tls;
        const char* servidor;  // %1: the server's port
        // Whether the server saw TLS from the first byte on, as opposed to an upgrade by STARTTLS.
        bool implicito;
        QString fallo;      // the start of the logged refusal; empty when delivered
        // True unless a case says otherwise, so that a refusal comes from the kind of encryption
        // and not from an unknown certificate.
        bool conCa = true;  // the installation names the server's CA
    };
    const Caso casos[] = {
        {"STARTTLS con host:puerto", Tls::Starttls, "127.0.0.1:%1", false, {}},
        {"STARTTLS con smtp://", Tls::Starttls, "smtp://127.0.0.1:%1", false, {}},
        {"TLS desde el inicio con smtps://", Tls::Implicito, "smtps://127.0.0.1:%1", true, {}},
        {"TLS desde el inicio con un certificado que no es de confianza", Tls::Implicito, "smtps://127.0.0.1:%1", true,
         QStringLiteral("El certificado del servidor SMTP no es de confianza"), false},
        {"smtps:// a un servidor de STARTTLS", Tls::Starttls, "smtps://127.0.0.1:%1", true,
         QStringLiteral("El servidor SMTP no cifró la conexión desde el inicio (TLS, puerto 465 o smtps://)")},
        {"servidor de TLS desde el inicio sin smtps://", Tls::Implicito, "127.0.0.1:%1", false,
         QStringLiteral("El servidor SMTP no respondió a tiempo: ")},
    };
    // Serves as the installation's port below. Nobody answers there, so a delivery proves that the
    // port of the server setting was used.
    const emisiontest::PuertoCerrado cerrado;
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ServidorSmtp s(entorno_.raiz() + QStringLiteral("/modo%1").arg(++n), QStringLiteral("ventas"), kClave, true,
                       c.tls);
        ASSERT_TRUE(s.iniciado()) << s.error().toStdString();
        // Fills in the port the server was given at its start, which is not known when the cases
        // are written.
        parametros_.servidor = QString::fromLatin1(c.servidor).arg(s.puerto());
        parametros_.puerto = cerrado.puerto();
        parametros_.autentica = true;
        parametros_.opciones.archivoCa = c.conCa ? s.archivoCa() : QString();
        // Needed for the last case: the server waits for a TLS handshake while the client waits
        // for a greeting, and only the time-out ends it. One second keeps the test short.
        parametros_.opciones.esperaConexion = 1;
        const qsizetype antes = log_.lineas().size();

        EXPECT_EQ(enviar(), c.fallo.isEmpty());

        const QStringList lineas = log_.lineas().mid(antes);
        if (c.fallo.isEmpty()) {
            ASSERT_EQ(s.mensajes().size(), 1);
            // Both ways of encrypting count as encrypted; the next check tells which one was used.
            EXPECT_TRUE(s.mensajes()[0].cifrado);
            EXPECT_EQ(s.mensajes()[0].implicito, c.implicito);
            EXPECT_EQ(s.mensajes()[0].usuario, "ventas");
            EXPECT_EQ(s.logins(), QStringList{"LOGIN ventas cifrado"});
            EXPECT_EQ(lineas, (QStringList{kInicio, kSalida}));
        } else {
            EXPECT_TRUE(s.mensajes().isEmpty());
            // No password was offered in the failed cases, although the settings ask for a login.
            EXPECT_EQ(s.logins(), QStringList());
            ASSERT_EQ(lineas.size(), 3);
            EXPECT_TRUE(lineas[1].startsWith(kExcep + c.fallo)) << lineas[1].toStdString();
        }
    }
    EXPECT_FALSE(log_.completo().contains(kClave));
}

// What providers check before they take a message: a unique Message-ID on the sender's domain,
// a Date they can read, a From with the company's name, and headers that are plain ASCII in
// lines of at most 78 characters, with texts that are not ASCII encoded (RFC 2047, and RFC 2231
// for attachment names), all of it read back by Python's email package without a defect.
TEST_F(Correo, HeadersAreThoseProvidersRequire)
{
    struct Caso {
        const char* nombre;
        QString empresa, origen, usuario;
        QString nombreDe, direccionDe;
    };
    const QString origen = QStringLiteral("facturacion@empresa.com.ar");
    const Caso casos[] = {
        {"nombre con acentos", "Soluciones Técnicas del Litoral Sociedad Anónima de Ñandubay y Alrededores", origen,
         "ventas", "Soluciones Técnicas del Litoral Sociedad Anónima de Ñandubay y Alrededores", origen},
        {"nombre con coma y puntos", "Distribuidora \"Norte\", S.A.", origen, "ventas", "Distribuidora \"Norte\", S.A.",
         origen},
        {"el nombre propio del origen", "Empresa", "Ventas Norte <ventas@norte.com.ar>", "ventas", "Ventas Norte",
         "ventas@norte.com.ar"},
        {"sin nombre", "", origen, "ventas", "", origen},
        {"sin origen, el usuario", "Empresa", "", "cuenta@proveedor.com", "Empresa", "cuenta@proveedor.com"},
    };
    // Attachment names that are not ASCII, one of them longer than a header line.
    const QString largo = QStringLiteral("Anexo de facturación electrónica del período marzo año 2024 — Ñandú.txt");
    const QString corto = QStringLiteral("Detalle ñ.txt");
    // Renames two of the four files on disk and updates their paths. The bytes stay those written
    // in SetUp, so they are compared further down with contenido() of the old names.
    for (QString* ruta : {&cabEmisor_, &det_}) {
        const QString nuevo = QFileInfo(*ruta).dir().filePath(ruta == &cabEmisor_ ? largo : corto);
        ASSERT_TRUE(QFile::rename(*ruta, nuevo));
        *ruta = nuevo;
    }
    // Too long for one line and with characters outside ASCII and even Latin-1 (the long dash), so
    // it has to be both encoded and folded.
    parametros_.asunto = QStringLiteral("Factura electrónica A 0001-00000123 de Soluciones Técnicas del Litoral, "
                                        "emitida en el período de marzo, con su código QR — ¡gracias!");
    const auto s = servidor();
    // The day and month names are the English ones of the mail standard, whatever the language of
    // the system, and the zone is a numeric offset.
    const QRegularExpression fecha(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{2} "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                                  "\\d{2}:\\d{2}:\\d{2} [+-]\\d{4}$"));
    QStringList ids;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        parametros_.nombre = c.empresa;
        parametros_.origen = c.origen;
        parametros_.usuario = c.usuario;
        // Cut to whole seconds because the Date header has no fractions: a message sent at
        // 10:00:00.7 is dated 10:00:00 and would otherwise seem older than the start of the test.
        const QDateTime antes = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        ASSERT_TRUE(enviar());
        const QDateTime despues = QDateTime::currentDateTimeUtc();
        // The server collects the messages of the five cases, so the newest is the one of this
        // case.
        const ServidorSmtp::Mensaje m = s->mensajes().last();

        EXPECT_EQ(m.defectos, QStringList());
        EXPECT_TRUE(m.cabeceraAscii);
        // 78 characters at most, but libcurl's own line of the MIME boundary, which keeps within 998.
        ASSERT_GT(m.lineasCabecera.size(), 5);
        for (const QString& linea : m.lineasCabecera)
            EXPECT_LE(linea.size(), linea.startsWith("Content-Type: multipart/mixed; boundary=") ? 998 : 78)
                << linea.toStdString();
        // Compared after decoding, so folding and encoding must not add or lose a character.
        EXPECT_EQ(m.asunto, parametros_.asunto);
        EXPECT_EQ(m.nombreDe, c.nombreDe);
        EXPECT_EQ(m.direccionDe, c.direccionDe);
        // The envelope sender is the bare address, without the name that From shows.
        EXPECT_EQ(m.de, c.direccionDe);
        // What follows the @, for example norte.com.ar when the sender setting has its own name
        // and address; the Message-ID must end in it.
        const QString dominio = c.direccionDe.section(u'@', 1);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^<[^<>@\\s]+@") + QRegularExpression::escape(dominio) + u'>' + u'$')
                .match(m.idMensaje)
                .hasMatch())
            << m.idMensaje.toStdString();
        // Gathered over the five messages for the check on uniqueness after the loop.
        ids << m.idMensaje;
        EXPECT_TRUE(fecha.match(m.fecha).hasMatch()) << m.fecha.toStdString();
        ASSERT_TRUE(m.fechaLeida.isValid()) << m.fecha.toStdString();
        EXPECT_GE(m.fechaLeida, antes);
        EXPECT_LE(m.fechaLeida, despues);
        ASSERT_EQ(m.adjuntos.size(), 4);
        // The long name is split over several header lines and must come back whole, with its
        // accents and dash.
        EXPECT_EQ(m.adjuntos[0].nombre, largo);
        EXPECT_EQ(m.adjuntos[0].datos, contenido("CAB_ORIG_EMISOR_202403.txt"));
        EXPECT_EQ(m.adjuntos[1].nombre, "FACA000100000123.pdf");
        EXPECT_EQ(m.adjuntos[2].nombre, corto);
        EXPECT_EQ(m.adjuntos[2].datos, contenido("DET_ORIG_CBTE_202403.txt"));
    }
    // A set drops repeated values, so equal sizes mean that no two messages share an identifier.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(' ').toStdString();
}

}  // namespace
