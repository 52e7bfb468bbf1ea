#include "store/CorridaCae.h"

#include "authorization/ElectronicSalesAr.h"
#include "authorization/NvProof.h"
#include "authorization/XmlRtti.h"
#include "log/LogFile.h"
#include "log/Operacion.h"
#include "store/EmisionParalela.h"
#include "store/EventosAfip.h"
#include "store/dmFacturaElectronicaAR.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <tuple>

namespace store {

namespace {

using authorization::TNvElectronicSalesAr;
using authorization::TNvLotProof;
using authorization::TNvProof;
using logfile::Escribir;

const QString& kPrefijo = logfile::kModuloDatos;
const QString kNoConfiable = QStringLiteral("La respuesta de la A.F.I.P. no es confiable: %1. El próximo pedido "
                                            "recupera el C.A.E. si fue otorgado.");
const QDateTime kSinVencimiento(QDate(1800, 1, 1), QTime(0, 0));
const QString kCancelada = QStringLiteral("no se envió: la corrida se canceló");
const QString kSerieDetenida = QStringLiteral("no se envió: el comprobante %1 anterior fue rechazado");

// A date "yyyymmdd" as the answer writes it; invalid otherwise.
QDate fechaRespuesta(const QString& texto)
{
    static const QRegularExpression ocho(QStringLiteral("^[0-9]{8}$"));
    if (!ocho.match(texto).hasMatch())
        return {};
    return QDate(texto.left(4).toInt(), texto.mid(4, 2).toInt(), texto.right(2).toInt());
}

// Why the answer for a voucher cannot be believed, or empty; `vencimiento` is the expiry to
// store when it can.
QString dudaRespuesta(const TNvProof& p, QDateTime& vencimiento)
{
    if (p.Respuestas() > 1)
        return QStringLiteral("trae el comprobante %1 veces").arg(p.Respuestas());
    const QDate fecha = fechaRespuesta(p.fecha_vto());
    const ResultadoAfip resultado = ResultadoDeTexto(p.resultado());
    if (resultado == ResultadoAfip::Rechazado) {
        // A rejection has no CAE: its expiry only dates the answer.
        vencimiento = fecha.isValid() ? QDateTime(fecha, QTime(0, 0)) : QDateTime::currentDateTime();
        return {};
    }
    if (resultado != ResultadoAfip::Autorizado)
        return QStringLiteral("el resultado \"%1\" no es A ni R").arg(p.resultado());
    static const QRegularExpression cae(QStringLiteral("^[0-9]{14}$"));
    if (!cae.match(p.cae()).hasMatch())
        return QStringLiteral("el C.A.E. \"%1\" no tiene 14 dígitos").arg(p.cae());
    if (!fecha.isValid())
        return QStringLiteral("el vencimiento del C.A.E. \"%1\" no es una fecha").arg(p.fecha_vto());
    vencimiento = QDateTime(fecha, QTime(0, 0));
    return {};
}

}  // namespace

CorridaCae::CorridaCae(TdmFacturaElectronicaAR& almacen, Progreso progreso)
    : almacen_(almacen), progreso_(std::move(progreso))
{}

void CorridaCae::AnotarEmitidos()
{
    if (!emision_)
        return;
    for (const auto& [nombre, resultado] : emision_->Tomar())
        resumen_.AnotarEmision(nombre, resultado);
    if (AvanceEmision)
        AvanceEmision(emision_->Encolados(), emision_->Emitidos());
}

EstadoComprobante CorridaCae::GrabarRespuesta(const TNvLotProof& lote, qint64 loteEnviado, Comprobante& c)
{
    const TNvProof* p = lote.FindProof(c.puntoVenta, c.cbtDesde);
    // Without an answer of its own the voucher stays "P" with its lot, to be sent again.
    if (!p || p->Respuestas() == 0) {
        c.estado = EstadoComprobante::Enviado;
        c.motivo.clear();
        return EstadoComprobante::SinEnviar;
    }
    QDateTime vencimiento;
    const QString duda = dudaRespuesta(*p, vencimiento);
    bool grabado = false;
    if (duda.isEmpty()) {
        c.estado = ResultadoDeTexto(p->resultado()) == ResultadoAfip::Autorizado ? EstadoComprobante::Autorizado
                                                                                 : EstadoComprobante::Rechazado;
        c.motivo = p->motivo();
        // The authority's "not the next number" alone leaves the clerk nothing to fix.
        if (c.estado == EstadoComprobante::Rechazado && c.motivo.contains(QStringLiteral("10016")))
            c.motivo += almacen_.ExplicarNoEsElSiguiente(c);
        c.cae = p->cae();
        c.vencimientoCae = vencimiento.date();
        c.observacion = p->motivo_no_credito();
        grabado = almacen_.GrabarResultadosProcesados(int(c.idGva12), int(c.idGva12de), lote.IdLot(), vencimiento,
                                                      TextoDeEstado(c.estado), c.observacion, c.motivo, c.cae);
    } else {
        // Stored as rejected: the next run asks the authority what it really holds.
        c.estado = EstadoComprobante::Rechazado;
        Escribir(logfile::ltError,
                 kPrefijo + QStringLiteral("ObtenerCAE : respuesta no confiable para %1: %2").arg(c.Nombre(), duda));
        c.motivo = kNoConfiable.arg(duda);
        c.cae.clear();
        grabado = almacen_.GrabarResultadosProcesados(int(c.idGva12), int(c.idGva12de), loteEnviado, kSinVencimiento,
                                                      TextoDeEstado(c.estado), QString(), c.motivo, QString());
    }
    if (!grabado) {
        // Its CAE is the one the other run stored, not this answer's.
        c.estado = EstadoComprobante::Autorizado;
        c.cae.clear();
        c.motivo = QStringLiteral("ya estaba autorizado: otra corrida guardó su C.A.E.");
        return EstadoComprobante::SinEnviar;
    }
    // The voucher's own answer decides, never the lot's; its CAE goes on in memory.
    if (emision_ && c.estado == EstadoComprobante::Autorizado)
        emision_->Encolar(c);
    return c.estado;
}

void CorridaCae::Anotar(Comprobante& c, EstadoComprobante guardado)
{
    resumen_.AnotarCae(c.Nombre(), TextoDeEstado(guardado), c.motivo);
    if (guardado == EstadoComprobante::Rechazado)
        ++rechazados_;
    resultados_.push_back(c);
    if (progreso_)
        progreso_(total_, int(resultados_.size()), rechazados_);
    AnotarEmitidos();
}

EstadoComprobante CorridaCae::Rechazar(Comprobante& c, qint64 lote, const QString& motivo)
{
    // Stored as the authority's rejections are, so the list shows the reason.
    c.motivo = motivo;
    c.estado = EstadoComprobante::Rechazado;
    if (almacen_.GrabarResultadosProcesados(int(c.idGva12), int(c.idGva12de), lote, kSinVencimiento,
                                            TextoDeEstado(c.estado), QString(), motivo, QString()))
        return EstadoComprobante::Rechazado;
    c.estado = EstadoComprobante::Autorizado;
    c.cae.clear();
    return EstadoComprobante::SinEnviar;
}

QString CorridaCae::Pedir(std::vector<Comprobante>::iterator& sigue, std::vector<Comprobante>::iterator fin)
{
    TNvLotProof lote;
    almacen_.AsignarLote(lote, *sigue);
    const qint64 loteEnviado = lote.IdLot();
    std::vector<Comprobante*> enviados;
    // The voucher that ended the request before its time, handled after the answer so the
    // summary keeps the number order.
    Comprobante* cortado = nullptr;
    QString rechazo;
    const int maximo = almacen_.ComprobantesPorPedido();
    for (; sigue != fin && int(enviados.size()) < maximo; ++sigue) {
        Comprobante& c = *sigue;
        // The authority takes only numbers that follow one another.
        if (!enviados.empty() && c.cbtDesde != enviados.back()->cbtHasta + 1)
            break;
        const TNvProof& item = almacen_.AgregarComprobante(lote, c, &rechazo);
        if (lote.Count() == 1)
            Escribir(logfile::ltForced, QStringLiteral("Lote Nro: ") + QString::number(loteEnviado));
        Escribir(logfile::ltForced,
                 QStringLiteral("IDGVA12 = %1 ; ID_GVA12DE = %2 XMLVALUES = %3")
                     .arg(QString::number(c.idGva12), QString::number(c.idGva12de), authorization::ObjectToXml(item)));
        if (!almacen_.ProcesarComprobante(int(c.idGva12de), loteEnviado)) {
            lote.RemoveLastProof();
            rechazo.clear();
            cortado = &c;
            ++sigue;
            break;
        }
        if (!rechazo.isEmpty()) {
            lote.RemoveLastProof();
            cortado = &c;
            ++sigue;
            break;
        }
        c.estado = EstadoComprobante::Enviado;
        enviados.push_back(&c);
    }

    // Why the later numbers of the series are not sent in this run; empty when they go on.
    QString detenida;
    if (!enviados.empty()) {
        Escribir(logfile::ltAudit, kPrefijo + QStringLiteral("ObtenerCAE : Antes de Enviar WSFE"));
        if (TNvElectronicSalesAr::FEAutRequest(lote, errorBiblioteca_)) {
            Escribir(logfile::ltAudit, kPrefijo + QStringLiteral("ObtenerCAE : Termino de Enviar WSFE: OK"));
            for (const QString& e : EventosAfip(almacen_.DirectorioSalida()).Registrar(lote.Eventos()))
                Escribir(logfile::ltForced, kPrefijo + QStringLiteral("ObtenerCAE : Aviso de la A.F.I.P. ") + e);
            for (Comprobante* c : enviados) {
                const EstadoComprobante guardado = GrabarRespuesta(lote, loteEnviado, *c);
                if (detenida.isEmpty() && c->estado != EstadoComprobante::Autorizado)
                    detenida = kSerieDetenida.arg(c->nComp);
                Anotar(*c, guardado);
            }
        } else {
            Escribir(logfile::ltAudit,
                     kPrefijo + QStringLiteral("ObtenerCAE : Termino de Enviar WSFE: Falló ") + errorBiblioteca_);
            for (Comprobante* c : enviados)
                Anotar(*c, Rechazar(*c, loteEnviado, errorBiblioteca_));
            detenida = kSerieDetenida.arg(enviados.front()->nComp);
        }
    }
    if (cortado) {
        Comprobante& c = *cortado;
        if (rechazo.isEmpty()) {
            // Another run took or authorized it since the list was read.
            Escribir(logfile::ltForced,
                     kPrefijo + QStringLiteral("ObtenerCAE : %1 ya no está pendiente; no se envía").arg(c.Nombre()));
            c.estado = EstadoComprobante::Otro;  // whatever the other run stored
            c.motivo = QStringLiteral("ya no estaba pendiente: lo tomó otra corrida o ya estaba autorizado");
            Anotar(c, EstadoComprobante::SinEnviar);
        } else {
            Escribir(logfile::ltForced,
                     kPrefijo + QStringLiteral("ObtenerCAE : %1 no se envía: %2").arg(c.Nombre(), rechazo));
            Anotar(c, Rechazar(c, loteEnviado, rechazo));
            if (detenida.isEmpty())
                detenida = kSerieDetenida.arg(c.nComp);
        }
    }
    return detenida;
}

void CorridaCae::Correr(std::vector<Comprobante> comprobantes, EmisionParalela* emision)
{
    // A series is one type and point of sale (the authority's type follows from the voucher's
    // type and letter), in number order: what one request may carry.
    std::stable_sort(comprobantes.begin(), comprobantes.end(), [](const Comprobante& a, const Comprobante& b) {
        const QChar la = a.letra(), lb = b.letra();
        return std::tie(a.puntoVenta, la, a.tComp, a.nComp) < std::tie(b.puntoVenta, lb, b.tComp, b.nComp);
    });
    resumen_ = ResumenCorrida(true);
    rechazados_ = 0;
    resultados_.clear();
    total_ = int(comprobantes.size());
    emision_ = emision;
    // Also when the run stops half-way: what was authorized is emitted and the vouchers done are told.
    const auto cerrar = qScopeGuard([this] {
        if (emision_) {
            emision_->Terminar([this] { AnotarEmitidos(); });
            AnotarEmitidos();
        }
        emision_ = nullptr;
        resumen_.Cerrar(almacen_.AvisoCertificado());
    });
    if (comprobantes.empty())
        return;
    const auto ningunoEnviado = [&](const QString& motivo) {
        for (Comprobante& c : comprobantes) {
            c.motivo = motivo;
            Anotar(c, EstadoComprobante::SinEnviar);
        }
    };
    if (Cancelada && Cancelada())
        return ningunoEnviado(kCancelada);
    // One login for the run, before any voucher is taken: a refused or unreachable login leaves
    // them all pending as they were, instead of one failed login per request.
    QString generacion, vencimiento;
    if (!TNvElectronicSalesAr::GetAuthentication(generacion, vencimiento, errorBiblioteca_)) {
        Escribir(logfile::ltError, kPrefijo + QStringLiteral("ObtenerCAE : sin ticket de acceso: ") + errorBiblioteca_);
        return ningunoEnviado(errorBiblioteca_);
    }
    for (auto serie = comprobantes.begin(); serie != comprobantes.end();) {
        const auto fin = std::find_if(serie, comprobantes.end(), [&](const Comprobante& c) {
            return c.puntoVenta != serie->puntoVenta || c.letra() != serie->letra() || c.tComp != serie->tComp;
        });
        QString detenida;
        for (auto sigue = serie; sigue != fin;) {
            if (detenida.isEmpty() && Cancelada && Cancelada())
                detenida = kCancelada;
            if (detenida.isEmpty()) {
                detenida = Pedir(sigue, fin);
                continue;
            }
            // The authority would refuse it: the number before it was not authorized.
            sigue->motivo = detenida;
            Anotar(*sigue, EstadoComprobante::SinEnviar);
            ++sigue;
        }
        serie = fin;
    }
}

}  // namespace store
