/*
 * Checks the encryption of strings with a key file and the access server that reads users,
 * companies and permitted processes from an installation file. Proteger gives hex text,
 * DecodificarHex turns it into bytes and Descifrar recovers the text; DescifrarProtegido does both
 * steps with the key file named in the settings. The server is used in order: LogOn against the
 * file, then questions about the session, then LogOff. Both the key and the installation file are
 * refused when other accounts have access to them.
 */
#include "platform/CifradoCadenas.h"
#include "platform/ServidorAccesos.h"
#include "platform/SettingsStore.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

// Gives each test a new key in its own temporary folder, which goes away with the fixture. If the
// folder is not valid, the ASSERT in SetUp keeps the test body from running.
class Cifrado : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        clave_ = dir_.filePath(QStringLiteral("clave.bin"));
        CrearArchivoClave(clave_);
    }
    QTemporaryDir dir_;
    QString clave_;
};

TEST_F(Cifrado, ProtegeYDescifraConLaMismaClave)
{
    const QString texto = QStringLiteral("Provider=SQLOLEDB.1;Password=ñandú;Data Source=srv,1433");
    const QString a = Proteger(texto, clave_);
    const QString b = Proteger(texto, clave_);
    EXPECT_NE(a, b);  // a new nonce every time
    // Two hex digits per byte, with the length taken in UTF-8: the 55 characters make 57 bytes
    // because ñ and ú take two each. So 12 + 57 + 16 = 85 bytes, or 170 digits.
    EXPECT_EQ(a.size(), 2 * (12 + texto.toUtf8().size() + 16));
    EXPECT_FALSE(a.contains(QStringLiteral("Provider")));
    EXPECT_EQ(Descifrar(DecodificarHex(a), clave_), texto);
    // Lower-case digits must decode to the same bytes.
    EXPECT_EQ(Descifrar(DecodificarHex(b.toLower()), clave_), texto);
    EXPECT_EQ(Descifrar(DecodificarHex(Proteger(QString(), clave_)), clave_), QString());
}

TEST_F(Cifrado, RechazaTextoAlteradoOtraClaveYTextoCorto)
{
    const QString protegido = Proteger(QStringLiteral("User ID=sa;Password=secreta"), clave_);
    // The text has 27 bytes, so the result has 55 bytes and 110 digits. Positions 0, 30 and 109
    // fall in bytes 0, 15 and 54, which covers the beginning, the inside and the end.
    for (const qsizetype pos : {qsizetype(0), qsizetype(30), protegido.size() - 1}) {
        QString alterado = protegido;
        // The new digit is valid hex and differs from the old one, so the failure comes from the
        // changed content, not from a bad digit.
        alterado[pos] = alterado[pos] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_THROW(Descifrar(DecodificarHex(alterado), clave_), ErrorCifrado) << pos;
    }
    const QString otra = dir_.filePath(QStringLiteral("otra.bin"));
    CrearArchivoClave(otra);
    // A plain EXPECT_THROW could not look at the message, which must not reveal the protected
    // text.
    try {
        Descifrar(DecodificarHex(protegido), otra);
        FAIL() << "deciphered with another key";
    } catch (const ErrorCifrado& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("secreta")));
    }
    // Even an empty text takes 12 + 0 + 16 = 28 bytes, so 27 can never be a complete one.
    EXPECT_THROW(Descifrar(QByteArray(27, 'x'), clave_), ErrorCifrado);
}

// Decoding does not report errors: a pair with a bad digit gives a zero byte and the next pair is
// read as usual, so "41zz42" is A, zero, B. In "4g" the good digit is lost with its pair. The
// explicit lengths are needed because a zero byte would end a C string.
TEST(DecodificarHex, CadaParEsUnByteYElParInvalidoEsCero)
{
    const struct {
        const char* hex;
        QByteArray bytes;
    } casos[] = {
        {"", QByteArray()},
        {"41", QByteArray("A")},
        {"0a0B", QByteArray("\x0a\x0b", 2)},
        {"41zz42", QByteArray("A\0B", 3)},
        {"4g", QByteArray(1, '\0')},
        {"414", QByteArray("A")},  // a lone digit at the end is no pair
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecodificarHex(QString::fromLatin1(c.hex)), c.bytes) << c.hex;
}

TEST_F(Cifrado, ArchivoDeClaveSoloDelDueno)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(clave_).constData(), &st), 0);
    // The mask drops the file type but keeps the special bits, so nothing beyond read and write
    // for the owner is accepted.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QFile(clave_).size(), 32);
    EXPECT_THROW(CrearArchivoClave(clave_), ErrorCifrado);  // never overwritten
    // Encrypted while the key file is still private, so the failures of Descifrar below are due to
    // the permissions.
    const QString protegido = Proteger(QStringLiteral("x"), clave_);
    for (const QFile::Permissions abiertos : {QFile::ReadGroup, QFile::ReadOther, QFile::WriteOther}) {
        // The call replaces the whole set, so each pass opens exactly one extra permission.
        ASSERT_TRUE(QFile::setPermissions(clave_, QFile::ReadOwner | QFile::WriteOwner | abiertos));
        EXPECT_THROW(Proteger(QStringLiteral("x"), clave_), ErrorCifrado);
        EXPECT_THROW(Descifrar(DecodificarHex(protegido), clave_), ErrorCifrado);
    }
    EXPECT_THROW(Descifrar(DecodificarHex(protegido), dir_.filePath(QStringLiteral("no-existe"))), ErrorCifrado);
}

TEST_F(Cifrado, DescifrarProtegidoUsaLaClaveDeLaInstalacion)
{
    testsupport::EntornoAislado entorno;
    const QString llave = QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion");
    // Proteger is given its key file and works; the error comes from looking for the
    // installation's key before the setting exists.
    EXPECT_THROW(DescifrarProtegido(Proteger(QStringLiteral("a"), clave_)), ErrorCifrado);
    ASSERT_TRUE(SettingsStore::Instancia().writeString(Raiz::Maquina, llave, QStringLiteral("ArchivoClave"), clave_));
    EXPECT_EQ(ArchivoClaveInstalacion(), clave_);
    EXPECT_EQ(DescifrarProtegido(Proteger(QStringLiteral("Provider=SQLite;Data Source=/x.db"), clave_)),
              QStringLiteral("Provider=SQLite;Data Source=/x.db"));
}

// An installation file with the running account, an account mapped to it and a stranger.
class Servidor : public ::testing::Test {
protected:
    // The argument replaces each %1, so the running account is both a user of its own and one of
    // the accounts of "ventas". "ajeno" lists only another account. "Otra" has no Nombre, and
    // "Clave" has the same text as a company name.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        cuenta_ = TServidorAccesos::CuentaSistema();
        ASSERT_FALSE(cuenta_.isEmpty());
        archivo_ = dir_.filePath(QStringLiteral("instalacion.ini"));
        escribir(QStringLiteral("; prueba\n"
                                "[Instalacion]\nIdentificacion=INST-1\nClave=DEMO\nDirectorioSistema=/opt/brisa/\n"
                                "VersionServidor=8.80.101\nVersionEjecutables=8.80.101\nConexionSistema=ABCD\n"
                                "[Usuario %1]\nNombre=Juan Pérez\nEmpresas=DEMO, Otra\nProcesos=2949,23:2950\n"
                                "[Usuario ventas]\nCuentas=alguien, %1\nEmpresas=DEMO\nProcesos=*\n"
                                "[Usuario ajeno]\nCuentas=alguien\nEmpresas=DEMO\nProcesos=*\n"
                                "[Empresa DEMO]\nNombre=Demo S.A.\nConexion=0102\n"
                                "[Empresa Otra]\nConexion=0304\n")
                     .arg(cuenta_));
    }
    void escribir(const QString& texto)
    {
        QFile f(archivo_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
        f.close();
        // LogOn refuses a file that others can read or write, so the permissions are narrowed
        // whatever the umask gave.
        ASSERT_TRUE(QFile::setPermissions(archivo_, QFile::ReadOwner | QFile::WriteOwner));
    }
    QTemporaryDir dir_;
    QString cuenta_, archivo_;
};

TEST_F(Servidor, AceptaLaCuentaPropiaYLaAsociadaConUnaEmpresaPermitida)
{
    // A user is accepted when its section is named after the running account or lists it under
    // Cuentas, and the company is among its Empresas. Company names match without regard to case,
    // as "otra" shows.
    const struct {
        QString usuario, empresa;
        bool aceptado;
    } casos[] = {
        {cuenta_, QStringLiteral("DEMO"), true},
        {cuenta_, QStringLiteral("otra"), true},
        {QStringLiteral("ventas"), QStringLiteral("DEMO"), true},
        {QStringLiteral("ventas"), QStringLiteral("Otra"), false},  // not one of its companies
        {QStringLiteral("ajeno"), QStringLiteral("DEMO"), false},   // another account's user
        {QStringLiteral("nadie"), QStringLiteral("DEMO"), false},
        {cuenta_, QStringLiteral("Inexistente"), false},
        {QString(), QStringLiteral("DEMO"), false},
    };
    for (const auto& c : casos) {
        // A new server for each row, so no session carries over from the row before.
        TServidorAccesos s(archivo_);
        EXPECT_EQ(s.LogOn(QStringLiteral("INST-1"), c.usuario, c.empresa, QString(), 0, 0), c.aceptado)
            << c.usuario.toStdString() << " " << c.empresa.toStdString();
        // The status is the same for refused rows: a wrong user or company shows in the result of
        // LogOn, not here.
        EXPECT_EQ(s.Status(), TServidorAccesos::kAceptado);
    }
    TServidorAccesos s(archivo_);
    ASSERT_TRUE(s.LogOn(QStringLiteral("INST-1"), cuenta_, QStringLiteral("demo"), QString(), 0, 0));
    EXPECT_EQ(s.CurrentUserName(), QStringLiteral("Juan Pérez"));
    EXPECT_EQ(s.CurrentCompanyName(), QStringLiteral("Demo S.A."));
    // The connection comes back as it stands in the file, not deciphered.
    EXPECT_EQ(s.CurrentCompanyConnection(), QStringLiteral("0102"));
    EXPECT_EQ(s.InstallationKey(), QStringLiteral("DEMO"));
    EXPECT_EQ(s.SystemDirectory(), QStringLiteral("/opt/brisa/"));
    EXPECT_EQ(s.ServerVersion(), QStringLiteral("8.80.101"));
    EXPECT_EQ(s.SystemConnection(QStringLiteral("demo")), QStringLiteral("ABCD"));
    // This user may enter "Otra", yet asking for the system connection under that name is an
    // error.
    EXPECT_THROW(s.SystemConnection(QStringLiteral("OTRA")), ErrorServidorAccesos);
    s.LogOff();
    // Once the session is closed the call throws instead of returning the last connection.
    EXPECT_THROW(s.CurrentCompanyConnection(), ErrorServidorAccesos);
}

// In "2949,23:2950" the number before the colon is a system: 2950 is allowed under 23 and refused
// under 1, while 2949 without a prefix passes under 1. The asterisk of "ventas" admits a process
// that no list names. A refusal leaves the status at 0.
TEST_F(Servidor, ProcesosPermitidosPorUsuario)
{
    TServidorAccesos s(archivo_);
    ASSERT_TRUE(s.LogOn(QStringLiteral("INST-1"), cuenta_, QStringLiteral("DEMO"), QString(), 0, 0));
    EXPECT_TRUE(s.CanRunProcess(1, QStringLiteral("2949")));
    EXPECT_TRUE(s.CanRunProcess(23, QStringLiteral("2950")));
    EXPECT_FALSE(s.CanRunProcess(1, QStringLiteral("2950")));  // only under system 23
    EXPECT_FALSE(s.CanRunProcess(1, QStringLiteral("2951")));
    EXPECT_EQ(s.Status(), 0);
    TServidorAccesos v(archivo_);
    ASSERT_TRUE(v.LogOn(QStringLiteral("INST-1"), QStringLiteral("ventas"), QStringLiteral("DEMO"), QString(), 0, 0));
    EXPECT_TRUE(v.CanRunProcess(14, QStringLiteral("2951")));
}

TEST_F(Servidor, OtraInstalacionNoEstaDisponible)
{
    TServidorAccesos s(archivo_);
    EXPECT_FALSE(s.LogOn(QStringLiteral("INST-2"), cuenta_, QStringLiteral("DEMO"), QString(), 0, 0));
    // A different installation identifier gives false without throwing, and unlike a refused user
    // it also changes the status.
    EXPECT_EQ(s.Status(), TServidorAccesos::kNoDisponible);
}

TEST_F(Servidor, RechazaUnArchivoAbiertoAOtrosOIlegible)
{
    const struct {
        QFile::Permissions abiertos;
    } casos[] = {{QFile::ReadOther}, {QFile::ReadGroup}, {QFile::WriteGroup}};
    for (const auto& c : casos) {
        // One extra permission at a time, for group or others, must be enough to refuse the file.
        ASSERT_TRUE(QFile::setPermissions(archivo_, QFile::ReadOwner | QFile::WriteOwner | c.abiertos));
        TServidorAccesos s(archivo_);
        try {
            // Here LogOn throws instead of returning false, so a badly protected file is not taken
            // for a refused user. FAIL leaves the test if it returns.
            s.LogOn(QStringLiteral("INST-1"), cuenta_, QStringLiteral("DEMO"), QString(), 0, 0);
            FAIL() << "accepted an open file";
        } catch (const ErrorServidorAccesos& e) {
            EXPECT_TRUE(
                QString::fromUtf8(e.what()).contains(QStringLiteral("no debe ser accesible por otros usuarios")));
        }
        EXPECT_EQ(s.Status(), TServidorAccesos::kNoDisponible);
    }
    TServidorAccesos sinArchivo(dir_.filePath(QStringLiteral("no-existe.ini")));
    // A missing file is also an error with the same status, not a plain refusal.
    EXPECT_THROW(sinArchivo.LogOn(QStringLiteral("INST-1"), cuenta_, QStringLiteral("DEMO"), QString(), 0, 0),
                 ErrorServidorAccesos);
    EXPECT_EQ(sinArchivo.Status(), TServidorAccesos::kNoDisponible);
}

TEST(CrearLogOn, UsaElArchivoQueNombraLaConfiguracion)
{
    testsupport::EntornoAislado entorno;
    const QString archivo = QDir(entorno.raiz()).filePath(QStringLiteral("inst.ini"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The smallest file that allows a session: an identifier, a user named after the running
    // account and one company.
    f.write(QStringLiteral("[Instalacion]\nIdentificacion=X1\n[Usuario %1]\nEmpresas=E\n[Empresa E]\nConexion=00\n")
                .arg(TServidorAccesos::CuentaSistema())
                .toUtf8());
    f.close();
    ASSERT_TRUE(QFile::setPermissions(archivo, QFile::ReadOwner | QFile::WriteOwner));
    // The factory takes no path, so the setting must be written before it is called.
    ASSERT_TRUE(SettingsStore::Instancia().writeString(Raiz::Maquina,
                                                       QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion"),
                                                       QStringLiteral("ArchivoInstalacion"), archivo));
    std::unique_ptr<ILogOn> s = CrearLogOn();
    EXPECT_TRUE(
        s->LogOn(QStringLiteral("X1"), TServidorAccesos::CuentaSistema(), QStringLiteral("E"), QString(), 0, 0));
    // The company section has no Nombre, so its own name is returned.
    EXPECT_EQ(s->CurrentCompanyName(), QStringLiteral("E"));
}

}  // namespace
