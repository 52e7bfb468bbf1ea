#pragma once

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {
class TfrmFacturaElectronicaAR;
}

namespace capturas {

// Drives the running program as a clerk would: once the main window shows its pending list it
// opens each window of the guide in turn, saves its picture as NAME.png in the destination
// folder, and closes it; then it closes the main window, which ends the program. A window that
// was not expected is noted and closed, so that the script never waits on it.
class Guion : public QObject {
public:
    Guion(const QString& destino, const QString& carpetaPdf, QObject* parent);

    // The pictures saved and what went wrong, for the program's exit status.
    static const QStringList& Guardadas();
    static const QStringList& Errores();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void EsperarPrincipal();
    void Correr();
    void AlAparecer(QWidget* ventana);
    // Notes a window the step did not expect and closes it.
    void Inesperada(QWidget* ventana);
    // Saves a window of class `clase` as `nombre` and closes it; any other is unexpected.
    std::function<void(QWidget*)> Capturar(const char* clase, const char* nombre, bool aceptar = false);
    void Guardar(QWidget* ventana, const QString& nombre);
    void Error(const QString& texto);
    // Runs `paso`; windows shown meanwhile go to `alAparecer`.
    void Paso(const std::function<void()>& paso, const std::function<void(QWidget*)>& alAparecer);
    void ConfigurarObtenerCae(QWidget* dialogo);
    void CapturarProgreso(QWidget* ventana);
    void ConsultarRechazado();

    QDir destino_;
    QString carpetaPdf_;
    QPointer<ui::TfrmFacturaElectronicaAR> principal_;
    std::function<void(QWidget*)> alAparecer_;
    bool progresoGuardado_ = false;
};

// Installed as the application starts (Q_COREAPP_STARTUP_FUNCTION): reads FEAR_CAPTURAS_DIR
// and FEAR_CAPTURAS_PDF and starts the script.
void Instalar();

}  // namespace capturas
