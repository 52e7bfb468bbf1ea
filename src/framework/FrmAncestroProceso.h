#pragma once

#include "framework/FrmAncestroConsultas.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;

namespace framework {

// The main dataset of a data-entry window: browsing as TDataSetPrincipal, plus the editing
// state and the record operations the accept, cancel, new and delete actions use.
class TDataSetProceso : public TDataSetPrincipal {
public:
    virtual bool Vacio() const = 0;
    virtual bool EnEdicion() const = 0;  // insert or edit state
    virtual void Cancelar() = 0;
    virtual void Eliminar() = 0;  // the current record
    virtual void Agregar() = 0;   // append, leaving the dataset in insert state
};

// Base of the data-entry windows: editing state, optional main dataset, the record actions
// with their enablement rules, the menu bar and the "Utiles" tool bar (layout kept per window
// in the settings store) and a three-panel status bar.
//
// Descendants set DataSetPrincipal, call SetModoEdicion(true) when the user starts changing
// data and override the hooks. Their forms declare only the central widget: the bars, the
// status bar and BtnAuxiliar belong to this class.
class TfrmAncestroProceso : public TFrmAncestroInicial {
    Q_OBJECT

public:
    explicit TfrmAncestroProceso(QWidget* parent = nullptr);
    ~TfrmAncestroProceso() override;

    // The create handler without the trap: what it raises reaches whoever creates the window.
    void DoCreate() override;

    TDataSetProceso* DataSetPrincipal = nullptr;  // never owned
    bool Aceptado = false;
    bool PuedeSalir = false;
    bool CerrarAlMostrar = false;  // showing the window closes it at once

    bool ModoEdicion() const { return modoEdicion_; }

    // ActAceptar, actCancelar, actConfigurarTeclas, actAyuda, ActOnScreenKeyboard,
    // ActOnScreenNumPad, ActPopUp and ActOnScreenKeyboardFull are inherited.
    QAction* actEliminar = nullptr;
    QAction* actBuscar = nullptr;
    QAction* actNuevo = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actSalir = nullptr;
    QAction* actImprimir = nullptr;
    QAction* actActualizar = nullptr;
    QAction* actVerItemMenu = nullptr;     // tag 1; carries the Ver1 submenu
    QAction* actConfigItemMenu = nullptr;  // tag 1; carries the dxBarConfig submenu

    // Takes the focus only to commit a pending edit before an action.
    QPushButton* BtnAuxiliar = nullptr;
    // Panels 0, 1 and 2 are the labels of StatusBar1, initial widths 80, 80 and 50.
    QStatusBar* StatusBar1 = nullptr;
    QList<QLabel*> PanelesEstado;

    // Bars: the menu bar ("Main Menu") holds Archivo1, Ver1, dxBarConfig and Ayuda1 (the
    // actAyuda button); the tool bar "Utiles" holds the record actions.
    QMenu* Archivo1 = nullptr;
    QMenu* Ver1 = nullptr;
    QMenu* dxBarConfig = nullptr;
    QAction* Ayuda1 = nullptr;
    QToolBar* Utiles = nullptr;
    // Captions of the bar categories: "Archivo", "Ver", "Menúes", "Ayuda", "Configuración".
    QStringList CategoriasBarras;

    // Null gives false. Records the first and last container; focuses only a visible,
    // enabled control.
    bool EnfocarContenedor(QWidget* control);

    virtual void actNuevoUpdate(QAction* accion);
    virtual void actEliminarUpdate(QAction* accion);
    // Saves the tool-bar layout under ClaveConfiguracion(); raises infra::Exception
    // "Fallo la grabación en la registry de la barra de botones." when it cannot.
    virtual void GrabarBarraBotones();
    virtual bool PuedeAceptar();
    virtual bool PuedeCancelar();
    virtual bool PuedeNuevo();
    virtual bool PuedeBuscar();
    virtual bool PuedeAnterior();
    virtual bool PuedeUltimo();
    virtual bool PuedeSiguiente();
    virtual bool PuedePrimero();
    virtual bool PuedeEliminar();
    virtual void AntesCancelar() {}
    virtual void AntesAceptar() {}
    virtual void DespuesAceptar() {}
    virtual void DespuesCancelar() {}
    virtual QString MensajeEliminar();
    virtual void OcultarAccionesEstandar();
    virtual void OcultarNavegacion();
    virtual void OcultarEdicion();
    virtual void OcultarTeclados();
    virtual void OcultarMenuEmergente();
    virtual void OcultarConfigurarTeclas();
    virtual void EnfocarInicial();
    virtual bool EstaEditando();
    virtual void Grabar() {}
    virtual void Refrescar();
    virtual void Buscar() {}
    virtual void CancelarEdicion();
    virtual void EliminarRegistro();
    virtual void Imprimir() {}
    virtual void NuevoRegistro();
    virtual void IrPrimero();
    virtual void IrUltimo();
    virtual void IrSiguiente();
    virtual void IrAnterior();
    virtual void SetModoEdicion(bool modo);
    virtual void OperacionReservada() {}
    virtual void AgregarBotonesUtiles();
    virtual bool UsarIconosGrandes() { return true; }

    void ConfigurarTeclas(bool restaurarSistema) override;
    void GrabarConfiguracion() override;
    bool PuedeCerrarConEscape() override;
    bool EscapeHabilitado() override { return true; }
    QString TextoTeclasDefecto() override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void DoShow() override;
    // Commit before every action: the focus goes to BtnAuxiliar; a control that keeps it
    // stops the action.
    bool actLstExecute(QAction* accion) override;
    void closeEvent(QCloseEvent* evento) override;

    // The action rules.
    virtual void ActAceptarExecute();
    virtual void actCancelarExecute();
    virtual void actEliminarExecute();
    virtual void actBuscarExecute();
    virtual void actNuevoExecute();
    virtual void actFirstExecute();
    virtual void actPriorExecute();
    virtual void actNextExecute();
    virtual void actLastExecute();
    virtual void actActualizarExecute();
    virtual void actImprimirExecute();
    virtual void actSalirExecute();
    virtual void actVerItemMenuExecute();
    virtual void actConfigItemMenuExecute();

    // The large or small icon size of the tool bar, after UsarIconosGrandes.
    void ElegirIconos();

    QPointer<QWidget> PrimerContenedor;
    QPointer<QWidget> UltimoContenedor;

private:
    void CrearAcciones();
    void CrearBarras();
    void CargarBarraBotones();
    void Mover(void (TfrmAncestroProceso::*mover)(), QAction* desactivar1, QAction* desactivar2);
    void DevolverFoco(QWidget* anterior);
    static bool SubmenuConItems(QMenu* menu);

    bool modoEdicion_ = false;
};

}  // namespace framework
