#pragma once

#include <QList>
#include <QString>

#include <memory>

class QProcess;

namespace session {

// One child program the process launched.
struct TProceso {
    QString programa;  // upper case
    QString clave;     // upper case
    QString parametros;
    QString ruta;                       // the program as started (file names are case-sensitive here)
    std::unique_ptr<QProcess> proceso;  // the child itself, while it is ours
};

// The child programs of the process (on-screen keyboards and the like). Programs are taken
// relative to the system directory unless absolute. Each runs as a child held by its
// QProcess: it is signalled only through it, so an id the system gave to another process
// after ours ended never receives our signal. Every child ends with the registry, and with
// the process however it ends. There is no window message to post to a program here:
// activating a running one leaves it as it is.
class TAdministraProcesos {
public:
    TAdministraProcesos();
    ~TAdministraProcesos();

    void setDirectorioSistema(const QString& directorio) { directorio_ = directorio; }
    void setSilencioso(bool silencioso) { silencioso_ = silencioso; }

    // Starts the program unless it already runs under that key (then it is only activated);
    // raises "No se pudo crear el proceso" when it cannot start and the registry is not silent.
    void EjecutarProceso(const QString& programa, const QString& parametros, const QString& clave,
                         bool alFrente = false);
    void CerrarProceso(const QString& programa, const QString& clave);
    bool ProcesoActivo(const QString& programa, const QString& clave) const;
    QString ParametrosProceso(const QString& programa, const QString& clave) const;
    // The process id of a registered program while it runs, else 0.
    qint64 IdProceso(const QString& programa, const QString& clave) const;

private:
    TProceso* Buscar(const QString& programa, const QString& clave) const;
    QString Ruta(const QString& programa) const;
    static bool Vivo(const TProceso& proceso);
    static void Terminar(TProceso& proceso);

    QString directorio_;
    bool silencioso_ = false;
    QList<TProceso*> procesos_;
};

}  // namespace session
