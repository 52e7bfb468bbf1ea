/*
 * Holds the parts of a window that deal with other windows and processes: the splash, the progress
 * and result windows, the on-screen keyboards, and the check of the saved settings' version at
 * start-up. Keyboards are separate processes, known to the session's process manager by program
 * and a key made of window class and keyboard type. SuspenderTeclados stops the running ones and
 * notes how they were started, and ReanudarTeclados starts them again from those notes, so the two
 * calls belong in that order around a modal loop.
 */
#include "framework/FrmAncestroInicial.h"

#include "platform/Ajustes.h"

#include "framework/Aplicacion.h"
#include "framework/FrmLogRepos.h"
#include "framework/Mensajes.h"
#include "framework/VersionConfiguracion.h"
#include "framework/frmAvi.h"
#include "framework/frmBrisaSplash.h"
#include "platform/SettingsStore.h"
#include "session/AdministraProcesos.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace framework {

namespace {

const QString kProgramaTecladoDefecto = QStringLiteral("PRTECLADO.EXE");
// The executables version when no access server answers (tests, command line without login).
const QString kVersionEjecutables = QStringLiteral("8.80.101");

// These suffixes complete the process keys. Opening, suspending and closing must use the same
// ones, or a running keyboard is not found again.
const QString kNumerico = QStringLiteral("NUMERICO");
const QString kAlfanumerico = QStringLiteral("ALFANUMERICO");
const QString kCompleto = QStringLiteral("FULL");

// The on-screen keyboard program is a setting of the installation.
QString ProgramaTeclado()
{
    const QString programa = platform::ajustes::ProgramaTeclado();
    return programa.isEmpty() ? kProgramaTecladoDefecto : programa;
}

// Height of the title bar with the top border. For a child widget both rectangles are equal and
// the result is 0.
int CaptionAltura(const QWidget* ventana) { return ventana->geometry().top() - ventana->frameGeometry().top(); }

}  // namespace

bool ModoTactil()
{
    // Anything but an empty or negative value switches touch mode on: " no " is trimmed and raised
    // to "NO", which is off, while "S" or "1" is on.
    const QString valor = platform::ajustes::ModoPantallaTactil().trimmed().toUpper();
    return !(valor.isEmpty() || valor == QLatin1String("0") || valor == QLatin1String("N") ||
             valor == QLatin1String("NO") || valor == QLatin1String("F") || valor == QLatin1String("FALSE"));
}

// --- settings version ---

std::optional<int> NumeroVersion(const QString& version)
{
    // Packs a version into one comparable number: "8.80.101" gives 8 * 100000 + 80 * 1000 + 101 =
    // 880101. Missing or empty parts count as 0, so an empty version gives 0. The order holds
    // while the second part stays below 100 and the last below 1000.
    const QStringList partes = version.split(QLatin1Char('.'));
    auto parte = [&](int i) { return i < partes.size() ? partes[i].trimmed() : QString(); };
    int numeros[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const QString texto = parte(i);
        if (texto.isEmpty())
            continue;
        bool ok = false;
        numeros[i] = texto.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // The last part is whatever follows the second dot.
    const QString resto = partes.size() > 2 ? partes.mid(2).join(QLatin1Char('.')).trimmed() : QString();
    bool ok = false;
    int ultimo = resto.toInt(&ok);
    if (!ok)
        ultimo = 0;
    return numeros[0] * 100000 + numeros[1] * 1000 + ultimo;
}

const QList<ClavesPorVersion>& ClavesVersionSuite()
{
    // The thresholds are in the form NumeroVersion returns: 850102 is 8.50.102.
    static const QList<ClavesPorVersion> listas = {{850000, {}}, {850102, {}}, {860000, {}}, {870001, {}}};
    return listas;
}

void ControlarVersion(const QString& clave, const QString& actual, const QList<ClavesPorVersion>& listas)
{
    platform::SettingsStore& registro = platform::SettingsStore::Instancia();
    const QString guardada = registro.readString(platform::Raiz::Usuario, clave, QStringLiteral("Version"));
    if (guardada == actual)
        return;
    const std::optional<int> numero = NumeroVersion(guardada);
    // An unreadable stored version is left as it is: no key is deleted and the new version is not
    // written.
    if (!numero)
        return;
    QString base = clave;
    if (!base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('\\');
    for (const ClavesPorVersion& lista : listas) {
        // A list applies to settings older than its threshold. A stored 8.50.101 gives 850101,
        // which skips 850000 and takes the lists of 850102, 860000 and 870001.
        if (*numero >= lista.umbral)
            continue;
        for (const QString& ventana : lista.claves)
            registro.deleteKey(platform::Raiz::Usuario, base + ventana);
    }
    // Written last, so if a deletion throws, the old version stays and the tidy-up runs again at
    // the next start.
    registro.writeString(platform::Raiz::Usuario, clave, QStringLiteral("Version"), actual);
}

void TFrmAncestroInicial::ControlarVersionConfiguracion()
{
    try {
        if (!session::HaySesion())
            return;
        auto& sesion = session::Sesion();
        QString actual = kVersionEjecutables;
        if (platform::ILogOn* servidor = sesion.Logueo().Servidor())
            actual = servidor->ExecutablesVersion();
        ControlarVersion(sesion.ClaveBarraHerramientas(QString()), actual, ClavesVersionSuite());
    } catch (...) {
        // Old window layouts only cost a tidy-up; nothing here may stop the start.
    }
}

// --- splash ---

void TFrmAncestroInicial::SplashMostrar(const QString& texto)
{
    if (!MostrarSplash())
        return;
    // splash_ is a QPointer, so it turns null if the splash has been destroyed, and a new one is
    // then built.
    auto* splash = qobject_cast<TfrmBrisaSplash*>(splash_);
    if (!splash) {
        splash = new TfrmBrisaSplash(nullptr);
        splash_ = splash;
    }
    splash->setWindowTitle(QStringLiteral("Iniciando... ") + TAplicacion::Titulo());
    splash->lblIniciando()->setText(texto);
    splash->show();
    // Lets the splash paint while the start-up code holds the thread. Other pending events are
    // delivered too, so their handlers can run in the middle of the start.
    QCoreApplication::processEvents();
}

void TFrmAncestroInicial::SplashCerrar()
{
    if (splash_)
        splash_->close();
}

// --- processing and results windows ---

void TFrmAncestroInicial::MostrarProcesando(const QString& texto, bool terminar)
{
    auto* avi = qobject_cast<TfrmAvi*>(ventanaProcesando_);
    if (!avi) {
        avi = new TfrmAvi(this);
        ventanaProcesando_ = avi;
    }
    avi->setWindowTitle(texto);
    avi->show();
    // Paints at once, without waiting for the event loop, which a caller busy with its work does
    // not reach.
    avi->repaint();
    avi->Iniciar();
    if (terminar) {
        avi->Detener();
        avi->close();
    }
}

void TFrmAncestroInicial::MostrarResultados(const QStringList& lista)
{
    // One message fits a plain box, several go to the log window, and an empty list shows nothing.
    if (lista.size() == 1) {
        BrisaMessageBox(lista.first(), TAplicacion::Titulo(), kMbOk);
        return;
    }
    if (lista.isEmpty())
        return;
    TFrmLogRepos log(this);
    log.setWindowTitle(QStringLiteral("Resultados "));
    log.setMensajes(lista);
    log.exec();
}

// --- stacked controls ---

void TFrmAncestroInicial::ApilarControles(const QList<QWidget*>& controles, QWidget* contenedor, int extra)
{
    const QColor plata(192, 192, 192);
    const QColor cara = QApplication::palette().color(QPalette::Window);
    int arriba = 2;
    int alturas = 0;
    bool plateado = true;
    for (QWidget* control : controles) {
        // isHidden() is true for controls hidden explicitly, so the stacking also works before the
        // window is shown. Skipped controls use up no colour, which keeps the stripes alternating.
        if (!control || control->isHidden())
            continue;
        control->move(control->x(), arriba);
        QPalette paleta = control->palette();
        paleta.setColor(QPalette::Window, plateado ? plata : cara);
        control->setPalette(paleta);
        // Without this a child widget does not paint its own Window colour, and the stripe would
        // not show.
        control->setAutoFillBackground(true);
        plateado = !plateado;
        arriba += control->height();
        alturas += control->height();
    }
    // Heights of 30 and 20 place the controls at 2 and 32 and make the container extra + 53 high.
    if (contenedor)
        contenedor->resize(contenedor->width(), extra + alturas + 3);
}

// --- on-screen keyboards ---

QString TFrmAncestroInicial::PosicionTeclado()
{
    // Gives top, height, right edge and width of the focused control, or of the window when
    // nothing has the focus. A control 150 wide and 25 high at screen point (100, 200) gives "200
    // 25 250 150".
    const QWidget* control = focusWidget() ? focusWidget() : this;
    const QPoint origen = control->mapToGlobal(QPoint(0, 0));
    int arriba = origen.y();
    if (control->isWindow())
        arriba -= CaptionAltura(control);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(arriba)
        .arg(control->height())
        .arg(origen.x() + control->width())
        .arg(control->width());
}

QString TFrmAncestroInicial::PosicionTecladoNumerico()
{
    const QRect marco = frameGeometry();
    const int arriba = mapToGlobal(QPoint(0, 0)).y() - CaptionAltura(this);
    // Top and right edge of the window with its frame. The edge is x plus width because
    // QRect::right() is one pixel less.
    return QStringLiteral("%1 0 %2 0 N").arg(arriba).arg(marco.x() + marco.width());
}

QString TFrmAncestroInicial::ClaseTeclados()
{
    if (claseTeclados_.isEmpty())
        claseTeclados_ = NombreClase(this);
    return claseTeclados_;
}

void TFrmAncestroInicial::AbrirTeclado(int modo)
{
    if (!session::HaySesion())
        return;
    // The key holds the class, not the single window, so two windows of one class share a keyboard
    // of each type.
    session::TAdministraProcesos& procesos = session::Sesion().Procesos();
    const QString programa = ProgramaTeclado();
    const QString clase = ClaseTeclados();
    QString clave, parametros;
    switch (modo) {
    case 1:
        // Outside touch mode the suite offers its calculator instead, which this process has not.
        if (!ModoTactil())
            return;
        clave = clase + kNumerico;
        parametros = PosicionTecladoNumerico();
        break;
    case 3:
        clave = clase + kCompleto;
        parametros = PosicionTeclado() + QStringLiteral(" F");
        break;
    case 4:
        clave = clase + kAlfanumerico;
        parametros = PosicionTeclado();
        break;
    default:
        return;
    }
    // A keyboard already running under this key is left alone, and its position is not updated.
    if (procesos.ProcesoActivo(programa, clave))
        return;
    procesos.EjecutarProceso(programa, parametros, clave);
}

// A window that never started a keyboard has none to close.
void TFrmAncestroInicial::CerrarTeclados()
{
    // Reads the field directly: ClaseTeclados() would fill an empty one, in the destroy handler
    // with the name of this base class.
    if (!session::HaySesion() || claseTeclados_.isEmpty())
        return;
    session::TAdministraProcesos& procesos = session::Sesion().Procesos();
    const QString programa = ProgramaTeclado();
    const QString& clase = claseTeclados_;
    for (const QString& tipo : {kNumerico, kAlfanumerico, kCompleto})
        procesos.CerrarProceso(programa, clase + tipo);
}

// tecladosSuspendidos_ holds key and parameters of each keyboard stopped, in pairs.
void TFrmAncestroInicial::SuspenderTeclados()
{
    tecladosSuspendidos_.clear();
    if (!session::HaySesion())
        return;
    session::TAdministraProcesos& procesos = session::Sesion().Procesos();
    const QString programa = ProgramaTeclado();
    const QString clase = ClaseTeclados();
    for (const QString& tipo : {kAlfanumerico, kNumerico, kCompleto}) {
        const QString clave = clase + tipo;
        if (!procesos.ProcesoActivo(programa, clave))
            continue;
        // The parameters are taken while the process is still running, before the next line closes
        // it.
        tecladosSuspendidos_ << clave << procesos.ParametrosProceso(programa, clave);
        procesos.CerrarProceso(programa, clave);
    }
}

void TFrmAncestroInicial::ReanudarTeclados()
{
    // The list is copied and emptied first, so a second call, or one after a failed start, does
    // not launch the same keyboards again.
    const QStringList suspendidos = tecladosSuspendidos_;
    tecladosSuspendidos_.clear();
    if (!session::HaySesion())
        return;
    session::TAdministraProcesos& procesos = session::Sesion().Procesos();
    const QString programa = ProgramaTeclado();
    // Each pair is key, then parameters, the reverse of the order EjecutarProceso takes. The
    // keyboards return with their old parameters, even if the focus has moved since.
    for (qsizetype i = 0; i + 1 < suspendidos.size(); i += 2)
        procesos.EjecutarProceso(programa, suspendidos[i + 1], suspendidos[i]);
}

}  // namespace framework
