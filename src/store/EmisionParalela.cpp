/*
 * Emits queued vouchers either on a worker thread or directly on the caller's, with the same
 * bookkeeping for both. Encolar adds to a queue, the worker takes vouchers from its front one at a
 * time, and the outcomes gather until Tomar collects them. One mutex guards the queue, the
 * outcomes, the counters and the closing flag, and one condition variable announces their changes.
 * Printing and mailing run with the mutex released.
 */
#include "store/EmisionParalela.h"

#include "infra/Excepciones.h"
#include "log/LogFile.h"

#include <chrono>

namespace store {

EmisionParalela::EmisionParalela(CrearEmisor crear, bool enHilo)
{
    if (enHilo)
        hilo_ = std::thread([this, crear = std::move(crear)] { Trabajar(crear); });
    else
        crear_ = std::move(crear);
}

// The flag is set under the mutex so the worker cannot miss it between testing its condition and
// going to sleep.
EmisionParalela::~EmisionParalela()
{
    {
        const std::lock_guard<std::mutex> bloqueo(cerrojo_);
        cerrar_ = true;
    }
    cambio_.notify_all();
    if (hilo_.joinable())
        hilo_.join();
}

void EmisionParalela::Trabajar(const CrearEmisor& crear)
{
    QString sinEmisor;
    Emisor emitir = Crear(crear, sinEmisor);
    std::unique_lock<std::mutex> bloqueo(cerrojo_);
    for (;;) {
        // Closing ends the loop only once the queue is empty: with three vouchers left, all three
        // are emitted first.
        cambio_.wait(bloqueo, [this] { return !cola_.empty() || cerrar_; });
        if (cola_.empty())
            break;
        const Comprobante c = std::move(cola_.front());
        cola_.pop_front();
        // Released while emitting, or Encolar and the counters would block the caller for the
        // whole print and mail.
        bloqueo.unlock();
        ResultadoEmision r = Emitir(emitir, sinEmisor, c);
        bloqueo.lock();
        // The outcome and the count change under one lock, so whoever sees the new count can
        // already take the outcome.
        hechos_.emplace_back(c.Nombre(), std::move(r));
        ++emitidos_;
        cambio_.notify_all();
    }
    bloqueo.unlock();
    // Its connection closes on the thread that opened it.
    emitir = nullptr;
}

EmisionParalela::Emisor EmisionParalela::Crear(const CrearEmisor& crear, QString& sinEmisor)
{
    try {
        return crear();
    } catch (const std::exception& e) {
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("EmisionParalela"), e);
        sinEmisor = infra::MensajeDe(e);
        return nullptr;
    }
}

ResultadoEmision EmisionParalela::Emitir(const Emisor& emitir, const QString& sinEmisor, const Comprobante& c)
{
    ResultadoEmision r;
    try {
        if (!emitir)
            throw infra::Exception(sinEmisor);
        r = emitir(c);
    } catch (const std::exception& e) {
        // The emission tells its own failures; this one is of its start or a fault of ours,
        // still this voucher's alone.
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("EmisionParalela"), e);
        r.impresion = ResultadoEmision::Paso::Fallido;
        r.motivos << QStringLiteral("no se imprimió ni se envió por correo: ") + infra::MensajeDe(e);
    }
    return r;
}

void EmisionParalela::Encolar(const Comprobante& c)
{
    if (!hilo_.joinable()) {
        // Emptying crear_ first makes this a single attempt: if it fails, sinEmisor_ keeps the
        // reason and later vouchers fail with it too.
        if (crear_)
            emisor_ = Crear(std::exchange(crear_, nullptr), sinEmisor_);
        ResultadoEmision r = Emitir(emisor_, sinEmisor_, c);
        const std::lock_guard<std::mutex> bloqueo(cerrojo_);
        hechos_.emplace_back(c.Nombre(), std::move(r));
        ++encolados_;
        ++emitidos_;
        return;
    }
    {
        const std::lock_guard<std::mutex> bloqueo(cerrojo_);
        cola_.push_back(c);
        ++encolados_;
    }
    cambio_.notify_all();
}

void EmisionParalela::Terminar(const std::function<void()>& mientras)
{
    std::unique_lock<std::mutex> bloqueo(cerrojo_);
    while (emitidos_ < encolados_) {
        const int antes = emitidos_;
        // Comparing with the earlier count wakes this on each finished voucher; otherwise it gives
        // up after 100 ms so that `mientras` still runs.
        cambio_.wait_for(bloqueo, std::chrono::milliseconds(100), [&] { return emitidos_ != antes; });
        if (mientras) {
            // `mientras` may call Emitidos or Tomar, which lock this same mutex and would deadlock
            // if it were held.
            bloqueo.unlock();
            mientras();
            bloqueo.lock();
        }
    }
}

int EmisionParalela::Encolados() const
{
    const std::lock_guard<std::mutex> bloqueo(cerrojo_);
    return encolados_;
}

int EmisionParalela::Emitidos() const
{
    const std::lock_guard<std::mutex> bloqueo(cerrojo_);
    return emitidos_;
}

std::vector<std::pair<QString, ResultadoEmision>> EmisionParalela::Tomar()
{
    const std::lock_guard<std::mutex> bloqueo(cerrojo_);
    // Only the outcomes are emptied; both counters keep running totals.
    return std::exchange(hechos_, {});
}

}  // namespace store
