#pragma once

#include "infra/Excepciones.h"

#include <QString>

#include <exception>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace framework {

// The silent exception: it stops what is running without a message. The application's
// handler never shows it; the query window's show trap still reports it.
class EAbort : public infra::Exception {
public:
    EAbort() : infra::Exception(QStringLiteral("Operation aborted")) {}
    QString className() const override { return QStringLiteral("EAbort"); }
};

// Raises EAbort.
[[noreturn]] void Abort();

// The application object's part the windows share: title, help file, main window and the
// application-wide handlers the start-up installs.
//
// Qt has no idle event: an application event filter restarts a zero-time timer after every
// event, so the idle step runs once the queue is empty (OnIdle, then the action updates of
// the visible windows). The same filter hands every event to OnMessage.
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

    // Installs the event filter and the idle timer on the running QApplication (once; every
    // window does it when it is built). Needs the application object.
    static void Inicializar();

    // Shows an exception through OnException (or the translated message when none is set).
    // Handlers of windows call it for errors they do not handle themselves. EAbort is not
    // shown. Never raises.
    static void MostrarExcepcion(const std::exception& error);
    // The help topic `contexto`: OnHelp with command 1, then the standard help (the help file
    // opened with the desktop's viewer) when the flag is still set.
    static void MostrarAyuda(int contexto);
    // What opens the help file for the standard help; QDesktopServices by default, tests put
    // their own (an empty one restores the default).
    static void setAbridorAyuda(std::function<void(const QString& archivo)> abridor);
    // Removes every handler (end of the run).
    static void QuitarManejadores();

    // Runs the idle step now: OnIdle, then every registered idle task.
    static void ProcesarOcioso();
    // Registers a task run at every idle step while `contexto` lives.
    static void AlOcioso(QObject* contexto, std::function<void()> tarea);
};

}  // namespace framework
