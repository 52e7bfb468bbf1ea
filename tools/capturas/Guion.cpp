/*
 * Drives the application's main window through a fixed script and saves a picture of each window
 * it opens. The constructor watches the whole application for windows being shown and waits until
 * the main window and its pending list are ready; Correr then runs the steps in order. A step
 * triggers an action, which may block inside a modal dialog; the event filter queues AlAparecer,
 * which hands the window to the step's handler to be saved and closed, so that the action can
 * return. Windows without a handler are noted as errors and closed.
 */
#include "Guion.h"

#include "framework/Aplicacion.h"
#include "store/DestinosTalonarios.h"
#include "store/dmFacturaElectronicaAR.h"
#include "ui/frmDestinosImp.h"
#include "ui/frmFacturaElectronicaAR.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace capturas {

namespace {

// Every picture the guide uses.
const QStringList kEsperadas = {
    QStringLiteral("principal"),        QStringLiteral("motivo-rechazo"),    QStringLiteral("parametros"),
    QStringLiteral("ultimos-numeros"),  QStringLiteral("estado-servidores"), QStringLiteral("teclas"),
    QStringLiteral("elegir-impresora"), QStringLiteral("obtener-cae"),       QStringLiteral("progreso"),
    QStringLiteral("resumen"),          QStringLiteral("autorizados"),       QStringLiteral("enviar-a")};

// A script that has not ended by then is stuck on something no one answers.
constexpr int kLimiteSegundos = 600;

// Kept at file scope, so the results outlive the Guion object.
QStringList guardadas_, errores_;

// The window's own content under a plain title bar: without a window manager the server draws
// none, and the guide names each window by its title.
QImage ConTitulo(const QImage& contenido, const QString& titulo)
{
    const int alto = 24;
    // One pixel of border at each side and at the bottom, the bar on top: content of 400 by 300
    // gives a picture of 402 by 325.
    QImage r(contenido.width() + 2, contenido.height() + alto + 1, QImage::Format_RGB32);
    r.fill(QColor(0x4a, 0x5a, 0x6c));
    QPainter p(&r);
    QFont letra = QApplication::font();
    letra.setBold(true);
    p.setFont(letra);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, r.width() - 16, alto), Qt::AlignVCenter | Qt::AlignLeft, titulo);
    p.drawImage(1, alto, contenido);
    return r;
}

// done() ends a dialog's exec() with the chosen result, which lets the blocked step go on. For
// other windows aceptar has no effect.
void Cerrar(QWidget* ventana, bool aceptar)
{
    if (auto* dialogo = qobject_cast<QDialog*>(ventana))
        dialogo->done(aceptar ? QDialog::Accepted : QDialog::Rejected);
    else
        ventana->close();
}

// The exact class with its namespace, as in "ui::TfrmProgress"; inherits(), used elsewhere, also
// accepts derived classes.
QString Clase(const QWidget* ventana) { return QString::fromLatin1(ventana->metaObject()->className()); }

}  // namespace

Guion::Guion(const QString& destino, const QString& carpetaPdf, QObject* parent)
    : QObject(parent), destino_(destino), carpetaPdf_(carpetaPdf)
{
    // Installed on the application object, the filter sees the events of all its widgets,
    // including dialogs created later.
    qApp->installEventFilter(this);
    auto* reloj = new QTimer(this);
    reloj->setInterval(100);
    connect(reloj, &QTimer::timeout, this, [this, reloj] {
        principal_ = qobject_cast<ui::TfrmFacturaElectronicaAR*>(framework::TAplicacion::VentanaPrincipal());
        if (!principal_ || !principal_->isVisible() || !principal_->windowHandle() ||
            !principal_->windowHandle()->isExposed())
            return;
        // The steps work on pending vouchers, so an empty list means it is too early to start.
        auto* pendientes = principal_->findChild<QTreeView*>(QStringLiteral("cxGPendientes"));
        if (!pendientes || pendientes->model()->rowCount() == 0)
            return;
        // Stopped first, so that Correr is started only once.
        reloj->stop();
        QTimer::singleShot(500, this, [this] { Correr(); });
    });
    reloj->start();
    // Timers also fire in the nested event loop of an open dialog, so this ends a script blocked
    // there. Exit status 3 sets it apart, and no cleanup is run.
    QTimer::singleShot(kLimiteSegundos * 1000, this, [] {
        std::fputs("capturas-ayuda: the script did not end in time\n", stderr);
        std::_Exit(3);
    });
}

const QStringList& Guion::Guardadas() { return guardadas_; }
const QStringList& Guion::Errores() { return errores_; }

bool Guion::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
        auto* ventana = static_cast<QWidget*>(objeto);
        const Qt::WindowType tipo = ventana->windowType();
        // The main window shows before the script knows it.
        const bool principal = qobject_cast<ui::TfrmFacturaElectronicaAR*>(ventana);
        if (ventana->isWindow() && !principal && tipo != Qt::Popup && tipo != Qt::ToolTip && tipo != Qt::SplashScreen &&
            Clase(ventana) != QLatin1String("framework::TfrmBrisaSplash")) {
            // The window may be destroyed before the queued call runs; the QPointer is then null
            // and the call does nothing.
            QPointer<QWidget> mostrada(ventana);
            // The window is still in the middle of being shown, so the work is queued. For a modal
            // dialog, the loop that its exec() starts delivers the call, which is how the script
            // can act while the step is blocked.
            QMetaObject::invokeMethod(
                this,
                [this, mostrada] {
                    if (mostrada)
                        AlAparecer(mostrada);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(objeto, evento);
}

void Guion::AlAparecer(QWidget* ventana)
{
    // Progress appears in the middle of a step that has its own handler, and it must stay open
    // while the work goes on, so it bypasses that handler.
    if (Clase(ventana) == QLatin1String("ui::TfrmProgress")) {
        CapturarProgreso(ventana);
        return;
    }
    // A copy: the step may go on to other windows while this one is open.
    if (const auto manejador = alAparecer_) {
        manejador(ventana);
        return;
    }
    Inesperada(ventana);
}

void Guion::Inesperada(QWidget* ventana)
{
    QString texto = ventana->windowTitle();
    // Qt gives this object name to the text label of a QMessageBox, so the error list shows what
    // the message said.
    if (auto* etiqueta = ventana->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        texto += QStringLiteral(": ") + etiqueta->text();
    Error(QStringLiteral("unexpected window %1 (%2)").arg(Clase(ventana), texto));
    // Closed as rejected, so that an unforeseen dialog does not block the rest of the script.
    Cerrar(ventana, false);
}

// Builds a step's handler. The two pointers are kept and not copied, so they must outlive it, as
// string literals do.
std::function<void(QWidget*)> Guion::Capturar(const char* clase, const char* nombre, bool aceptar)
{
    return [this, clase, nombre, aceptar](QWidget* ventana) {
        if (!ventana->inherits(clase)) {
            Inesperada(ventana);
            return;
        }
        Guardar(ventana, QLatin1String(nombre));
        Cerrar(ventana, aceptar);
    };
}

void Guion::Guardar(QWidget* ventana, const QString& nombre)
{
    const QDeadlineTimer limite(10000);
    // Waits up to ten seconds for the window to be really on screen while events go on being
    // handled; after that the picture is taken anyway.
    while ((!ventana->windowHandle() || !ventana->windowHandle()->isExposed()) && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    const QImage imagen = ConTitulo(ventana->grab().toImage(), ventana->windowTitle());
    const QString archivo = destino_.filePath(nombre + QStringLiteral(".png"));
    // PNG loses nothing at any quality; 0 asks Qt for the strongest compression.
    if (!imagen.save(archivo, "PNG", 0)) {
        Error(QStringLiteral("cannot write %1").arg(archivo));
        return;
    }
    // Noted only after a successful write, since Correr compares this list with the expected
    // names.
    guardadas_ << nombre;
}

void Guion::Error(const QString& texto) { errores_ << texto; }

// The handler is in force for as long as the step runs, however many windows it opens. A null
// handler means that the step should open none.
void Guion::Paso(const std::function<void()>& paso, const std::function<void(QWidget*)>& alAparecer)
{
    alAparecer_ = alAparecer;
    // Triggering a disabled QAction does nothing, so the actions are brought up to date before the
    // step.
    principal_->ActualizarAcciones();
    paso();
    alAparecer_ = nullptr;
    // The handler is already cleared, so a window reported only now counts as unexpected.
    QCoreApplication::processEvents();
}

void Guion::Correr()
{
    ui::TfrmFacturaElectronicaAR& v = *principal_;
    // Taken before any step changes what the main window shows.
    Guardar(&v, QStringLiteral("principal"));
    Paso([this] { ConsultarRechazado(); }, Capturar("ui::TfrmLogAfip", "motivo-rechazo"));
    Paso([&v] { v.actParametros->trigger(); }, Capturar("ui::TfrmConfigureAppFE", "parametros"));
    Paso([&v] { v.actObtenerUltNumComp->trigger(); }, Capturar("ui::TfrmUltNumComp", "ultimos-numeros"));
    Paso([&v] { v.actEstadoAfip->trigger(); }, Capturar("QMessageBox", "estado-servidores", true));
    Paso([&v] { v.actConfigurarTeclas->trigger(); }, Capturar("framework::TfrmConfigureKeys", "teclas"));
    // One action opens several windows in turn, so its handler sorts them by class. Anything
    // unknown reaches the last branch, where Capturar finds the wrong class and reports it.
    Paso([&v] { v.ActObtenerCAE->trigger(); },
         [this](QWidget* ventana) {
             if (ventana->inherits("ui::TfrmDestinosImp"))
                 ConfigurarObtenerCae(ventana);
             else if (ventana->inherits("QPrintDialog"))
                 Capturar("QPrintDialog", "elegir-impresora")(ventana);
             else
                 Capturar("ui::TfrmResumen", "resumen", true)(ventana);
         });

    // The authorized vouchers of the last two months, all of them chosen for "Enviar a".
    auto* paginas = v.findChild<QTabWidget*>(QStringLiteral("pcFE"));
    paginas->setCurrentWidget(v.findChild<QWidget*>(QStringLiteral("cxTSprocesadas")));
    v.findChild<QDateEdit*>(QStringLiteral("cxdeEmisDesde"))->setDate(QDate::currentDate().addDays(-60));
    Paso([&v] { v.actObtenerProcesados->trigger(); }, nullptr);
    // The check box, as the clerk uses it: the action it runs inverts its own state.
    Paso([&v] { v.findChild<QCheckBox*>(QStringLiteral("cxcbSeleccionar"))->click(); }, nullptr);
    Guardar(&v, QStringLiteral("autorizados"));
    Paso([&v] { v.actImprimirCompProcesados->trigger(); }, Capturar("ui::TfrmDestinosImp", "enviar-a"));

    // A step whose window did not appear raises no error by itself; this comparison is what
    // reveals it.
    for (const QString& nombre : kEsperadas)
        if (!guardadas_.contains(nombre))
            Error(QStringLiteral("no picture of %1").arg(nombre));
    v.close();
}

void Guion::ConsultarRechazado()
{
    ui::TfrmFacturaElectronicaAR& v = *principal_;
    auto* arbol = v.findChild<QTreeView*>(QStringLiteral("cxGPendientes"));
    QAbstractItemModel* modelo = arbol->model();
    int estado = -1, motivo = -1;
    // Columns are found by their titles, so moving them in the grid does no harm, but renaming one
    // of these headers does.
    for (int c = 0; c < modelo->columnCount(); ++c) {
        const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
        if (titulo == QLatin1String("Estado"))
            estado = c;
        else if (titulo == QLatin1String("Motivo rechazo"))
            motivo = c;
    }
    // The list has two levels: the top rows are groups and the vouchers are their children.
    for (int g = 0; g < modelo->rowCount(); ++g) {
        const QModelIndex grupo = modelo->index(g, 0);
        for (int f = 0; f < modelo->rowCount(grupo); ++f) {
            if (modelo->index(f, estado, grupo).data().toString() != QLatin1String("Rechazado"))
                continue;
            // The call below takes no row, so the voucher has to be made current first.
            arbol->setCurrentIndex(modelo->index(f, motivo, grupo));
            v.cxGPendientesDBTableView1calc_consultaPropertiesStartClick();
            return;
        }
    }
    Error(QStringLiteral("no rejected voucher in the pending list"));
}

void Guion::ConfigurarObtenerCae(QWidget* dialogo)
{
    // The cast relies on Correr having checked the class with inherits().
    auto* destinos = static_cast<ui::TfrmDestinosImp*>(dialogo);
    // The first two books printed, the first one to files and the second on its own printer;
    // no mail, since the demo has no mail server.
    dialogo->findChild<QRadioButton*>(QStringLiteral("cxrbEmitirComp"))->setChecked(true);
    // click() also emits clicked(), which setChecked() does not, so whatever is connected to it
    // runs.
    dialogo->findChild<QCheckBox*>(QStringLiteral("cxcbimp"))->click();
    infra::ModeloDatos& libros = store::TdmFacturaElectronicaAR::Instancia().dxMDTalonarios();
    // Mail goes off for every book and printing from the third on; the first two keep the print
    // setting they had.
    for (int fila = 0; fila < libros.filas(); ++fila) {
        libros.asignar(fila, QLatin1String(store::kCampoMail), false);
        if (fila > 1)
            libros.asignar(fila, QLatin1String(store::kCampoImprime), false);
    }

    // The system's printer choice is shown and cancelled; the first book then prints to files,
    // as choosing "Print to File (PDF)" there would leave it.
    destinos->ElegirImpresora(0);
    libros.asignar(0, QLatin1String(store::kCampoCarpeta), carpetaPdf_);
    libros.asignar(0, QLatin1String(store::kCampoDestino), QString());
    Guardar(dialogo, QStringLiteral("obtener-cae"));
    Cerrar(dialogo, true);
}

void Guion::CapturarProgreso(QWidget* ventana)
{
    // Saved once it shows some vouchers done: it is refreshed between vouchers only.
    QPointer<QWidget> progreso(ventana);
    auto* reloj = new QTimer(this);
    connect(reloj, &QTimer::timeout, this, [this, progreso, reloj] {
        // Null once the progress window is gone, which ends the polling even if no picture was
        // taken.
        auto* actual = progreso ? progreso->findChild<QLabel*>(QStringLiteral("lblActual")) : nullptr;
        if (!actual || progresoGuardado_) {
            reloj->deleteLater();
            return;
        }
        // toInt() gives 0 for text that is not a number, so an empty label waits too; "5" is the
        // first value saved.
        if (actual->text().toInt() < 5)
            return;
        // Set before Guardar, which handles events and could let this same timer fire again in the
        // middle of the capture.
        progresoGuardado_ = true;
        Guardar(progreso, QStringLiteral("progreso"));
        reloj->stop();
        reloj->deleteLater();
    });
    // Interval 0 fires whenever the event queue has been emptied, so it gets its turn even in the
    // short moments when the work lets events through.
    reloj->start(0);
}

// Does nothing unless the environment names a folder, so normal runs are unaffected. It needs the
// QApplication to exist already, because qApp becomes the owner of the Guion.
void Instalar()
{
    const QString destino = qEnvironmentVariable("FEAR_CAPTURAS_DIR");
    if (destino.isEmpty())
        return;
    QString pdf = qEnvironmentVariable("FEAR_CAPTURAS_PDF");
    if (pdf.isEmpty())
        pdf = QDir(destino).filePath(QStringLiteral("pdf"));
    // Creates missing parents too, so with the default path it also makes the picture folder.
    QDir().mkpath(pdf);
    new Guion(destino, pdf, qApp);
}

}  // namespace capturas
