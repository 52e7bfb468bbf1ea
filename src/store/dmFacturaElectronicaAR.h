#pragma once

#include "emission/Correo.h"
#include "infra/Conexion.h"
#include "infra/Formatos.h"
#include "infra/ModeloDatos.h"
#include "store/BloqueoCae.h"
#include "store/Comprobante.h"
#include "store/DestinosTalonarios.h"
#include "store/EmisionComprobante.h"
#include "store/EmisionParalela.h"
#include "store/IvaAfip.h"
#include "store/ModeloPendientes.h"
#include "store/ModeloProcesados.h"
#include "store/QrAfip.h"
#include "store/ResumenCorrida.h"
#include "store/SentenciasComprobantes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace authorization {
class TNvLotProof;
class TNvProof;
}  // namespace authorization

namespace session {
class TInicializacion;
}

namespace store {

// The states of a command-line authorization's vouchers as the store holds them after it.
struct ResultadoAutorizacion {
    int autorizados = 0;
    int rechazados = 0;  // by the authority
    int sinEnviar = 0;   // still pending, or stored "R" without reaching the authority
    int total() const { return autorizados + rechazados + sinEnviar; }
    bool TodosAutorizados() const { return total() > 0 && autorizados == total(); }
};

// The voucher store: the company connection, the pending and authorized vouchers, the
// voucher books, the lookups of the main window and the company parameters. Windows reach
// the store only through it; it reports the advance of long runs through OnProgreso.
class TdmFacturaElectronicaAR : public QObject {
    Q_OBJECT

public:
    // Without `edicion` the fields take the default number formats until the session
    // applies its own (AplicarEdicion).
    explicit TdmFacturaElectronicaAR(const infra::TEdicion* edicion = nullptr, QObject* parent = nullptr);
    ~TdmFacturaElectronicaAR() override;

    // The process's data module, created on first use and owned by the application object.
    static TdmFacturaElectronicaAR& Instancia();
    // The process's data module as the start-up creates it: with the company's edit formats.
    static TdmFacturaElectronicaAR& Crear(const infra::TEdicion& edicion);

    void AplicarEdicion(const infra::TEdicion& edicion);

    // ADOConn; its connection text is set before Inicializar.
    infra::Conexion& ADOConn() { return conexion_; }
    void setCadenaConexion(const QString& cadena) { cadenaConexion_ = cadena; }
    const QString& cadenaConexion() const { return cadenaConexion_; }
    // The statements in the dialect of the connection.
    SentenciasComprobantes Sentencias() const { return SentenciasComprobantes(conexion_.dialecto()); }

    // --- Start-up, books, lookups and company parameters

    // Opens the connection, reads the company parameters, starts the authorization library
    // from `directorioSistema`, sets DirectorioSalida and opens the four lookups. A working
    // directory that is empty or missing is an error; a library that fails to start is
    // logged, and each CAE run then refuses to start with its cause (ErrorBiblioteca).
    void Inicializar(const QString& directorioSistema, const QString& directorioTrabajo, const QString& nombreEmpresa);
    // Inicializar for the logged-in session: its company connection and the installation's
    // settings first (a missing one keeps the default; a malformed one raises).
    void IniciarSesion(session::TInicializacion& sesion);
    // Refills dxMDTalonarios with the electronic books of the pending vouchers in view,
    // or with those of the selected authorized vouchers.
    void CargarTalonario(bool procesados);
    bool ObtenerLookupCliente();
    bool ObtenerLookupVendedores();
    bool ObtenerLookupTipoComprobante();
    bool ObtenerLookupTalonario();
    void ObtenerCuitEmpresa();
    // The non-registered VAT surcharge of a voucher: rate 90 and the customer's own code.
    infra::Importe ObtenerIMP_LIQ_RNI(const QString& tComp, const QString& nComp, int alicuota);

    qint64 Cuit() const { return cuit_; }
    const QString& ServidorSmtp() const { return servidorSmtp_; }
    const QString& UsuarioMail() const { return usuarioMail_; }
    // Decoded from gva16; kept in memory only and never written to the log.
    const QString& ClaveMail() const { return claveMail_; }
    const QString& CuerpoMail() const { return cuerpoMail_; }
    const QString& AsuntoMail() const { return asuntoMail_; }
    const QString& OrigenMail() const { return origenMail_; }
    bool PrestaServicios() const { return prestaServicios_; }
    bool AutenticaSmtp() const { return autenticaSmtp_; }
    const QString& DirectorioSalida() const { return directorioSalida_; }
    // The company's name as the session gave it to Inicializar.
    const QString& NombreEmpresa() const { return nombreEmpresa_; }
    // Why the authorization library did not start; empty when it did.
    const QString& ErrorBiblioteca() const { return errorBiblioteca_; }

    // --- Pending vouchers and state updates

    // Closes and opens ADOQPendientes.
    void AbrirPendientes();
    // AbrirPendientes with only the first `filas` rows read now, so that a long list shows at
    // once; SeguirPendientes appends the next ones. Any operation of the data module or
    // statement on its connection reads the rest first, and so does filtering or sorting.
    void AbrirPendientesPorPartes(int filas);
    // Up to `filas` more rows; false once the query has no more (the list is whole).
    bool SeguirPendientes(int filas);
    // Takes a voucher into a run: "P" with the lot, only while its stored state is still
    // empty, "P" or "R". False when it is no longer pending.
    bool ProcesarComprobante(int idGva12de, qint64 lote);
    // Writes an answer to gva12de and gva12 in one transaction, never over a stored "A"
    // (then nothing is written and the result is false). A reason longer than mo_rechazo
    // holds (1000 characters) is cut to fit.
    bool GrabarResultadosProcesados(int idGva12, int idGva12de, qint64 lote, const QDateTime& vencimiento,
                                    const QString& resultado, const QString& observacion, const QString& motivo,
                                    const QString& cae);
    // The stored answer of a voucher; false, with the outputs untouched, when there is none.
    bool BuscarResultados(const QString& tComp, const QString& nComp, QString& motivo, QString& cae, QString& estado);
    // The lot a voucher is sent in: its stored Lote_de, or a new number from `ahora`
    // (days since 30/12/1899 times 1,000,000).
    static qint64 NumeroLote(const QVariant& loteDe, const QDateTime& ahora = QDateTime::currentDateTime());

    // The digits of `texto`, every other character dropped.
    static QString SoloDigitos(const QString& texto);
    // A date as the tax authority writes it, "yyyymmdd"; NULL gives the zero date 30/12/1899.
    static QString FechaAfip(const QVariant& fecha);
    static QString FechaAfip(const QDate& fecha);  // invalid: the zero date
    // An amount as a query gives it; zero for NULL and for anything that is not an amount.
    static infra::Importe ImporteDe(const QVariant& valor);

    // --- Authorized vouchers

    // Lists the authorized vouchers of `filtro`; every run afterwards lists them again with it
    // (their counters change), keeping the rows ticked that are still there.
    bool ObtenerProcesadas(const FiltroProcesadas& filtro);
    QString ArmarFiltroProcesadas(const FiltroProcesadas& filtro) const;
    QString ArmarConsultaProcesadas(const QString& condiciones) const;
    void SeleccionarTodos(bool seleccion) { procesados_.SeleccionarTodos(seleccion); }
    bool HaySeleccionados() const { return procesados_.HaySeleccionados(); }

    // --- CAE requests

    // Sends every pending voucher in view, sorted by point of sale and number, in a lot of its
    // own and stores each answer; with `emitir`, the vouchers stored "A" are emitted.
    // `rechazados` counts the vouchers stored "R". Refuses to start while a run or an
    // emission is going on, here or in another process of the installation; reloads the
    // pending list afterwards, also after an error. Emission follows `destinos`, or the books'
    // table (dxMDTalonarios) as it is when the run starts.
    bool ObtenerCAE(bool emitir, int& rechazados, const DestinosTalonarios& destinos);
    bool ObtenerCAE(bool emitir, int& rechazados);
    // One voucher, or a range of one type, with emission; `mensaje` tells the outcome read
    // back from the store (UltimoResultado), also when nothing was pending.
    bool ObtenerCAEComprobante(const QString& tComp, const QString& nComp, QString& mensaje);
    bool ObtenerCAERango(const QString& tComp, const QString& desde, const QString& hasta, QString& mensaje);
    // The stored states of the last command-line voucher or range.
    const ResultadoAutorizacion& UltimoResultado() const { return resultado_; }
    // What the last CAE run or emission did, for its closing summary.
    const ResumenCorrida& UltimoResumen() const { return resumen_; }
    ResultadoAutorizacion LeerResultados(const QString& tComp, const QString& desde, const QString& hasta);
    // A CAE run or an emission is going on.
    bool EnProceso() const { return !enProceso_.isEmpty(); }

    // The vouchers of the pending list in view, as a run takes them.
    std::vector<Comprobante> Pendientes() const;
    // The lot of voucher `c`: its number and the company's services flag.
    void AsignarLote(authorization::TNvLotProof& lote, const Comprobante& c);
    // Adds voucher `c` to the lot. `rechazo`, when given, receives why the voucher cannot be
    // sent (its customer's VAT condition is unknown, its VAT lines cannot be told per rate),
    // naming the customer or the voucher; empty when it can.
    authorization::TNvProof& AgregarComprobante(authorization::TNvLotProof& lote, const Comprobante& c,
                                                QString* rechazo = nullptr);
    // What to add to a "not the next number" rejection of `c`: the authority's last number and
    // the vouchers in between.
    QString ExplicarNoEsElSiguiente(const Comprobante& c);

    // --- Emission of authorized vouchers

    // The printing and mailing of the company's vouchers, with its settings as they are now.
    EmisionComprobante Emision();
    // What emits a CAE run's vouchers as `destinos` says: on a connection of its own, made on the
    // thread that emits them, or on the store's own.
    EmisionParalela::CrearEmisor EmisorParalelo(const DestinosTalonarios& destinos, bool conexionPropia);
    // Emits every selected row of dxMDProcesados in table order as `destinos` says (or the books'
    // table as it is now), reporting through OnProgreso. Refuses to start while a run or an
    // emission is going on here or in another process.
    bool EmitirSeleccionados(const DestinosTalonarios& destinos);
    bool EmitirSeleccionados();
    int ContarSeleccionados() const;

    // The company's mail settings as the sender takes them.
    emission::ParametrosCorreo ParametrosCorreo() const;
    bool CorreoConfigurado() const { return emission::CorreoConfigurado(ParametrosCorreo()); }
    // Sends a short message to the company's own mail address through its server, as the
    // vouchers go; `texto` tells the user the server's answer, or why it failed or was not tried.
    // True when the server took the message. Never raises.
    bool ProbarCorreo(QString& texto);
    // The authority's code for the company's foreign currency (gva12.mon_cte other than 1):
    // an installation setting ("MonedaExtranjeraAfip"), dollars unless it says otherwise.
    void setMonedaExtranjeraAfip(const QString& codigo) { monedaExtranjera_ = codigo; }
    const QString& MonedaExtranjeraAfip() const { return monedaExtranjera_; }
    // Where each book prints the authority's QR: an installation setting ("UbicacionQrAfip").
    // A malformed value raises infra::Exception.
    void setUbicacionQrAfip(const QString& texto) { ubicacionesQr_ = UbicacionesQr(texto); }
    // The VAT data as the authority takes it, from installation settings that default to
    // IvaAfip.h: the customer column of the VAT condition ("ColumnaCondicionIva"), its values as
    // the authority's ids ("CondicionesIvaAfip") and the suite's rate codes as the authority's
    // VAT ids and percentages ("AlicuotasIvaAfip"). A malformed value raises infra::Exception.
    void setColumnaCondicionIva(const QString& columna) { columnaCondicionIva_ = LeerColumnaCondicionIva(columna); }
    const QString& ColumnaCondicionIva() const { return columnaCondicionIva_; }
    void setCondicionesIvaAfip(const QString& texto) { condiciones_ = CondicionesIva(texto); }
    void setAlicuotasIvaAfip(const QString& texto) { alicuotas_ = AlicuotasIva(texto); }
    // The SMTP port of a server setting that names none ("host" rather than "host:port", which
    // wins); not a company setting, 25 unless changed here.
    void setPuertoSmtp(int puerto) { puertoSmtp_ = puerto; }
    // The installation's SMTP settings (encryption, extra CAs, time-outs).
    void setOpcionesSmtp(const emission::OpcionesSmtp& opciones) { opcionesSmtp_ = opciones; }

    // --- Tax authority status and last numbers

    // The three servers' states, one per line (line feed, then carriage return), or the
    // library's error text; the library's answer. A line more when the configured client
    // certificate expires within kDiasAvisoCertificado days or has expired, and the
    // authority's announcements seen so far (each logged once when first seen).
    bool EstadoServidorAfip(QString& texto);
    static constexpr int kDiasAvisoCertificado = 30;
    // The warning about the configured client certificate's expiry, empty when there is
    // nothing to say or the certificate cannot be read (the library reports that itself).
    QString AvisoCertificado() const;
    // Refills dxMDUltimosComprobantes with the last number of every electronic book and, in
    // "Bloquean", the vouchers that keep its first pending one from being authorized.
    bool ObtenerUltimosComprobantes();
    // What keeps the numbering of book `talonario` (numbers `prefijo`, letter and point of sale)
    // from advancing: each number after the authority's last `ultimo` and before `hasta` (0: the
    // first pending voucher) with its state in the company database. Empty when nothing blocks.
    QString HuecoNumeracion(int talonario, const QString& prefijo, qint64 ultimo, qint64 hasta);

    // --- Datasets shown by the windows

    ModeloPendientes& ADOQPendientes() { return pendientes_; }
    ModeloProcesados& dxMDProcesados() { return procesados_; }
    infra::ModeloDatos& dxMDTalonarios() { return talonarios_; }
    infra::ModeloDatos& dxMDUltimosComprobantes() { return ultimos_; }
    infra::ModeloDatos& ADODSLookupcliente() { return lookupCliente_; }
    infra::ModeloDatos& ADODSLookupVendedor() { return lookupVendedor_; }
    infra::ModeloDatos& ADODSLookupTipoComp() { return lookupTipoComp_; }
    infra::ModeloDatos& ADODSLookupTalonario() { return lookupTalonario_; }

    // Called after each voucher of a long run with the total, the count done and the
    // count rejected.
    std::function<void(int total, int actual, int rechazados)> OnProgreso;
    // Called while a CAE run's authorized vouchers are printed and mailed beside it, with those
    // handed to the emission so far and those it finished.
    std::function<void(int aEmitir, int emitidos)> OnEmision;
    // Asks the CAE run going on, or about to start, to send no more requests; the vouchers it
    // authorized are still printed and mailed.
    void CancelarCorrida() { cancelada_ = true; }
    // What a CAE run waits for before it starts (another station's run), while it waits.
    std::function<void(const QString&)> OnEspera;
    // The most vouchers one CAE request carries: 1 to CorridaCae::kMaximoPorPedido, the
    // largest for anything else.
    int ComprobantesPorPedido() const { return comprobantesPorPedido_; }
    void setComprobantesPorPedido(int cantidad);
    // How long a CAE run waits for another station's run on the same point of sale.
    void setSegundosEsperaEstaciones(int segundos) { segundosEsperaEstaciones_ = segundos; }

private:
    class Proceso;

    struct UltimoTalonario {
        QString sucursal, descripcion;
        qint64 ultimo = 0;
        QString hueco;
    };
    std::vector<UltimoTalonario> LeerUltimos();

    void ExigirSinProceso() const;
    DatosEmpresaEmision DatosEmision() const;
    // Runs `cuerpo` as a run of its kind (Proceso); a CAE run then reloads the pending list,
    // also when it failed.
    bool Corrida(BloqueoCae::Tipo tipo, const std::function<bool()>& cuerpo);
    void CargarTalonarioSinControl(bool procesados);
    bool CorrerCAE(bool emitir, int& rechazados, const DestinosTalonarios& destinos);
    // The authorized list read again with the filter it was listed with, if it was.
    void RecargarProcesadas();
    bool ObtenerCAEFiltrado(const QString& tComp, const QString& desde, const QString& hasta, QString& mensaje,
                            const std::function<void()>& filtrar,
                            const std::function<QString(const ResultadoAutorizacion&)>& armarMensaje);
    bool AbrirLookup(const QString& nombre, infra::ModeloDatos& lookup, const QString& sql);
    std::vector<LineaIva> LineasIva(const QString& tComp, const QString& nComp);

    infra::Conexion conexion_;
    QString cadenaConexion_;
    ModeloPendientes pendientes_;
    ModeloProcesados procesados_;
    infra::ModeloDatos talonarios_;
    infra::ModeloDatos ultimos_;
    infra::ModeloDatos lookupCliente_;
    infra::ModeloDatos lookupVendedor_;
    infra::ModeloDatos lookupTipoComp_;
    infra::ModeloDatos lookupTalonario_;

    qint64 cuit_ = 0;
    QString servidorSmtp_, usuarioMail_, claveMail_, cuerpoMail_, asuntoMail_, origenMail_;
    bool prestaServicios_ = false;
    bool autenticaSmtp_ = false;
    int puertoSmtp_ = emission::EnvioSmtp::kPuertoPredeterminado;
    emission::OpcionesSmtp opcionesSmtp_;
    QString monedaExtranjera_ = QStringLiteral("DOL");
    QString columnaCondicionIva_ = QString::fromLatin1(kColumnaCondicionIva);
    CondicionesIva condiciones_;
    AlicuotasIva alicuotas_;
    UbicacionesQr ubicacionesQr_;
    QString directorioSalida_;
    QString nombreEmpresa_;
    QString errorBiblioteca_;
    std::optional<FiltroProcesadas> filtroProcesadas_;  // the authorized list's, once listed
    QString enProceso_;  // what a second start is told while a run or an emission goes on
    ResultadoAutorizacion resultado_;
    ResumenCorrida resumen_;
    int segundosEsperaEstaciones_ = 300;
    int comprobantesPorPedido_ = 250;
    bool cancelada_ = false;
    std::vector<Comprobante> resultadosCorrida_;  // each voucher of the last CAE run as it ended
};

}  // namespace store
