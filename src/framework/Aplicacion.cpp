/*
 * Keeps the state the windows share in file-level variables and hooks into Qt's event loop. Each
 * event passes through one filter, which starts a zero-time timer and then offers the event to
 * OnMessage; the timer's timeout runs ProcesarOcioso, that is, OnIdle followed by the registered
 * tasks. Standard exceptions raised there end in MostrarExcepcion. The idle step runs by itself
 * only after Inicializar has found a QApplication.
 */
#include "framework/Aplicacion.h"

#include "framework/Mensajes.h"
#include "infra/TraduccionErrores.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <vector>

namespace framework {

void Abort() { throw EAbort(); }

namespace {

QString titulo_, archivoAyuda_;
// Turns null when the window is destroyed, so VentanaPrincipal never returns a dangling pointer.
QPointer<QWidget> principal_;
std::function<void(const QString&)> abridorAyuda_;

struct TareaOcioso {
    QPointer<QObject> contexto;
    std::function<void()> tarea;
};
std::vector<TareaOcioso> tareasOcioso_;

// Application-wide filter: OnMessage for every event, and the restart of the idle timer.
class FiltroAplicacion : public QObject {
public:
    explicit FiltroAplicacion(QObject* app) : QObject(app)
    {
        ocioso_.setSingleShot(true);
        ocioso_.setInterval(0);
        QObject::connect(&ocioso_, &QTimer::timeout, [] { TAplicacion::ProcesarOcioso(); });
    }

    bool eventFilter(QObject* receptor, QEvent* evento) override
    {
        // The timer's own events do not count as activity and are not offered to OnMessage.
        if (receptor == &ocioso_)
            return false;
        // A timer already waiting is left alone, so a burst of events before its timeout shares
        // one idle step.
        if (!ocioso_.isActive())
            ocioso_.start();
        if (TAplicacion::OnMessage) {
            bool manejado = false;
            // A copy: the handler may replace itself.
            const auto manejador = TAplicacion::OnMessage;
            manejador(receptor, evento, manejado);
            return manejado;
        }
        return false;
    }

private:
    QTimer ocioso_;
};

// The filter is a child of the application object and goes with it; this pointer is then null, and
// Inicializar can install another.
QPointer<FiltroAplicacion> filtro_;

void AbrirConEscritorio(const QString& archivo) { QDesktopServices::openUrl(QUrl::fromLocalFile(archivo)); }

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

void TAplicacion::Inicializar()
{
    if (filtro_ || !qApp)
        return;
    filtro_ = new FiltroAplicacion(qApp);
    qApp->installEventFilter(filtro_);
}

void TAplicacion::MostrarExcepcion(const std::exception& error)
{
    // Tested before OnException, so an installed handler does not get to see an EAbort either.
    if (dynamic_cast<const EAbort*>(&error))
        return;
    try {
        if (OnException) {
            const auto manejador = OnException;
            manejador(error);
        } else {
            BrisaMessageBox(infra::TranslateExc(error), titulo_, kMbOk);
        }
    } catch (...) {
        // The handler of last resort must not raise into the event loop.
    }
}

void TAplicacion::MostrarAyuda(int contexto)
{
    // The help file opens unless OnHelp clears this flag or no file has been set.
    bool llamarAyuda = true;
    if (OnHelp) {
        const auto manejador = OnHelp;
        manejador(1, contexto, llamarAyuda);
    }
    if (!llamarAyuda || archivoAyuda_.isEmpty())
        return;
    if (abridorAyuda_)
        abridorAyuda_(archivoAyuda_);
    else
        AbrirConEscritorio(archivoAyuda_);
}

void TAplicacion::setAbridorAyuda(std::function<void(const QString&)> abridor) { abridorAyuda_ = std::move(abridor); }

void TAplicacion::QuitarManejadores()
{
    // Covers the four public handlers; idle tasks end with their contexts instead.
    OnException = nullptr;
    OnHelp = nullptr;
    OnIdle = nullptr;
    OnMessage = nullptr;
}

void TAplicacion::ProcesarOcioso()
{
    try {
        if (OnIdle) {
            const auto manejador = OnIdle;
            manejador();
        }
    } catch (const std::exception& e) {
        // A failure of OnIdle is shown and the tasks below still run.
        MostrarExcepcion(e);
    }
    // Tasks may register others or end their context while running: walk a copy.
    std::erase_if(tareasOcioso_, [](const TareaOcioso& t) { return t.contexto.isNull(); });
    const auto tareas = tareasOcioso_;
    for (const auto& t : tareas) {
        // A task that ran earlier in this pass may have destroyed this one's context.
        if (t.contexto.isNull())
            continue;
        // One try for each task, so that a failing one does not keep the rest from running.
        try {
            t.tarea();
        } catch (const std::exception& e) {
            MostrarExcepcion(e);
        }
    }
}

void TAplicacion::AlOcioso(QObject* contexto, std::function<void()> tarea)
{
    // Tasks run in the order they were registered, and one registered twice runs twice. A null
    // context gets the task dropped at the next step without running.
    tareasOcioso_.push_back({contexto, std::move(tarea)});
}

}  // namespace framework
