#pragma once

#include "store/Comprobante.h"
#include "store/ResumenCorrida.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace store {

// Prints and mails the vouchers a CAE run authorizes on a thread of its own, while the run
// sends its next requests: a voucher is emitted in the time the authority takes to answer.
// What emits them is made on that thread (its own database connection: a connection serves
// only the thread that opened it) and is destroyed there.
class EmisionParalela {
public:
    using Emisor = std::function<ResultadoEmision(const Comprobante&)>;
    using CrearEmisor = std::function<Emisor()>;

    // `crear` runs on the worker at once, while the caller goes on with its requests. What it
    // raises (a connection that cannot be opened) fails the emission of each voucher queued,
    // with its reason. Without `enHilo` there is no worker: `crear` runs on the first voucher
    // and each is emitted as it is queued, on the caller's thread (a run with nothing to go
    // beside spares the thread and its connection).
    explicit EmisionParalela(CrearEmisor crear, bool enHilo = true);
    // Waits for what was queued: an authorized voucher is always emitted.
    ~EmisionParalela();
    EmisionParalela(const EmisionParalela&) = delete;
    EmisionParalela& operator=(const EmisionParalela&) = delete;

    void Encolar(const Comprobante& c);
    // Waits until every voucher queued is emitted, calling `mientras` on this thread about
    // every tenth of a second and after each voucher.
    void Terminar(const std::function<void()>& mientras = {});

    int Encolados() const;
    int Emitidos() const;
    // The name and outcome of each voucher emitted since the last call, in the order queued.
    std::vector<std::pair<QString, ResultadoEmision>> Tomar();

private:
    void Trabajar(const CrearEmisor& crear);
    // Runs `crear`; what it raises is logged and its message kept in `sinEmisor`.
    static Emisor Crear(const CrearEmisor& crear, QString& sinEmisor);
    // Emits `c` with `emitir`, or fails it with `sinEmisor`; never raises.
    static ResultadoEmision Emitir(const Emisor& emitir, const QString& sinEmisor, const Comprobante& c);

    mutable std::mutex cerrojo_;
    std::condition_variable cambio_;
    std::deque<Comprobante> cola_;
    std::vector<std::pair<QString, ResultadoEmision>> hechos_;
    int encolados_ = 0;
    int emitidos_ = 0;
    bool cerrar_ = false;
    CrearEmisor crear_;  // without a worker, until the first voucher
    Emisor emisor_;      // without a worker
    QString sinEmisor_;
    std::thread hilo_;
};

}  // namespace store
