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
    bool cerrarAlFinal = false;
    std::unique_ptr<QProcess> proceso;  // how it was started
    QString ruta;      // the program as started (file names are case-sensitive here)
    qint64 pid = 0;    // 0 until started
};

// The child programs of the process (on-screen keyboards and the like), started with
// QProcess. Programs are taken relative to the system directory unless absolute.
// They run detached, so only the close-at-end ones end with the registry. There is no
// window message to post to a program here: activating a running one leaves it as it is.
class TAdministraProcesos {
public:
    TAdministraProcesos();
    ~TAdministraProcesos();  // closes the close-at-end programs

    void setDirectorioSistema(const QString& directorio) { directorio_ = directorio; }
    void setSilencioso(bool silencioso) { silencioso_ = silencioso; }

    // Starts the program unless it already runs under that key (then it is only activated);
    // raises "No se pudo crear el proceso" when it cannot start and the registry is not silent.
    void EjecutarProceso(const QString& programa, const QString& parametros, const QString& clave,
                         bool alFrente = false, bool cerrarAlFinal = false);
    void CerrarProceso(const QString& programa, const QString& clave);
    bool ProcesoActivo(const QString& programa, const QString& clave) const;
    QString ParametrosProceso(const QString& programa, const QString& clave) const;
    // The process id of a registered program, 0 when it was never started.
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
