/*
 * Starts, finds and ends child programs, with one registered entry per pair of program path and
 * key. Buscar locates the entry and Vivo tells whether its child runs. An entry outlives a child
 * that ended by itself, and EjecutarProceso starts the next child in it; CerrarProceso and the
 * destructor end the child and delete the entry.
 */
#include "session/AdministraProcesos.h"

#include "infra/Excepciones.h"

#include <QDir>
#include <QProcess>

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace session {

namespace {

// How long a child is given to end on its own before it is killed.
constexpr int kEsperaCierreMs = 3000;

}  // namespace

TAdministraProcesos::TAdministraProcesos() = default;

TAdministraProcesos::~TAdministraProcesos()
{
    for (TProceso* p : procesos_) {
        Terminar(*p);
        delete p;
    }
}

// A relative name is resolved at each call, so after setDirectorioSistema it no longer finds an
// entry registered under the former directory.
QString TAdministraProcesos::Ruta(const QString& programa) const
{
    if (QDir::isAbsolutePath(programa) || directorio_.isEmpty())
        return programa;
    return QDir(directorio_).filePath(programa);
}

TProceso* TAdministraProcesos::Buscar(const QString& programa, const QString& clave) const
{
    const QString ruta = Ruta(programa).toUpper();
    const QString llave = clave.toUpper();
    for (TProceso* p : procesos_)
        if (p->programa == ruta && p->clave == llave)
            return p;
    return nullptr;
}

bool TAdministraProcesos::Vivo(const TProceso& proceso)
{
    if (!proceso.proceso || proceso.proceso->state() == QProcess::NotRunning)
        return false;
    // Collects a child that ended since the last event loop pass.
    proceso.proceso->waitForFinished(0);
    return proceso.proceso->state() != QProcess::NotRunning;
}

void TAdministraProcesos::Terminar(TProceso& proceso)
{
    // Until QProcess has collected the child its id cannot go to another process.
    if (Vivo(proceso)) {
        // The request to end comes first and the caller is blocked while the child has its three
        // seconds; kill cannot be ignored, so the last wait has no limit.
        proceso.proceso->terminate();
        if (!proceso.proceso->waitForFinished(kEsperaCierreMs)) {
            proceso.proceso->kill();
            proceso.proceso->waitForFinished(-1);
        }
    }
    proceso.proceso.reset();
}

void TAdministraProcesos::EjecutarProceso(const QString& programa, const QString& parametros, const QString& clave,
                                          bool)
{
    TProceso* p = Buscar(programa, clave);
    if (!p) {
        p = new TProceso;
        p->ruta = Ruta(programa);
        p->programa = p->ruta.toUpper();
        p->clave = clave.toUpper();
        p->parametros = parametros;
        procesos_.append(p);
    }
    if (Vivo(*p))
        return;
    p->proceso = std::make_unique<QProcess>();
    p->proceso->setProgram(p->ruta);
    // Quoted parts stay together: -t "a b" becomes the two arguments -t and a b.
    p->proceso->setArguments(QProcess::splitCommand(p->parametros));
    p->proceso->setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_LINUX
    // A process that ends without its clean-up (an abort, a kill) takes its children along.
    const pid_t padre = ::getpid();
    // Runs in the child between fork and exec.
    p->proceso->setChildProcessModifier([padre] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no signal would come, so the changed
        // parent id ends the child here.
        if (::getppid() != padre)
            ::_exit(1);
    });
#endif
    p->proceso->start();
    if (p->proceso->waitForStarted())
        return;
    // The entry stays registered without a child, so ProcesoActivo reports false and a later call
    // tries again; a silent registry gives no other sign of the failure.
    p->proceso.reset();
    if (!silencioso_)
        throw infra::EQuil(QStringLiteral("No se pudo crear el proceso"));
}

void TAdministraProcesos::CerrarProceso(const QString& programa, const QString& clave)
{
    TProceso* p = Buscar(programa, clave);
    if (!p)
        return;
    Terminar(*p);
    procesos_.removeOne(p);
    delete p;
}

bool TAdministraProcesos::ProcesoActivo(const QString& programa, const QString& clave) const
{
    const TProceso* p = Buscar(programa, clave);
    return p && Vivo(*p);
}

QString TAdministraProcesos::ParametrosProceso(const QString& programa, const QString& clave) const
{
    const TProceso* p = Buscar(programa, clave);
    return p ? p->parametros : QString();
}

qint64 TAdministraProcesos::IdProceso(const QString& programa, const QString& clave) const
{
    const TProceso* p = Buscar(programa, clave);
    // Vivo is asked first because it also makes sure that proceso is set before its id is read.
    return p && Vivo(*p) ? p->proceso->processId() : 0;
}

}  // namespace session
