#pragma once

#include "store/Comprobante.h"
#include "store/ResumenCorrida.h"

#include <functional>
#include <vector>

namespace authorization {
class TNvLotProof;
}

namespace store {

class EmisionParalela;
class TdmFacturaElectronicaAR;

// One CAE run over a list of vouchers, by series (one type and point of sale, in number order):
// each request carries up to the store's ComprobantesPorPedido() consecutive numbers, each voucher taken (state "P"
// with the request's lot) before it goes, its own answer checked and stored, and the authorized
// ones handed, with the answer in memory, to the emission, which prints and mails them while the
// next requests go. A voucher that is not authorized stops its series for the run: the authority
// would refuse every later number. The store's operations write and log each step; the run tells
// what happened in its summary.
class CorridaCae {
public:
    // The authority's FECompTotXRequest in homologation; the library has no call to ask it.
    static constexpr int kMaximoPorPedido = 250;

    using Progreso = std::function<void(int total, int actual, int rechazados)>;
    using ProgresoEmision = std::function<void(int aEmitir, int emitidos)>;

    explicit CorridaCae(TdmFacturaElectronicaAR& almacen, Progreso progreso = {});

    // In point of sale and number order; without `emision` nothing is printed or mailed. Errors
    // of the store end the run and reach the caller; the vouchers done keep what was stored for
    // them, those authorized are still emitted, and the summary tells them.
    void Correr(std::vector<Comprobante> comprobantes, EmisionParalela* emision = nullptr);

    // Asked before each request: once true, the vouchers not yet sent stay pending as they
    // were, and the emission of those authorized goes on to its end.
    std::function<bool()> Cancelada;
    // The emission's advance, as it goes and while the run waits for it at the end.
    ProgresoEmision AvanceEmision;

    const ResumenCorrida& Resumen() const { return resumen_; }
    // The vouchers stored "R", the authority's or not.
    int Rechazados() const { return rechazados_; }
    // Each voucher of the run as it ended: its state, reason and CAE.
    const std::vector<Comprobante>& Resultados() const { return resultados_; }
    // The library's last error text, for the run's log.
    const QString& UltimoError() const { return errorBiblioteca_; }

private:
    // Sends the request that starts at `sigue`, as far as its series allows, and moves `sigue`
    // past the vouchers it handled. Returns why the rest of the series must not go, or empty.
    QString Pedir(std::vector<Comprobante>::iterator& sigue, std::vector<Comprobante>::iterator fin);
    EstadoComprobante Rechazar(Comprobante& c, qint64 lote, const QString& motivo);
    void Anotar(Comprobante& c, EstadoComprobante guardado);
    // The state stored for `c` from the answer in `lote`; SinEnviar when nothing was stored.
    // Tells the emission's advance and takes what it finished into the summary.
    void AnotarEmitidos();
    EstadoComprobante GrabarRespuesta(const authorization::TNvLotProof& lote, qint64 loteEnviado, Comprobante& c);

    TdmFacturaElectronicaAR& almacen_;
    EmisionParalela* emision_ = nullptr;
    Progreso progreso_;
    ResumenCorrida resumen_{true};
    int rechazados_ = 0;
    int total_ = 0;
    std::vector<Comprobante> resultados_;
    QString errorBiblioteca_;
};

}  // namespace store
