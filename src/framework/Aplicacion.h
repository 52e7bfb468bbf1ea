#pragma once

#include <QString>

#include <exception>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace framework {

// The application object's part the windows share: title, help file, main window and the
// application-wide handlers the start-up installs.
class TAplicacion {
public:
    static QString Titulo();
    static void setTitulo(const QString& titulo);
    static QString ArchivoAyuda();
    static void setArchivoAyuda(const QString& archivo);
    static QWidget* VentanaPrincipal();
    static void setVentanaPrincipal(QWidget* ventana);

    // Application-wide handlers (null: none installed).
    static std::function<void(const std::exception&)> OnException;
    // (command, data, in-out "call the standard help") -> handled
    static std::function<bool(int comando, int datos, bool& llamarAyuda)> OnHelp;
    static std::function<void()> OnIdle;
    // Every event the application delivers, before the receiver; set `manejado` to swallow it.
    static std::function<void(QObject* receptor, QEvent* evento, bool& manejado)> OnMessage;

    // Shows an exception through OnException (or the translated message when none is set).
    // Handlers of windows call it for errors they do not handle themselves.
    static void MostrarExcepcion(const std::exception& error);
    // The help topic `contexto`: OnHelp with command 1, then the standard help (the help file
    // opened with the desktop's viewer) when the flag is still set.
    static void MostrarAyuda(int contexto);
    // Removes every handler (end of the run).
    static void QuitarManejadores();
};

}  // namespace framework
