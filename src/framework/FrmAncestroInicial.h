#pragma once

#include "framework/ActionList.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QComboBox;
class QEventLoop;
class QMenu;
class QStatusBar;

namespace platform {
class SettingsStore;
}

namespace framework {

class TDBLookupComboBoxBr;

// Touch mode of this user ("TouchScreenMode"): on-screen keyboards open by themselves.
bool ModoTactil();
// The class name without its namespace: the keys of a window's settings and keyboards.
QString NombreClase(const QObject* objeto);

// Modal results, as the platform's.
constexpr int kMrNone = 0;
constexpr int kMrOk = 1;
constexpr int kMrCancel = 2;
constexpr int kMrAbort = 3;
constexpr int kMrRetry = 4;
constexpr int kMrIgnore = 5;
constexpr int kMrYes = 6;
constexpr int kMrNo = 7;

// The text the show traps append to the error of a window that could not open.
inline const QString kNoSeRealizoAccion = QStringLiteral(" No se pudo realizar la acción solicitada.");

// Root of every window of the process: busy cursor, action timing, shortcuts from the
// shortcut table, Escape, help, per-window settings, lookup preparation, work-area fitting,
// database errors while opening.
//
// Windows are created with Crear<T>(...): construction, then the create handler (DoCreate),
// which calls the virtual FormCreate of the most derived class. FormShow runs on every
// showing, inside the DoShow trap.
class TFrmAncestroInicial : public QMainWindow {
    Q_OBJECT

public:
    explicit TFrmAncestroInicial(QWidget* parent = nullptr);
    ~TFrmAncestroInicial() override;  // the destroy handler

    template <class T, class... A>
    static T* Crear(A&&... args)
    {
        T* ventana = new T(std::forward<A>(args)...);
        try {
            ventana->DoCreate();
        } catch (...) {
            delete ventana;
            throw;
        }
        return ventana;
    }
    // The create handler, inside the platform's trap: what it raises is shown by the
    // application and the window goes on existing.
    virtual void DoCreate();

    // Shows the window modally (the other windows of the application wait) until it closes
    // or gets a modal result, and returns that result: kMrCancel when it was closed without
    // one. What the show step raised passes on from here.
    int ShowModal();
    // A result other than kMrNone closes a modal window.
    void setResultadoModal(int resultado);
    int ResultadoModal() const { return resultadoModal_; }
    // show(), then raises again what escaped the show step (plain show() hands it to
    // TAplicacion::MostrarExcepcion instead).
    void Mostrar();

    TActionList* actLst() const { return actLst_; }
    QAction* actSiguienteCampo = nullptr;
    QAction* ActAceptar = nullptr;
    QAction* actCancelar = nullptr;
    QAction* actConfigurarTeclas = nullptr;
    QAction* ActOnScreenKeyboard = nullptr;
    QAction* ActOnScreenNumPad = nullptr;
    QAction* ActPopUp = nullptr;
    QAction* ActOnScreenKeyboardFull = nullptr;
    QAction* actAyuda = nullptr;

    void IniciarEspera();
    void TerminarEspera();
    int Espera() const { return espera_; }
    void ActualizarBarraEstado(QStatusBar* barra, bool conLogin);
    bool EnfocarControl(QWidget* control);
    // Runs every update rule of every action list now (also done when idle).
    void ActualizarAcciones();

    QString ClaveTeclas();
    QString ClaveFormulario();
    void setClaveTeclas(const QString& clave) { claveTeclas_ = clave; }
    void setClaveFormulario(const QString& clave) { claveFormulario_ = clave; }
    const QList<TActionList*>& ListasAcciones() const { return listasAcciones_; }
    int ContextoAyuda() const { return contextoAyuda_; }
    void setContextoAyuda(int contexto) { contextoAyuda_ = contexto; }
    bool AccionesSuspendidas() const { return accionesSuspendidas_; }
    void setAccionesSuspendidas(bool suspendidas) { accionesSuspendidas_ = suspendidas; }
    // The settings key of this window (current user).
    QString ClaveConfiguracion();

    virtual void ApilarControles(const QList<QWidget*>& controles, QWidget* contenedor, int extra);
    virtual bool EsClavePrincipal();
    virtual bool EsFormularioPrincipal();
    virtual void CargarTeclas();
    virtual void CargarTeclasUnaVez();
    virtual void MostrarProcesando(const QString& texto, bool terminar);
    virtual void AjustarPosicion();
    // The arithmetic of AjustarPosicion for a work area and a window size; `teclado` is touch
    // mode with TecladoAutomatico. `disenada`: the window goes to (izquierda, arriba) instead
    // of the desktop centre.
    struct Ubicacion {
        int izquierda = 0;
        int arriba = 0;
        bool disenada = false;
    };
    static Ubicacion CalcularUbicacion(const QRect& areaTrabajo, const QSize& tamano, bool teclado, int modoTeclado,
                                       int ladoTeclado);
    virtual void ConfigurarTeclas(bool restaurarSistema);
    virtual void PrepararConfigTeclas(QWidget* dialogo);
    virtual void MostrarResultados(const QStringList& lista);
    virtual void AlEstarOcioso();
    virtual void AlRecibirMensaje(QObject* receptor, QEvent* evento, bool& manejado);
    virtual void LeerConfiguracion();
    virtual void GrabarConfiguracion();
    virtual void LeerDeRegistro(platform::SettingsStore& registro, const QString& clave);
    virtual void GrabarEnRegistro(platform::SettingsStore& registro, const QString& clave);
    virtual void PrepararMenuOrden(TDBLookupComboBoxBr* combo);
    virtual void ConfigurarLookup(TDBLookupComboBoxBr* combo);
    virtual void CrearItemsOrden(TDBLookupComboBoxBr* combo, const QStringList& campos);
    virtual QStringList SepararCampos(const QString& texto);
    virtual void AlElegirOrdenMemoria(QAction* item);
    virtual void PrepararComponentes(QWidget* dueno);
    virtual void LimpiarLookup(TDBLookupComboBoxBr* combo);
    virtual QString PosicionTeclado();
    virtual QString PosicionTecladoNumerico();
    virtual bool MostrarSplash() { return true; }
    virtual void MostrarAyuda();
    virtual void CerrarConEscape(QWidget* ventana);
    virtual bool PuedeCerrarConEscape() { return true; }
    virtual bool EscapeHabilitado() { return true; }
    virtual QString TextoTeclas();
    // The order of each action of window `clave` in the shortcut table `tabla`.
    static QString SentenciaTeclas(const QString& tabla, const QString& clave);
    virtual bool TextoAccion(QAction* accion, QString& texto);
    virtual QString TextoTeclasDefecto() { return {}; }
    virtual void PrepararComponentesUnaVez(QWidget* dueno);

protected:
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormDeactivate();
    // The show step with its trap for database errors (Escape, Ctrl/Alt, localisation...).
    virtual void DoShow();
    // Runs before any action of the window's lists; true marks it handled.
    virtual bool actLstExecute(QAction* accion);
    virtual bool actLstUpdate(QAction* accion);
    // Names a window made by Crear after its class, as the suite's form names go
    // ("TfrmX" -> "frmX"), unless it has a name already.
    void NombrarPorClase();

    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // The Escape rule of the key preview; true when the key was used up.
    bool ManejarEscape();

    // Start-up pieces of the main window and the on-screen keyboards
    // (FrmAncestroInicialVentanas.cpp).
    void SplashMostrar(const QString& texto);
    void SplashCerrar();
    void ControlarVersionConfiguracion();
    void AbrirTeclado(int modo);
    void CerrarTeclados();
    void SuspenderTeclados();  // before a modal loop
    void ReanudarTeclados();   // after it
    // The chosen search orders, saved by the destroy handler (FrmAncestroInicialOrden.cpp).
    void GrabarOrdenes();
    // The calling-process option of the command line, into the session.
    void LeerProcesoLlamador();

    TActionList* actLst_ = nullptr;
    QString AccionEnCurso;
    QElapsedTimer InicioAccion;
    bool EsPrincipal = false;
    bool PrimeraActivacion = true;
    bool TecladoAutomatico = false;
    int ModoTeclado = 0;
    int LadoTeclado = 0;

private:
    int espera_ = 0;
    QString claveTeclas_, claveFormulario_;
    QList<TActionList*> listasAcciones_;
    QList<QAction*> itemsOrden_;
    bool accionesSuspendidas_ = false;
    bool teclasCargadas_ = false;
    bool componentesPreparados_ = false;
    int contextoAyuda_ = 0;
    int resultadoModal_ = 0;
    QPointer<QWidget> splash_;
    QPointer<QWidget> ventanaProcesando_;
    QStringList tecladosSuspendidos_;
    // The class name the window's keyboards run under, taken while the whole window exists:
    // the destroy handler runs in this class, where the descendant's name is gone.
    QString claseTeclados_;
    QString ClaseTeclados();
    bool cursorEspera_ = false;
    bool mostrando_ = false;
    bool mostrarPropaga_ = false;
    bool manejadoresInstalados_ = false;
    QString manejadorVentana_;
    QEventLoop* bucleModal_ = nullptr;
    std::exception_ptr errorAlMostrar_;
    std::function<void(QObject*, QEvent*, bool&)> mensajeAnterior_;
};

// The busy cursor of a window for one step: IniciarEspera now, TerminarEspera at the end of
// the scope, whatever happens in it.
class TEspera {
public:
    explicit TEspera(TFrmAncestroInicial* ventana) : ventana_(ventana) { ventana_->IniciarEspera(); }
    ~TEspera()
    {
        if (ventana_)
            ventana_->TerminarEspera();
    }
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;

private:
    QPointer<TFrmAncestroInicial> ventana_;
};

}  // namespace framework
