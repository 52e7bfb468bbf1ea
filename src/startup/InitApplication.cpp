/*
 * Carries the program from its command line to an exit status: Ejecutar builds the Qt application
 * and the session, maps the process number to a system identifier and starts either the windowed
 * run or the one without windows. TInitApp::Start installs the application handlers, logs in, runs
 * the version checks and then calls the subclass's CreateForms and RunApplication, in that order.
 * A refused login or an exception inside Start gives status 2; otherwise estado_ carries the
 * result out. The handlers report exceptions, open help pages and turn Enter into Tab. The session
 * must exist before Start, since login, checks and forms use it.
 */
#include "startup/InitApplication.h"

#include "platform/Ajustes.h"

#include "config/NvSysInfoGW.h"
#include "framework/Aplicacion.h"
#include "framework/Ayuda.h"
#include "framework/FrmAncestroInicial.h"
#include "framework/Internacionalizacion.h"
#include "framework/Mensajes.h"
#include "infra/CB4TableBR.h"
#include "infra/Excepciones.h"
#include "infra/TraduccionErrores.h"
#include "log/LogFile.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "startup/SinVentanas.h"
#include "store/dmFacturaElectronicaAR.h"
#include "ui/PaginasAyuda.h"
#include "ui/frmFacturaElectronicaAR.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace startup {

namespace {

// Shared by AppHelp and setAbridorAyuda; while it is empty, abrirAyuda falls back to the guide's
// viewer.
std::function<bool(const QString&)> abridorAyuda_;

bool abrirAyuda(const QString& archivo)
{
    if (abridorAyuda_)
        return abridorAyuda_(archivo);
    return framework::AbrirPaginaAyuda(archivo);
}

// The guide's page of a help context, in the folder of the application's help file (the
// guide's index); 0 is the index itself. Empty when the guide has no page for it.
QString paginaDeContexto(int contexto)
{
    const QString archivo = framework::TAplicacion::ArchivoAyuda();
    if (archivo.isEmpty() || contexto == 0)
        return archivo;
    // The page name is resolved against the index's folder, not the working directory. An empty
    // result makes AppHelp report a missing topic.
    const QString pagina = ui::PaginaAyuda(contexto);
    return pagina.isEmpty() ? QString() : QFileInfo(archivo).dir().filePath(pagina);
}

// The plain message box of the process entry.
void mensajeSimple(const QString& texto)
{
    // Ejecutar calls this before Start has installed any handler or title, so it uses a bare
    // QMessageBox with the application name. Without windows nobody could close the box, hence the
    // early return.
    if (sinventanas::Activo()) {
        sinventanas::Error(texto);
        return;
    }
    QMessageBox caja(QMessageBox::NoIcon, QCoreApplication::applicationName(), texto, QMessageBox::Ok);
    caja.exec();
}

// The windows whose own meaning of Enter stays: date and print-destination dialogs.
bool enDialogoPropio(const QWidget* control)
{
    // Walks up through the parents, across window borders too, so a control in a child window of
    // one of these dialogs also counts.
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const QString clase = QString::fromLatin1(w->metaObject()->className());
        // Drops the namespace, as className() gives the qualified name: "ui::TfrmDateTimeDlg"
        // becomes "TfrmDateTimeDlg". Without a colon lastIndexOf gives -1, so mid(0) keeps the
        // whole name. The comparison is exact, so renaming a dialog class means changing the
        // literal here.
        const QString nombre = clase.mid(clase.lastIndexOf(QLatin1Char(':')) + 1);
        if (nombre == QLatin1String("TfrmDateTimeDlg") || nombre == QLatin1String("TfrmPrntDestDlgBr"))
            return true;
    }
    return false;
}

// Qt's own dialogs keep Enter for their default button (accept the file, the printer, the
// answer), and so do the windows they open; the program's windows and dialogs do not.
bool enDialogoEstandar(const QWidget* control)
{
    static const char* const estandar[] = {
        "QFileDialog",          "QMessageBox",      "QInputDialog",       "QColorDialog",
        "QFontDialog",          "QProgressDialog",  "QErrorMessage",      "QWizard",
        "QAbstractPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog"};
    // Goes from window to owning window rather than widget by widget. inherits() looks at the base
    // classes as well, so a QPrintDialog matches through QAbstractPrintDialog.
    for (const QWidget* w = control->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        for (const char* clase : estandar)
            if (w->inherits(clase))
                return true;
    return false;
}

// Buttons, calendars, list views, multi-line editors and the menu bar keep their Enter.
bool conEnterPropio(const QWidget* control)
{
    // These types are tested on the focused control itself; the loop below looks for the ones that
    // matter as an ancestor.
    if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QListView*>(control) ||
        qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
        qobject_cast<const QMenuBar*>(control))
        return true;
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (qobject_cast<const QCalendarWidget*>(w))
            return true;
        // The viewport of a multi-line editor or a list view.
        if (w != control && (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
                             qobject_cast<const QListView*>(w)))
            return true;
        // The search ends at the control's own window, after that window has been tested too, so
        // an editor that owns a separate dialog does not claim the dialog's Enter.
        if (w->isWindow())
            break;
    }
    return false;
}

// The combo whose list is dropped down, if the Enter belongs to one. Another popup over a
// combo (its edit's context menu, a lookup's search orders) is not its list.
QComboBox* comboDesplegado(QWidget* foco)
{
    // First case: the focus is on the combo itself while its list is showing.
    if (auto* combo = qobject_cast<QComboBox*>(foco); combo && combo->view() && combo->view()->isVisible())
        return combo;
    // Second case: the focus may be inside the popup. The nearest combo above the popup decides,
    // and it counts only when the popup is the window that holds its list view.
    if (QWidget* popup = QApplication::activePopupWidget())
        for (QWidget* w = popup->parentWidget(); w; w = w->parentWidget())
            if (auto* combo = qobject_cast<QComboBox*>(w))
                return combo->view() && combo->view()->window() == popup ? combo : nullptr;
    return nullptr;
}

}  // namespace

// ---- Process entry

int LeerEntero(const QString& texto)
{
    // i moves past blanks, then the sign, then the base prefix; what remains must be digits to its
    // end. For example " -$1F" gives -31, while "12 " and "- 5" give 0 because of the blank.
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == QLatin1Char('+') || texto[i] == QLatin1Char('-')))
        negativo = texto[i++] == QLatin1Char('-');
    int base = 10;
    if (texto.mid(i, 1) == QLatin1String("$")) {
        base = 16;
        i += 1;
    } else if (texto.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    const QString digitos = texto.mid(i);
    if (digitos.isEmpty())
        return 0;
    // toLongLong would accept a second sign or surrounding blanks, so each character is checked
    // first. The limit of 127 rejects digits of other scripts, for which isDigit() is also true.
    for (const QChar c : digitos)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) || c.unicode() > 127)
            return 0;
    bool ok = false;
    const qint64 valor = digitos.toLongLong(&ok, base);
    // The limit applies to the magnitude before the sign is put back, so the negation below cannot
    // overflow. It also means that "-2147483648" gives 0, although an int could hold it.
    if (!ok || valor > std::numeric_limits<int>::max())
        return 0;
    return negativo ? -int(valor) : int(valor);
}

bool SistemaDeProceso(const QString& posicion5, int& sistema, QString& mensaje)
{
    // LeerEntero gives 0 for text that is not a number, which lands in the default case.
    // Hexadecimal works too: "$B85" is 2949 and selects system 1. On failure sistema is left
    // untouched, and on success mensaje is.
    switch (LeerEntero(posicion5)) {
    case 2949:
        sistema = 1;
        return true;
    case 2950:
        sistema = 23;
        return true;
    case 2951:
        mensaje = QStringLiteral("Proceso no disponible para Punto de Venta");
        return false;
    default:
        mensaje = QStringLiteral("Parámetros de ejecución incorrectos");
        return false;
    }
}

QString MayorMenor(const QString& version)
{
    const qsizetype primero = version.indexOf(QLatin1Char('.'));
    if (primero < 0)
        return {};
    // Without a second dot the minor part stays empty: "8.80" gives "8.", and "8.80.101" gives
    // "8.80". Without any dot the result is empty.
    const qsizetype segundo = version.indexOf(QLatin1Char('.'), primero + 1);
    const QString menor = segundo < 0 ? QString() : version.mid(primero + 1, segundo - primero - 1);
    return version.left(primero + 1) + menor;
}

// ---- Checks

void CheckAccessServerVersion()
{
    // No server, or a call that raises, leaves the version empty. Empty text sorts before the
    // minimum, so an unreachable server is refused with the same message as an old one.
    QString version;
    try {
        if (platform::ILogOn* servidor = session::Sesion().Logueo().Servidor())
            version = servidor->ServerVersion();
    } catch (const std::exception&) {
        version.clear();
    }
    if (version < kVersionMinimaServidor)
        throw infra::Exception(QStringLiteral("Se ha detectado una incompatibilidad en la versión del servidor de "
                                              "accesos.\rComuníquese con su proveedor del sistema para verificar "
                                              "esta situación."));
}

void CheckExecutablesVersion()
{
    QString version;
    try {
        if (platform::ILogOn* servidor = session::Sesion().Logueo().Servidor())
            version = servidor->ExecutablesVersion();
    } catch (const std::exception&) {
        version.clear();
    }
    // An empty version, from a missing server or a failed call, gives an empty result here and so
    // fails the check. Only major and minor must match: "8.80.5" passes and "8.81.0" does not.
    if (MayorMenor(version) != kVersionSuite)
        throw infra::Exception(QStringLiteral("Se ha detectado un error en la información de los ejecutables. "
                                              "\rComuníquese con su proveedor del sistema para verificar esta "
                                              "situación."));
}

void CheckDataVersion()
{
    auto& registro = platform::SettingsStore::Instancia();
    const QString& clave = platform::kRamaLlaves;
    // The key is created when it does not exist yet, so this check can write to the machine's
    // settings. The debug setting is consulted only when the key exists or could be created.
    const bool abierta =
        registro.keyExists(platform::Raiz::Maquina, clave) || registro.createKey(platform::Raiz::Maquina, clave);
    if (abierta && platform::ajustes::DebugQuil())
        return;
    infra::TCB4TableBR tabla(&session::Sesion().BaseEmpresa());
    tabla.setTableName(QStringLiteral("Version"));
    tabla.setReadOnly(true);
    tabla.open();
    // The last record of the table is the one that counts.
    tabla.last();
    // Only the first four characters after removing the dots are compared: "8.80.101" becomes
    // "880101" and then "8801". The stored value is trimmed but keeps its dots, so the table must
    // hold the version without them. An empty table gives an empty text and fails.
    const QString esperada = QString(kVersionDatos).remove(QLatin1Char('.')).trimmed().toUpper().left(4);
    const QString hallada =
        tabla.isEmpty() ? QString() : tabla.value(QStringLiteral("Version")).toString().trimmed().toUpper().left(4);
    if (hallada != esperada)
        throw infra::Exception(QStringLiteral("Verifique que la versión de datos sea la correcta o que no se "
                                              "encuentre modificada la estructura"));
}

// ---- Handlers

void AppException(const std::exception& error)
{
    // The translation may hide the cause (a driver's reason behind "Error de la base de
    // datos."): the log keeps the exception's own text.
    logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("AppException"), error);
    const QString texto = infra::TranslateExc(error);
    if (sinventanas::Activo()) {
        sinventanas::Error(texto);
        return;
    }
    framework::BrisaMessageBox(texto, framework::TAplicacion::Titulo(), framework::kMbOk);
}

bool AppHelp(int comando, int datos, bool& llamarAyuda)
{
    // llamarAyuda is both input and output: false on entry means there is nothing to do, and
    // leaving it true asks the caller to go on with the standard help.
    if (!llamarAyuda)
        return true;
    if (comando == 1 || comando == 8) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        bool abierta = false;
        try {
            const QString pagina = paginaDeContexto(datos);
            if (!pagina.isEmpty() && QFileInfo(pagina).isFile()) {
                abierta = abrirAyuda(pagina);
            } else {
                // The wait cursor is taken off while the message box is open and put back
                // afterwards, because the restore at the end expects one override to be in place.
                QGuiApplication::restoreOverrideCursor();
                framework::BrisaMessageBox(QStringLiteral("Tópico de la ayuda no encontrada"), QStringLiteral("Error"),
                                           framework::kMbIconError);
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                // Reported already: the standard help would only fail again on the same page.
                abierta = true;
            }
        } catch (...) {
            // A failure while looking up or opening the page is not passed on; llamarAyuda stays
            // true and the standard help gets its turn.
            abierta = false;
        }
        llamarAyuda = !abierta;
        QGuiApplication::restoreOverrideCursor();
    } else if (comando == 13) {
        // Command 13 opens nothing and only keeps the standard help from running.
        llamarAyuda = false;
    }
    return true;
}

// An empty function brings back the guide's viewer.
void setAbridorAyuda(std::function<bool(const QString&)> abridor) { abridorAyuda_ = std::move(abridor); }

void HandleEnterKey(QObject* receptor, QEvent* evento, bool& manejado)
{
    // Runs for the application's messages, so the cheap tests come first. The event type must be
    // checked before the cast to QKeyEvent below.
    if (evento->type() != QEvent::KeyPress || !receptor || !receptor->isWidgetType())
        return;
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
        return;
    // Enter keeps its usual meaning while there is no session or when the session has this
    // navigation turned off.
    if (!session::HaySesion() || !session::Sesion().NavegacionEnter())
        return;
    // The Tab goes to the focused widget, not to the receiver of the event; the receiver's window
    // stands in when nothing has the focus.
    QWidget* control = QApplication::focusWidget();
    if (!control)
        control = qobject_cast<QWidget*>(receptor)->window();
    if (!control)
        return;
    if (QComboBox* combo = comboDesplegado(control)) {
        // Enter on an open list must still choose: the highlighted row is taken, or the combo's
        // current one when nothing is highlighted, and the list is closed.
        const int fila =
            combo->view()->currentIndex().isValid() ? combo->view()->currentIndex().row() : combo->currentIndex();
        combo->hidePopup();
        combo->setCurrentIndex(fila);
        // From here on the combo is the target. The list view may have had the focus, and
        // conEnterPropio would then have left the Enter to it.
        control = combo;
    } else if (QApplication::activePopupWidget()) {
        // A menu (or any other popup) chooses with Enter; the control behind keeps its focus.
        return;
    }
    if (conEnterPropio(control) || enDialogoPropio(control) || enDialogoEstandar(control))
        return;
    // Processed after this message, as a posted key; the Enter itself is swallowed.
    QCoreApplication::postEvent(control,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, tecla->modifiers() & ~Qt::KeypadModifier));
    manejado = true;
}

// ---- Start-up

bool AutorizacionPorLineaComandos() { return session::LineaComandos::DelProceso().pedido.Pedido(); }

TInitApp::~TInitApp() = default;

void TInitApp::BeforeCreateForms() {}

void TInitApp::RunApplication()
{
    QWidget* principal = framework::TAplicacion::VentanaPrincipal();
    if (!principal)
        return;
    principal->show();
    // A window that closes itself while being shown leaves nothing to wait for, so the event loop
    // is not entered. The value of exec() is not used; the exit status comes from estado_.
    if (principal->isVisible())
        QApplication::exec();
}

int TInitApp::Start(int sistema, const QString& titulo, const QString& proceso)
{
    using framework::TAplicacion;
    try {
        // Initialization comes before the BeforeStart hook, and both run inside the try, so a
        // failure in either is shown and ends with status 2.
        TAplicacion::Inicializar();
        BeforeStart();
        TAplicacion::setTitulo(titulo);
        QGuiApplication::setApplicationDisplayName(titulo);
        TAplicacion::OnException = AppException;
        TAplicacion::OnHelp = AppHelp;
        TAplicacion::OnMessage = HandleEnterKey;
        session::TLogueoBr& logueo = session::Sesion().Logueo();
        logueo.setProcesoNumero(proceso);
        const QString directorio = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
        QString mensaje;
        // The checks need the logged-in session. The first one that fails raises, which skips the
        // remaining checks and the creation of the forms.
        if (logueo.Ingresar(sistema, directorio, mensaje)) {
            CheckAccessServerVersion();
            CheckExecutablesVersion();
            CheckDataVersion();
            BeforeCreateForms();
            CreateForms();
            RunApplication();
        } else {
            estado_ = 2;
            // A login that asks for silence shows no text but still ends with status 2.
            if (!logueo.SinMensaje()) {
                // A status without a text of its own still reaches the user, with its number.
                const QString texto = mensaje.isEmpty()
                                          ? QStringLiteral("El servidor de accesos no permitió el ingreso (estado %1).")
                                                .arg(logueo.Status())
                                          : mensaje;
                if (sinventanas::Activo())
                    sinventanas::Error(texto);
                else
                    framework::BrisaMessageBox(texto, QString(), framework::kMbIconError);
            }
        }
        TAplicacion::QuitarManejadores();
    } catch (const std::exception& error) {
        TAplicacion::MostrarExcepcion(error);
        return 2;
    }
    return estado_;
}

// Defined here because the header only declares the window class, and the unique_ptr needs the
// complete type to delete it.
Tapp::~Tapp() = default;

void Tapp::CreateForms()
{
    // The data module is created before the window. ventana_ owns the window, while TAplicacion
    // gets a plain pointer that TInitApp::RunApplication shows later.
    store::TdmFacturaElectronicaAR::Crear(session::Sesion().Edicion());
    ventana_.reset(framework::TFrmAncestroInicial::Crear<ui::TfrmFacturaElectronicaAR>());
    framework::TAplicacion::setVentanaPrincipal(ventana_.get());
}

void Tapp::RunApplication()
{
    TInitApp::RunApplication();
    // The suite's shell reads the outcome of a command-line authorization from the status.
    if (ventana_ && AutorizacionPorLineaComandos())
        estado_ = ventana_->EstadoSalida();
}

int Ejecutar(int argc, char** argv)
{
    // Decided before the QApplication exists: Qt picks its platform plugin in that constructor, so
    // setting the variable later would have no effect.
    const bool sinVentanas = sinventanas::Detectar();
    if (sinVentanas)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    if (sinVentanas)
        sinventanas::Activar();
    framework::InstalarTraduccionesQt();
    session::CrearSesion();
    config::TNvSysInfo::LeerTiemposServicio();

    // Read once here; every part of the program takes it from there.
    session::LineaComandos::Establecer(QCoreApplication::arguments());
    const session::LineaComandos& linea = session::LineaComandos::DelProceso();
    // Starts at 2, so the two branches that refuse to run need not set it.
    int estado = 2;
    int sistema = 0;
    QString mensaje;
    if (!SistemaDeProceso(linea.proceso, sistema, mensaje)) {
        mensajeSimple(mensaje);
    } else if (sinVentanas && !linea.pedido.Pedido()) {
        sinventanas::Error(QStringLiteral("Sin pantalla el programa sólo autoriza desde la línea de comandos: indique "
                                          "el tipo de comprobante (posición 6) y su número o el primero del rango "
                                          "(posición 7)."));
    } else if (sinVentanas) {
        TappSinVentanas app;
        estado = app.Start(sistema, kTituloAplicacion, linea.proceso);
    } else {
        // The program object lives only inside this block, so its window is destroyed before
        // DestruirSesion below and while the QApplication still exists.
        Tapp app;
        estado = app.Start(sistema, kTituloAplicacion, linea.proceso);
    }
    session::DestruirSesion();
    return estado;
}

}  // namespace startup
