#include "session/AdministraProcesos.h"

#include "infra/Excepciones.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

#include <sys/types.h>

namespace session {

TAdministraProcesos::TAdministraProcesos() = default;

TAdministraProcesos::~TAdministraProcesos()
{
    for (TProceso* p : procesos_) {
        if (p->cerrarAlFinal)
            Terminar(*p);
        delete p;
    }
}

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
    if (proceso.pid <= 0 || ::kill(pid_t(proceso.pid), 0) != 0)
        return false;
    // Detached programs belong to the system's reaper, which may be slow: an ended one
    // waiting there ("Z") does not run.
    QFile estado(QStringLiteral("/proc/%1/stat").arg(proceso.pid));
    if (!estado.open(QIODevice::ReadOnly))
        return true;
    const QByteArray linea = estado.readAll();
    const qsizetype cierre = linea.lastIndexOf(')');
    return cierre < 0 || linea.mid(cierre + 2, 1) != "Z";
}

void TAdministraProcesos::Terminar(TProceso& proceso)
{
    if (Vivo(proceso))
        ::kill(pid_t(proceso.pid), SIGTERM);
    proceso.pid = 0;
}

void TAdministraProcesos::EjecutarProceso(const QString& programa, const QString& parametros, const QString& clave,
                                          bool, bool cerrarAlFinal)
{
    TProceso* p = Buscar(programa, clave);
    if (!p) {
        p = new TProceso;
        p->ruta = Ruta(programa);
        p->programa = p->ruta.toUpper();
        p->clave = clave.toUpper();
        p->parametros = parametros;
        p->cerrarAlFinal = cerrarAlFinal;
        procesos_.append(p);
    }
    if (Vivo(*p))
        return;
    p->proceso = std::make_unique<QProcess>();
    p->proceso->setProgram(p->ruta);
    p->proceso->setArguments(QProcess::splitCommand(p->parametros));
    qint64 pid = 0;
    if (p->proceso->startDetached(&pid)) {
        p->pid = pid;
        return;
    }
    p->pid = 0;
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
    return p ? p->pid : 0;
}

}  // namespace session
