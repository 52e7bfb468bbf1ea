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
    std::unique_ptr<QProcess> proceso;
};

// The child programs of the process (on-screen keyboards and the like), started with
// QProcess. Programs are taken relative to the system directory unless absolute.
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

private:
    TProceso* Buscar(const QString& programa, const QString& clave) const;
    QString Ruta(const QString& programa) const;

    QString directorio_;
    bool silencioso_ = false;
    QList<TProceso*> procesos_;
};

}  // namespace session
