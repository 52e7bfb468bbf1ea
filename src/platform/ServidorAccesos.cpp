/*
 * Answers access questions from a text file of sections that LogOn loads anew on each call. LogOn
 * then matches the installation, the user and the company, and opens the session only when all
 * agree. The session's queries look values up under the stored user and company names and throw
 * without an open session, while installation-wide values need no session but are empty until a
 * LogOn has loaded the file.
 */
#include "platform/ServidorAccesos.h"

#include "platform/Ajustes.h"

#include "platform/SettingsStore.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Written in lower case because it is also compared directly with the lower-case titles in
// secciones_.
const QString kInstalacion = QStringLiteral("instalacion");

constexpr qint64 kLargoMaximo = 1 << 20;

// Splits at commas, trims and drops blanks: "a, ,b " gives "a" and "b", so an empty text is never
// an item.
QStringList lista(const QString& texto)
{
    QStringList r;
    for (const QString& parte : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = parte.trimmed();
        if (!t.isEmpty())
            r << t;
    }
    return r;
}

// The file's bytes, read only when it is a regular file of this account closed to others.
QByteArray leerSeguro(const QString& archivo)
{
    const QByteArray ruta = QFile::encodeName(archivo);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw ErrorServidorAccesos(
            QStringLiteral("No fue posible leer el archivo de instalación %1").arg(archivo).toStdString());
    // The checks use the open descriptor, so they hold for the very file that is read even if the
    // path changes meanwhile. A failure is kept in problema so that the descriptor is closed
    // before the throw.
    struct stat st {};
    QString problema;
    // No permission bits beyond the owner's are accepted: mode 0600 passes, 0640 does not.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        problema = QStringLiteral("El archivo de instalación %1 no es un archivo común");
    else if (st.st_uid != ::geteuid())
        problema = QStringLiteral("El archivo de instalación %1 no pertenece al usuario que ejecuta el programa");
    else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        problema = QStringLiteral("El archivo de instalación %1 no debe ser accesible por otros usuarios");
    else if (st.st_size > kLargoMaximo)
        problema = QStringLiteral("El archivo de instalación %1 es demasiado grande");
    QByteArray datos;
    if (problema.isEmpty()) {
        datos.resize(qsizetype(st.st_size));
        qsizetype total = 0;
        // read may return less than asked, so it goes on until the size is reached; an interrupted
        // call is repeated, and a file that shrank ends the loop.
        while (total < datos.size()) {
            const ssize_t n = ::read(fd, datos.data() + total, size_t(datos.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
        }
        datos.truncate(total);
    }
    ::close(fd);
    if (!problema.isEmpty())
        throw ErrorServidorAccesos(problema.arg(archivo).toStdString());
    return datos;
}

}  // namespace

QString TServidorAccesos::ArchivoConfigurado() { return ajustes::ArchivoInstalacion(); }

QString TServidorAccesos::CuentaSistema()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

void TServidorAccesos::cargar()
{
    secciones_.clear();
    const QString& archivoInstalacion = archivo_;
    if (archivoInstalacion.trimmed().isEmpty())
        throw ErrorServidorAccesos("No está configurado el archivo de instalación");
    const QString texto = QString::fromUtf8(leerSeguro(archivoInstalacion));
    // Lines before the first section title have no section to go into and are dropped.
    Seccion* actual = nullptr;
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        linea = linea.trimmed();
        if (linea.isEmpty() || linea.startsWith(QLatin1Char(';')) || linea.startsWith(QLatin1Char('#')))
            continue;
        if (linea.startsWith(QLatin1Char('[')) && linea.endsWith(QLatin1Char(']'))) {
            const QString titulo = linea.mid(1, linea.size() - 2).simplified().toLower();
            // A repeated title continues the section already there, and a repeated name keeps the
            // later value.
            actual = &secciones_[titulo];
            continue;
        }
        // Only the first "=" separates: "Clave=a=b" stores "a=b" under "clave". A line without
        // one, or starting with it, is skipped.
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (actual && igual > 0)
            actual->insert(linea.left(igual).trimmed().toLower(), linea.mid(igual + 1).trimmed());
    }
    if (!secciones_.contains(kInstalacion) || valor(kInstalacion, QStringLiteral("Identificacion")).isEmpty())
        throw ErrorServidorAccesos(QStringLiteral("El archivo de instalación %1 no identifica la instalación")
                                       .arg(archivoInstalacion)
                                       .toStdString());
}

// Titles get the same treatment as in cargar, so "Empresa  Norte" finds "empresa norte". The
// pointer leads into secciones_ and is valid only until the next cargar clears it.
const TServidorAccesos::Seccion* TServidorAccesos::seccion(const QString& titulo) const
{
    const auto it = secciones_.constFind(titulo.simplified().toLower());
    return it == secciones_.constEnd() ? nullptr : &it.value();
}

// A missing section and a missing name both give an empty text, so callers cannot tell them from
// an empty value.
QString TServidorAccesos::valor(const QString& titulo, const QString& nombre) const
{
    const Seccion* s = seccion(titulo);
    return s ? s->value(nombre.toLower()) : QString();
}

void TServidorAccesos::exigirSesion() const
{
    if (!abierta_)
        throw ErrorServidorAccesos("No hay una sesión abierta en el servidor de accesos");
}

bool TServidorAccesos::LogOn(const QString& instalacion, const QString& argumento1, const QString& argumento2,
                             const QString&, quintptr, int)
{
    abierta_ = false;
    usuario_.clear();
    empresa_.clear();
    // Set before loading, so a throw from cargar or another installation's file leaves this
    // status.
    status_ = kNoDisponible;
    cargar();
    if (instalacion.trimmed() != valor(kInstalacion, QStringLiteral("Identificacion")))
        return false;
    // From here on a refusal returns false with kAceptado: the file was usable, and the answer is
    // no.
    status_ = kAceptado;
    const QString titulo = QStringLiteral("usuario ") + argumento1.trimmed();
    const Seccion* usuario = argumento1.trimmed().isEmpty() ? nullptr : seccion(titulo);
    if (!usuario)
        return false;
    // A user is its own system account, or one of the accounts it lists.
    const QString cuenta = CuentaSistema();
    const QString propio = argumento1.trimmed();
    // The section lookup ignores case but this comparison does not: for account "ana", the
    // argument "Ana" finds [Usuario ana] yet needs "ana" listed in Cuentas.
    const bool esPropia = !cuenta.isEmpty() && propio == cuenta;
    // An account without a name gives an empty text, which lista never contains, so it is refused.
    if (!esPropia && !lista(usuario->value(QStringLiteral("cuentas"))).contains(cuenta))
        return false;
    const QString empresa = argumento2.trimmed();
    if (empresa.isEmpty() || !seccion(QStringLiteral("empresa ") + empresa) ||
        !lista(usuario->value(QStringLiteral("empresas"))).contains(empresa, Qt::CaseInsensitive))
        return false;
    abierta_ = true;
    usuario_ = propio;
    empresa_ = empresa;
    return true;
}

QString TServidorAccesos::InstallationKey() { return valor(kInstalacion, QStringLiteral("Clave")); }
QString TServidorAccesos::SystemDirectory() { return valor(kInstalacion, QStringLiteral("DirectorioSistema")); }

QString TServidorAccesos::CurrentUserName()
{
    exigirSesion();
    const QString nombre = valor(QStringLiteral("usuario ") + usuario_, QStringLiteral("Nombre"));
    return nombre.isEmpty() ? usuario_ : nombre;
}

QString TServidorAccesos::CurrentCompanyName()
{
    exigirSesion();
    const QString nombre = valor(QStringLiteral("empresa ") + empresa_, QStringLiteral("Nombre"));
    return nombre.isEmpty() ? empresa_ : nombre;
}

QString TServidorAccesos::CurrentCompanyConnection()
{
    exigirSesion();
    return valor(QStringLiteral("empresa ") + empresa_, QStringLiteral("Conexion"));
}

void TServidorAccesos::LogOff()
{
    abierta_ = false;
    usuario_.clear();
    empresa_.clear();
}

bool TServidorAccesos::CanRunProcess(int sistema, const QString& proceso)
{
    exigirSesion();
    status_ = kAceptado;
    const QString numero = proceso.trimmed();
    for (const QString& entrada : lista(valor(QStringLiteral("usuario ") + usuario_, QStringLiteral("Procesos")))) {
        if (entrada == QLatin1String("*"))
            return true;
        // "12" allows process 12 in every system, "3:12" only in system 3. Numbers are compared as
        // text, so "012" does not match "12".
        const qsizetype dos = entrada.indexOf(QLatin1Char(':'));
        if (dos < 0
                ? entrada == numero
                : entrada.mid(dos + 1).trimmed() == numero && entrada.left(dos).trimmed() == QString::number(sistema))
            return true;
    }
    return false;
}

QString TServidorAccesos::ExecutablesVersion() { return valor(kInstalacion, QStringLiteral("VersionEjecutables")); }
QString TServidorAccesos::ControllerResource() { return valor(kInstalacion, QStringLiteral("RecursoSplash")); }
QString TServidorAccesos::ControllerVersion() { return valor(kInstalacion, QStringLiteral("VersionControlador")); }
QString TServidorAccesos::ServerVersion() { return valor(kInstalacion, QStringLiteral("VersionServidor")); }

QString TServidorAccesos::SystemConnection(const QString& claveInstalacion)
{
    if (claveInstalacion.compare(InstallationKey(), Qt::CaseInsensitive) != 0)
        throw ErrorServidorAccesos("La llave no corresponde a esta instalación");
    return valor(kInstalacion, QStringLiteral("ConexionSistema"));
}

std::unique_ptr<ILogOn> CrearLogOn()
{
    return std::make_unique<TServidorAccesos>(TServidorAccesos::ArchivoConfigurado());
}

}  // namespace platform
