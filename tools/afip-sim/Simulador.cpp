/*
 * Routes each request by its path to the control pages, the WSAA login or the WSFEv1 operations.
 * For the two services, atender counts the request, lets a configured transport fault take its
 * place, parses the envelope and records the body before passing it on. wsfe then checks the
 * action, the body and the ticket, in that order, before the voucher or parameter code fills the
 * result. The members have no lock of their own, so calls must come one at a time, as Servidor
 * makes them.
 */
#include "Simulador.h"

#include "Parametros.h"
#include "Reglas.h"
#include "SoapXml.h"

#include <set>

namespace afipsim {

using authlib::xml::localName;
using authlib::xml::namespaceUri;

namespace {

constexpr const char* kSoapActionPrefix = "http://ar.gov.afip.dif.FEV1/";

// Events close every answer but FECAESolicitar's, where they come before Errors.
void agregarEventos(pugi::xml_node result, const std::string& operacion, const Mensajes& eventos)
{
    if (eventos.empty())
        return;
    // agregarError fills a list that already exists, so creating it empty here fixes its place;
    // otherwise it would be appended after Errors.
    if (operacion == "FECAESolicitar" && result.child("Errors"))
        result.insert_child_before("Events", result.child("Errors"));
    for (const auto& [code, msg] : eventos)
        agregarError(result, code, msg, "Events", "Evt");
}

Respuesta pagina(int status, const char* texto)
{
    Respuesta r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.cuerpo = std::string("<html><body>") + texto + "</body></html>";
    return r;
}

}  // namespace

// Members are built in the order the class declares them: op_ first, then estado_, which tickets_
// and comprobantes_ are given. Reordering the declarations would hand them something not yet
// built.
Simulador::Simulador(Opciones opciones)
    : op_(std::move(opciones)), estado_(op_.estado),
      tickets_(op_.pkiDir, estado_, op_.segundosTicket, op_.segundosVentana), comprobantes_(estado_)
{}

// One name=value per line, operations in alphabetical order. "requests" can exceed the sum of the
// lines per operation, as it also counts requests that met a transport fault or could not be
// parsed.
std::string Simulador::estadisticas() const
{
    std::string r = "tickets=" + std::to_string(tickets_.emitidos()) +
                    "\nauthorized=" + std::to_string(comprobantes_.autorizados()) +
                    "\nrequests=" + std::to_string(solicitudes_) +
                    "\nlogin-window=" + std::to_string(tickets_.ventana()) + "\n";
    for (const auto& [operacion, n] : porOperacion_)
        r += "requests." + operacion + "=" + std::to_string(n) + "\n";
    return r;
}

Respuesta Simulador::control(const Solicitud& s)
{
    // 14 is the length of "/control/last/", so what follows is the operation, as in
    // "/control/last/FEDummy". One not received yet gives 404 with an empty body.
    if (s.ruta.rfind("/control/last/", 0) == 0) {
        Respuesta r;
        const auto it = ultimos_.find(s.ruta.substr(14));
        r.status = it == ultimos_.end() ? 404 : 200;
        r.cuerpo = it == ultimos_.end() ? std::string() : it->second;
        return r;
    }
    // Changes are applied before the statistics are put together, so the answer to a POST already
    // reflects them.
    if (s.metodo == "POST") {
        const auto campos = formulario(s.cuerpo);
        aplicar(op_.fallas, campos);
        // A setting of the service, not a fault: reset leaves it.
        if (const auto it = campos.find("login-window"); it != campos.end())
            tickets_.ventana(std::stol(it->second));
    }
    Respuesta r;
    r.contentType = "text/plain; charset=utf-8";
    r.cuerpo = estadisticas();
    return r;
}

Respuesta Simulador::atender(const Solicitud& s)
{
    // Comes before the counters and the faults, so that a simulated fault cannot block the request
    // that would lift it, and asking for statistics does not change them.
    if (s.ruta == "/control" || s.ruta.rfind("/control/", 0) == 0)
        return control(s);
    const bool esWsaa = s.ruta == "/ws/services/LoginCms";
    const bool esWsfe = s.ruta == "/wsfev1/service.asmx";
    if (!esWsaa && !esWsfe)
        return pagina(404, "Not Found");
    if (s.metodo != "POST")
        return pagina(405, "Method Not Allowed");
    ++solicitudes_;
    Fallas& f = op_.fallas;
    Respuesta r;
    // A request answered here stays out of ultimos_ and porOperacion_, because its body is never
    // parsed.
    if (fallaDeTransporte(f, r))
        return r;

    pugi::xml_document doc;
    // Without a readable envelope there is no SOAP version to mirror, so these two faults use 1.1.
    const std::string envNs11 = authlib::xml::kSoap11;
    if (!doc.load_buffer(s.cuerpo.data(), s.cuerpo.size())) {
        r = falla(envNs11, esWsaa ? "soapenv:Server.userException" : "soap:Client",
                  "El documento recibido no es XML valido", false);
    } else if (pugi::xml_node body = authlib::xml::soapBody(doc); !body) {
        r = falla(envNs11, esWsaa ? "soapenv:Server.userException" : "soap:VersionMismatch",
                  "No se encontro un sobre SOAP", false);
    } else {
        const std::string envNs = namespaceUri(doc.document_element());
        const pugi::xml_node opNode = authlib::xml::firstElement(body);
        if (opNode) {
            // Recorded under the element's name without prefix and before any validation, so the
            // body of a refused request can be looked up too.
            ultimos_[std::string(localName(opNode))] = s.cuerpo;
            ++porOperacion_[std::string(localName(opNode))];
        }
        r = esWsaa ? tickets_.login(opNode, envNs) : wsfe(s, opNode, envNs);
    }
    // The general delay applies only when the answer does not bring one of its own.
    if (r.demoraMs == 0)
        r.demoraMs = f.demoraMs;
    return r;
}

// Up to the ticket check, problems are answered with a SOAP fault; from there on they travel as
// Errors inside an ordinary result.
Respuesta Simulador::wsfe(const Solicitud& s, const pugi::xml_node& op, const std::string& envNs)
{
    static const std::set<std::string> kOperaciones = {"FEDummy", "FECompUltimoAutorizado", "FECompConsultar",
                                                       "FECAESolicitar", "FECompTotXRequest"};
    std::string accion = s.soapAction;
    // SOAP 1.2 carries the action as a parameter of Content-Type instead of a SOAPAction header.
    // The 8 skips `action="`, and the value runs to the next quote.
    if (envNs == authlib::xml::kSoap12) {
        const auto p = s.contentType.find("action=\"");
        if (p != std::string::npos)
            accion = s.contentType.substr(p + 8, s.contentType.find('"', p + 8) - p - 8);
    }
    const std::string nombre = op ? std::string(localName(op)) : std::string();
    // An action without the prefix leaves this empty, which is not a known operation.
    const std::string pedida =
        accion.rfind(kSoapActionPrefix, 0) == 0 ? accion.substr(std::string(kSoapActionPrefix).size()) : std::string();
    if (!kOperaciones.count(pedida) && !esConsultaDeParametros(pedida))
        return falla(envNs, "soap:Client",
                     "Server did not recognize the value of HTTP Header SOAPAction: " + accion + ".", false);
    // The action, the body's element and its namespace must all agree, since the answer and the
    // dispatch below go by `nombre`.
    if (!op || nombre != pedida || namespaceUri(op) != authlib::xml::kWsfeNs)
        return falla(envNs, "soap:Client",
                     "Server was unable to read request. ---> El elemento del cuerpo no corresponde a la operacion " +
                         accion + ".",
                     false);

    // A request out of order is refused whole, before the ticket is looked at or any voucher is
    // handled. Only the first misplacement is reported: once `falta` is filled, later details are
    // not examined.
    if (nombre == "FECAESolicitar") {
        const pugi::xml_node req = campo(op, "FeCAEReq");
        std::string falta = fueraDeOrdenPedido(req);
        for (auto det : campo(req, "FeDetReq").children())
            if (falta.empty())
                falta = fueraDeOrden(det);
        if (!falta.empty())
            return falla(envNs, "soap:Client", "Server was unable to read request. ---> " + falta, false);
    }

    // `d` owns the tree that `resp` and `result` point into, so it has to live until ok prints it.
    auto d = sobre(envNs);
    auto resp = d->body.append_child((nombre + "Response").c_str());
    resp.append_attribute("xmlns") = authlib::xml::kWsfeNs;
    auto result = resp.append_child((nombre + "Result").c_str());
    // Answered before the ticket check, so it works without one.
    if (nombre == "FEDummy") {
        result.append_child("AppServer").text() = "OK";
        result.append_child("DbServer").text() = "OK";
        result.append_child("AuthServer").text() = "OK";
        return ok(*d, envNs);
    }
    int64_t cuit = 0;
    auto [code, msg] = tickets_.validar(op, cuit);
    // The authority also refuses valid tickets, for errors of its own.
    if (code == 0 && op_.fallas.hash600 > 0) {
        // Only requests whose ticket was accepted use up the count: with 2, the next two of those
        // get error 600.
        --op_.fallas.hash600;
        code = 600;
        msg = "ValidacionDeToken: Error al verificar hash: VerificadorHash.validarHash";
    }
    if (code != 0) {
        // These operations repeat their usual elements with zeros, written before agregarError so
        // that Errors comes after them. The other operations get just the error.
        if (nombre == "FECompTotXRequest") {
            result.append_child("RegXReq").text() = 0;
        } else if (nombre == "FECompUltimoAutorizado") {
            result.append_child("PtoVta").text() = 0;
            result.append_child("CbteTipo").text() = 0;
            result.append_child("CbteNro").text() = 0;
        } else if (nombre == "FECAESolicitar") {
            auto cab = result.append_child("FeCabResp");
            cab.append_child("Cuit").text() = static_cast<long long>(cuit);
            cab.append_child("PtoVta").text() = 0;
            cab.append_child("CbteTipo").text() = 0;
            cab.append_child("FchProceso").text() = ahoraProceso().c_str();
            cab.append_child("CantReg").text() = 0;
            cab.append_child("Resultado").text() = "R";
            cab.append_child("Reproceso").text() = "N";
        }
        agregarError(result, code, msg);
        agregarEventos(result, nombre, op_.fallas.eventos);
        return ok(*d, envNs);
    }
    if (esConsultaDeParametros(nombre)) {
        consultarParametros(nombre, op, result, comprobantes_.puntosDeVenta());
    } else if (nombre == "FECompTotXRequest") {
        result.append_child("RegXReq").text() = kRegistrosPorPedido;
    } else if (nombre == "FECompUltimoAutorizado") {
        comprobantes_.ultimoAutorizado(op, result);
    } else if (nombre == "FECompConsultar") {
        comprobantes_.consultar(op, result);
    } else {
        // Only FECAESolicitar gets this far: the first check limited the names, and the rest were
        // taken above.
        comprobantes_.solicitar(op, result, cuit, op_.fallas);
        // solicitar has already run, so what it did to the vouchers stands although the client
        // never hears of it.
        if (op_.fallas.descartar > 0) {
            --op_.fallas.descartar;
            Respuesta perdida;
            perdida.sinRespuesta = true;
            return perdida;
        }
        // Works on the answer alone, after the vouchers have been handled.
        alterarDetalles(op_.fallas, result);
    }
    // Has to come last: the place of Events in a FECAESolicitar depends on whether Errors is
    // already there.
    agregarEventos(result, nombre, op_.fallas.eventos);
    return ok(*d, envNs);
}

}  // namespace afipsim
