#pragma once

#include "framework/FrmAncestroConsultas.h"

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QModelIndex;

namespace store {
class TdmFacturaElectronicaAR;
}

namespace Ui {
class frmFacturaElectronicaAR;
}

namespace ui {

class AnchosColumnas;
class ModeloAgrupado;

// The main window: pending and rejected vouchers (CAE requests) on one tab, the authorized
// ones (listing, selection, printing and mail) on the other. Closing it ends the process.
class TfrmFacturaElectronicaAR : public framework::TfrmAncestroConsultas {
    Q_OBJECT

public:
    // On the process's data module.
    explicit TfrmFacturaElectronicaAR(QWidget* parent = nullptr);
    TfrmFacturaElectronicaAR(store::TdmFacturaElectronicaAR& dm, QWidget* parent = nullptr);
    ~TfrmFacturaElectronicaAR() override;

    // How the window runs its modal dialogs and shows its plain messages; tests replace them.
    static std::function<int(QDialog&)> EjecutarDialogo;
    static std::function<void(QWidget* ventana, const QString& texto)> MostrarMensaje;

    store::TdmFacturaElectronicaAR& Datos() const { return dm_; }
    Ui::frmFacturaElectronicaAR& Controles() const { return *ui_; }

    QAction* ActObtenerCAE = nullptr;
    QAction* actEstadoAfip = nullptr;
    QAction* actParametros = nullptr;
    QAction* actObtenerUltNumComp = nullptr;
    QAction* actObtenerProcesados = nullptr;
    QAction* actSeleccionar = nullptr;
    QAction* actSalir = nullptr;
    QAction* actImprimirCompProcesados = nullptr;
    QAction* actProbarCorreo = nullptr;
    QMenu* Archivo1 = nullptr;

    // The handlers, public so the start-up and the tests can run them as the user would.
    void actActualizarExecute() override;
    void ActObtenerCAEExecute();
    void ActObtenerCAEUpdate();
    void actEstadoAfipExecute();
    void cxGPendientesDBTableView1calc_consultaPropertiesStartClick();
    void actParametrosExecute();
    void actObtenerUltNumCompExecute();
    void actObtenerProcesadosUpdate();
    void actObtenerProcesadosExecute();
    void actSeleccionarExecute();
    void actSeleccionarUpdate();
    void actSalirExecute();
    void actSalirUpdate();
    void actImprimirCompProcesadosUpdate();
    void actImprimirCompProcesadosExecute();
    // Sends the store's test mail and shows the server's answer or the failure.
    void actProbarCorreoExecute();
    // The command-line authorization (positions 6 to 8), run once the window is painted; the
    // window closes afterwards, also after an error.
    void AutorizarDesdeLineaComandos();
    // The process's exit status after a command-line authorization: 0 every voucher
    // authorized, 1 not, 2 an error.
    int EstadoSalida() const { return estadoSalida_; }

    // The footer sums as shown.
    QString TotalImportePendientes() const;
    QString TotalUnidadesPendientes() const;
    QString TotalImporteProcesados() const;
    QString TotalUnidadesProcesados() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool actLstExecute(QAction* accion) override;
    // The shortcut dialog opens its own page of the guide.
    void PrepararConfigTeclas(QWidget* dialogo) override;
    // The widths the user gave the grids' columns.
    void LeerDeRegistro(platform::SettingsStore& registro, const QString& clave) override;
    void GrabarEnRegistro(platform::SettingsStore& registro, const QString& clave) override;

private:
    void CrearAcciones();
    void ConfigurarGrillas();
    void ConfigurarAnchos();
    QString TituloTalonario(const QVariant& talonario);
    void UbicarEnBarras();
    // The help context of the tab on view.
    void ElegirContextoAyuda();
    void ActualizarTotales();
    // Reads the rest of the pending list a part at a time while the window is in use, `filas`
    // rows next.
    void SeguirPendientes(int filas);
    void AlHacerClicPendiente(const QModelIndex& indice);
    // The summary of the last run or emission.
    void MostrarResumen();

    store::TdmFacturaElectronicaAR& dm_;
    std::unique_ptr<Ui::frmFacturaElectronicaAR> ui_;
    ModeloAgrupado* agrupado_ = nullptr;
    AnchosColumnas* anchosPendientes_ = nullptr;
    AnchosColumnas* anchosProcesados_ = nullptr;
    QString mascaraImportes_, mascaraUnidades_;
    bool mostrada_ = false;
    int estadoSalida_ = 0;
};

}  // namespace ui
