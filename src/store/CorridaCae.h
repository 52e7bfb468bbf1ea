#pragma once

#include "store/Comprobante.h"
#include "store/ResumenCorrida.h"

#include <functional>
#include <vector>

namespace authorization {
class TNvLotProof;
}

namespace store {

class TdmFacturaElectronicaAR;

// One CAE run over a list of vouchers: each one taken (state "P" with its lot), sent in a lot of
// its own through the authorization library, its answer checked and stored, and the authorized
// ones handed, with the answer in memory, to the emission. The store's operations write and
// log each step; the run tells what happened in its summary.
class CorridaCae {
public:
    using Emitir = std::function<ResultadoEmision(const Comprobante&)>;
    using Progreso = std::function<void(int total, int actual, int rechazados)>;

    // Without `emitir` nothing is printed or mailed.
    CorridaCae(TdmFacturaElectronicaAR& almacen, Emitir emitir = {}, Progreso progreso = {});

    // In point of sale and number order. Errors of the store end the run and reach the caller;
    // the vouchers done keep what was stored for them, and the summary tells them.
    void Correr(std::vector<Comprobante> comprobantes);

    const ResumenCorrida& Resumen() const { return resumen_; }
    // The vouchers stored "R", the authority's or not.
    int Rechazados() const { return rechazados_; }
    // Each voucher of the run as it ended: its state, reason and CAE.
    const std::vector<Comprobante>& Resultados() const { return resultados_; }
    // The library's last error text, for the run's log.
    const QString& UltimoError() const { return errorBiblioteca_; }

private:
    // The state stored for `c` from the answer in `lote`; SinEnviar when nothing was stored.
    EstadoComprobante GrabarRespuesta(const authorization::TNvLotProof& lote, qint64 loteEnviado, Comprobante& c);

    TdmFacturaElectronicaAR& almacen_;
    Emitir emitir_;
    Progreso progreso_;
    ResumenCorrida resumen_{true};
    int rechazados_ = 0;
    std::vector<Comprobante> resultados_;
    QString errorBiblioteca_;
};

}  // namespace store
