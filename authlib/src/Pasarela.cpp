/*
 * Runs the operations of one company against the authority's services: status, last number, login
 * and the authorization of a lot. inicializar must succeed first, since the others read their
 * settings through configuracion, which throws until then. Each operation that goes out begins
 * with preparar, which reloads the settings and sets up the shared transport, and those that need
 * credentials get them through auth. Announcements gather in eventos_ across calls until autorizar
 * writes them into a lot's answer.
 */
#include "Pasarela.h"

#include "Error.h"
#include "Lote.h"
#include "Mapeo.h"

#include <filesystem>

namespace authlib {

namespace {

// The authority's answer for one sent voucher refused as not the next number.
bool noEsElSiguiente(const wsfe::Respuesta& r, int64_t desde)
{
    // The observation code that marks this refusal; other codes leave the voucher as the authority
    // answered it.
    constexpr int kNoEsElSiguiente = 10016;
    for (const auto& d : r.detalles)
        if (d.cbteDesde == desde && d.resultado == "R")
            for (const auto& o : d.observaciones)
                if (o.codigo == kNoEsElSiguiente)
                    return true;
    return false;
}

}  // namespace

void Pasarela::inicializar(const std::string& trabajo, int64_t cuit)
{
    // With an error_code, a folder that cannot be examined counts as missing and gets the message
    // below, instead of a filesystem exception.
    std::error_code ec;
    if (trabajo.empty() || !std::filesystem::is_directory(trabajo, ec))
        throw Error("La carpeta de trabajo \"" + trabajo + "\" no existe.");
    if (cuit < 10000000000LL || cuit > 99999999999LL)
        throw Error("La CUIT de la empresa (" + std::to_string(cuit) + ") no tiene 11 dígitos.");
    // Assigned only after both checks, so a failed call leaves the earlier company in place.
    trabajo_ = trabajo;
    cuit_ = cuit;
    iniciada_ = true;
}

Configuracion Pasarela::configuracion() const
{
    if (!iniciada_)
        throw Error("La biblioteca de autorización no fue inicializada (InicializarWSAAGateway).");
    return Configuracion::leer(trabajo_);
}

void Pasarela::guardar(const std::string& certificado, const std::string& clave, const std::string& origen)
{
    // Starts from the stored settings so that the ones not given here are kept.
    Configuracion cfg = configuracion();
    cfg.certificado = certificado;
    cfg.clavePrivada = clave;
    cfg.origen = origen;
    cfg.guardar(trabajo_);
}

// Settings are read again on each call, so what guardar stored applies from the next operation on.
Configuracion Pasarela::preparar()
{
    Configuracion cfg = configuracion();
    wsaa_.nuevaLlamada();
    transporte_.configurar(Configuracion::ruta(trabajo_, cfg.autoridadCertificante), cfg.segundosConexion,
                           cfg.segundosTotal, cfg.wsfeTlsCompatible() ? cfg.wsfe() : std::string());
    return cfg;
}

wsfe::Auth Pasarela::auth(const Configuracion& cfg)
{
    const Ticket& t = wsaa_.ticket(cfg, transporte_, trabajo_, cuit_);
    return {t.token, t.sign, cuit_};
}

// The return type is deduced from the body, so this definition has to stay above its first use.
template <class F>
auto Pasarela::conTicket(const Configuracion& cfg, F llamada)
{
    // A refused ticket is kept: it is dropped only when it expires or a new login replaces it.
    return llamada(auth(cfg));
}

Ticket Pasarela::autenticar()
{
    const Configuracion cfg = preparar();
    return wsaa_.ticket(cfg, transporte_, trabajo_, cuit_);
}

// Asks for no ticket, so it can answer even when the login does not work.
wsfe::Estado Pasarela::estado()
{
    const Configuracion cfg = preparar();
    return wsfe::dummy(transporte_, cfg.wsfe());
}

int64_t Pasarela::ultimo(int ptoVta, int cbteTipo)
{
    const Configuracion cfg = preparar();
    return conTicket(cfg, [&](const wsfe::Auth& a) {
        return wsfe::ultimoAutorizado(transporte_, cfg.wsfe(), a, ptoVta, cbteTipo, eventos_);
    });
}

std::string Pasarela::autorizar(const std::string& xml)
{
    const Configuracion cfg = preparar();
    Lote lote = leerLote(xml);
    // The lot is checked before a ticket is requested, so a lot with errors is refused without
    // contacting the authority.
    const wsfe::Pedido pedido = armarPedido(lote);
    const wsfe::Respuesta r = conTicket(
        cfg, [&](const wsfe::Auth& a) { return wsfe::solicitar(transporte_, cfg.wsfe(), a, pedido, eventos_); });
    aplicarRespuesta(lote, r);
    // Must follow aplicarRespuesta, whose refusals it overwrites. The announcements come after
    // both, as the extra queries may add some.
    recuperarPerdidos(cfg, pedido, r, lote);
    for (const auto& e : eventos_)
        lote[Lote::Eventos] += (lote[Lote::Eventos].empty() ? "" : "\n") + std::to_string(e.codigo) + ": " + e.texto;
    eventos_.clear();
    return escribirLote(lote);
}

void Pasarela::recuperarPerdidos(const Configuracion& cfg, const wsfe::Pedido& pedido, const wsfe::Respuesta& r,
                                 Lote& lote)
{
    bool cambio = false;
    // Asked at most once per lot, and only if some voucher was refused for its number.
    std::optional<int64_t> ultimo;
    for (size_t i = 0; i < lote.comprobantes.size(); ++i) {
        Comprobante& c = lote.comprobantes[i];
        const wsfe::Detalle& enviado = pedido.detalles[i];
        if (!noEsElSiguiente(r, enviado.cbteDesde))
            continue;
        if (!ultimo)
            ultimo = conTicket(cfg, [&](const wsfe::Auth& a) {
                return wsfe::ultimoAutorizado(transporte_, cfg.wsfe(), a, pedido.ptoVta, pedido.cbteTipo, eventos_);
            });
        // Numbers past the last authorized one were never used, so there is nothing to recover:
        // with 120 as the last, 118 is looked up and 125 keeps its refusal.
        if (enviado.cbteHasta > *ultimo)
            continue;
        const auto guardado = conTicket(cfg, [&](const wsfe::Auth& a) {
            return wsfe::consultar(transporte_, cfg.wsfe(), a, pedido.ptoVta, pedido.cbteTipo, enviado.cbteDesde,
                                   eventos_);
        });
        // The CAE is taken over only if the stored voucher is approved and its data match; the
        // number alone could belong to another sale.
        if (guardado && guardado->resultado == "A" && mismoComprobante(enviado, guardado->detalle)) {
            c[Comprobante::Resultado] = "A";
            c[Comprobante::Cae] = guardado->codAutorizacion;
            c[Comprobante::FechaVto] = guardado->fchVto;
            c[Comprobante::Motivo].clear();
            c[Comprobante::MotivoNoCredito].clear();
            cambio = true;
        } else {
            // The result stays refused, and the authority's own reason is kept after this
            // explanation.
            c[Comprobante::Motivo] = "El número " + c[Comprobante::CbtDesde] +
                                     " ya fue autorizado por la A.F.I.P. para un comprobante distinto del enviado" +
                                     (guardado ? " (C.A.E. " + guardado->codAutorizacion + ")" : std::string()) + ". " +
                                     c[Comprobante::Motivo];
        }
    }
    if (cambio)
        recalcularResultado(lote);
}

}  // namespace authlib
