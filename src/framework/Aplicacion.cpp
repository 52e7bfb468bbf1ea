#include "framework/Aplicacion.h"

namespace framework {

namespace {
QString titulo_, archivoAyuda_;
QWidget* principal_ = nullptr;
}  // namespace

std::function<void(const std::exception&)> TAplicacion::OnException;
std::function<bool(int, int, bool&)> TAplicacion::OnHelp;
std::function<void()> TAplicacion::OnIdle;
std::function<void(QObject*, QEvent*, bool&)> TAplicacion::OnMessage;

QString TAplicacion::Titulo() { return titulo_; }
void TAplicacion::setTitulo(const QString& titulo) { titulo_ = titulo; }
QString TAplicacion::ArchivoAyuda() { return archivoAyuda_; }
void TAplicacion::setArchivoAyuda(const QString& archivo) { archivoAyuda_ = archivo; }
QWidget* TAplicacion::VentanaPrincipal() { return principal_; }
void TAplicacion::setVentanaPrincipal(QWidget* ventana) { principal_ = ventana; }
void TAplicacion::MostrarExcepcion(const std::exception& error)
{
    if (OnException)
        OnException(error);
}
void TAplicacion::MostrarAyuda(int) {}
void TAplicacion::QuitarManejadores()
{
    OnException = nullptr;
    OnHelp = nullptr;
    OnIdle = nullptr;
    OnMessage = nullptr;
}

}  // namespace framework
