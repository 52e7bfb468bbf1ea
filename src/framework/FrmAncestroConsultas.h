#pragma once

#include "framework/FrmAncestroInicial.h"

class QPushButton;
class QToolBar;

namespace framework {

// What the navigation and refresh actions work on; windows that list data give one.
class TDataSetPrincipal {
public:
    virtual ~TDataSetPrincipal() = default;
    virtual bool Abierto() const = 0;
    virtual bool AlInicio() const = 0;      // BOF
    virtual bool AlFinal() const = 0;       // EOF
    virtual bool EnNavegacion() const = 0;  // browse state
    virtual void Primero() = 0;
    virtual void Ultimo() = 0;
    virtual void Siguiente() = 0;
    virtual void Anterior() = 0;
    virtual void Refrescar() = 0;
};

// Base of windows that list and browse data: navigation, refresh, print, profile and
// query parameters, the menu bar and the "Utiles" tool bar, BtnAuxiliar.
class TfrmAncestroConsultas : public TFrmAncestroInicial {
    Q_OBJECT

public:
    explicit TfrmAncestroConsultas(QWidget* parent = nullptr);

    TDataSetPrincipal* DataSetPrincipal = nullptr;
    bool CerrarAlMostrar = false;

    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actImprimir = nullptr;
    QAction* actActualizar = nullptr;
    QAction* actVerItemMenu = nullptr;
    QAction* actConfigItemMenu = nullptr;
    QAction* ActPerfil = nullptr;
    QAction* ActConfigConsulta = nullptr;

    QPushButton* BtnAuxiliar = nullptr;
    // Bars: "Main Menu" is the window's menu bar; its submenus and the "Utiles" tool bar.
    QMenu* Ver1 = nullptr;
    QMenu* dxBarConfig = nullptr;
    QMenu* dxBarSubItemPerfil = nullptr;
    QMenu* Ayuda1 = nullptr;
    QToolBar* Utiles = nullptr;

    // Null gives false. Records the first and last container; focuses only a visible,
    // enabled control (EnfocarControl, which also opens enclosing tab pages).
    bool EnfocarContenedor(QWidget* control);

    virtual void EnfocarInicial();
    virtual void Refrescar();
    virtual void Imprimir() {}
    virtual void IrPrimero();
    virtual void IrUltimo();
    virtual void IrSiguiente();
    virtual void IrAnterior();
    virtual void ConfigurarConsulta() {}
    virtual void SeleccionarPerfil() {}
    virtual void OperacionReservada() {}
    virtual void AntesDeAyuda() {}
    void MostrarAyuda() override;

    // The create handler without the platform's trap: what it raises passes on (Crear
    // then frees the window).
    void DoCreate() override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void DoShow() override;
    bool actLstExecute(QAction* accion) override;
    // Busy refresh: remembers the focus, Refrescar, gives the focus back.
    virtual void actActualizarExecute();
    // The record moves: frozen drawing, busy cursor, the move, the focus back.
    void Mover(const std::function<void()>& mover, QAction* deshabilitar1, QAction* deshabilitar2);
    // Gives the focus back to `activo` when no container took it and it moved elsewhere.
    void DevolverFoco(QWidget* activo);

    QPointer<QWidget> PrimerContenedor;
    QPointer<QWidget> UltimoContenedor;
};

}  // namespace framework
