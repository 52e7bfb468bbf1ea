/*
 * Builds the SOAP requests of the invoicing service, sends them through a Transporte and copies
 * the answers into plain structs. Each operation opens an envelope with sobre and fills in its
 * fields, with the credentials from auth except in FEDummy. Most answers pass through resultado,
 * which checks their shape; leerRespuesta makes that check itself for FECAESolicitar and then
 * compares the answer with the request. No state is kept between calls: the one thing carried
 * along is the caller's Eventos list, filled before any error in the answer is raised, so that
 * announcements survive a throw.
 */
#include "Wsfe.h"

#include "Error.h"
#include "SoapXml.h"
#include "Transporte.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace authlib::wsfe {
namespace {

// op is a handle into the tree that doc owns, so it is valid only while this object lives. An
// xml_document cannot be copied, which is why sobre fills one in place.
struct Sobre {
    pugi::xml_document doc;
    pugi::xml_node op;
};

void sobre(Sobre& s, const char* operacion)
{
    // The declaration has to be appended first, since nodes are printed in document order and XML
    // allows nothing before it.
    auto decl = s.doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto env = s.doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = xml::kSoap11;
    s.op = env.append_child("soap:Body").append_child(operacion);
    // The default namespace set here also covers the unprefixed elements appended below the
    // operation, so the other helpers need not mention it.
    s.op.append_attribute("xmlns") = xml::kWsfeNs;
}

// Escaping is left to pugixml when the document is printed, so values are passed raw. An empty
// value still produces an element; opcional is the variant that omits it.
void agregar(pugi::xml_node n, const char* nombre, const std::string& valor)
{
    n.append_child(nombre).text() = valor.c_str();
}

// Takes int and int64_t fields too, by implicit conversion. Amounts go through the string overload
// instead, so their decimals are sent exactly as the caller wrote them, with no rounding.
void agregar(pugi::xml_node n, const char* nombre, long long valor) { n.append_child(nombre).text() = valor; }

void opcional(pugi::xml_node n, const char* nombre, const std::string& valor)
{
    if (!valor.empty())
        agregar(n, nombre, valor);
}

void auth(pugi::xml_node op, const Auth& a)
{
    auto n = op.append_child("Auth");
    agregar(n, "Token", a.token);
    agregar(n, "Sign", a.sign);
    agregar(n, "Cuit", a.cuit);
}

// from_chars writes v only on success, so text that does not start with a digit or a minus sign,
// or a number beyond 64 bits, gives 0. Parsing stops at the first other character: "12 x" gives
// 12. Callers cannot tell a real 0 from an unreadable number.
int64_t entero(const pugi::xml_node& n, const char* nombre)
{
    const std::string t = xml::childText(n, nombre);
    int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// Reads any list whose entries hold Code and Msg, which is why it serves Events, Errors and
// Observaciones alike: the entries' own names are not checked. Whitespace and comment nodes are
// skipped, and a null node has no children and gives an empty vector.
std::vector<Mensaje> mensajes(const pugi::xml_node& lista)
{
    std::vector<Mensaje> r;
    for (auto m = lista.first_child(); m; m = m.next_sibling())
        if (m.type() == pugi::node_element)
            r.push_back({static_cast<int>(entero(m, "Code")), xml::childText(m, "Msg")});
    return r;
}

// Adds to what earlier calls left in eventos and never clears it. An entry is a duplicate only
// when code and text both match, so a known code with a new text is kept. Repeats inside one
// answer are dropped as well, because each entry is compared with those just added.
void juntar(const pugi::xml_node& resultado, Eventos& eventos)
{
    for (auto& e : mensajes(xml::child(resultado, "Events")))
        if (std::none_of(eventos.begin(), eventos.end(),
                         [&](const Mensaje& x) { return x.codigo == e.codigo && x.texto == e.texto; }))
            eventos.push_back(std::move(e));
}

// Codes 600 and 601 with texts x and y become "600: x; 601: y"; an empty list gives an empty
// string.
std::string unir(const std::vector<Mensaje>& ms)
{
    std::string r;
    for (const auto& m : ms)
        r += (r.empty() ? "" : "; ") + std::to_string(m.codigo) + ": " + m.texto;
    return r;
}

// The Result element of an operation's answer.
pugi::xml_node resultado(Transporte& t, const std::string& url, const char* operacion, const Sobre& s,
                         pugi::xml_document& doc)
{
    // The answer is parsed into the caller's doc and the returned node points into it, so doc must
    // stay alive while the result is read.
    const pugi::xml_node r = t.llamar(url, std::string(xml::kWsfeNs) + operacion, xml::print(s.doc), doc);
    const pugi::xml_node res = xml::child(r, std::string(operacion) + "Result");
    // Both names must match the operation, so a SOAP fault or the answer to another operation
    // stops here instead of being read as empty fields.
    if (xml::localName(r) != std::string(operacion) + "Response" || !res)
        throw Error("La respuesta de " + url + " a " + operacion + " no tiene la forma esperada. Reintente más tarde.");
    return res;
}

// The authority refuses a valid ticket for its own hash errors (600) and for a missing
// delegation (601) too; it gives no other while that one lasts, so the ticket is kept.
void errores(const std::string& url, const char* operacion, const std::vector<Mensaje>& es)
{
    // The whole list is searched for a ticket refusal before the general message is considered, so
    // 600 or 601 decides wherever it stands. An empty list returns without throwing, and callers
    // rely on that to go on.
    for (const auto& e : es)
        if (e.codigo == 600 || e.codigo == 601)
            throw Error("La A.F.I.P. rechazó el ticket de acceso vigente (" + unir(es) +
                        "). Se lo conserva hasta su vencimiento: reintente más tarde; si el error dice que la "
                        "CUIT no está en la lista de relaciones, verifique la delegación del servicio.");
    if (!es.empty())
        throw Error("La A.F.I.P. respondió a " + std::string(operacion) + " con errores: " + unir(es) + " (" + url +
                    ").");
}

// Type 1, point of sale 1 and number 5 give "el comprobante de tipo 1 0001-00000005". The widths
// are minimums, so longer numbers are not shortened, and snprintf cuts the text if it would exceed
// the buffer.
std::string comprobante(const Pedido& p, int64_t nro)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "el comprobante de tipo %d %04d-%08lld", p.cbteTipo, p.ptoVta,
                  static_cast<long long>(nro));
    return buf;
}

// Why an answer cannot be the authority's to this request, or empty. A request refused as a
// whole (Errors, lot R) is answered without details.
std::string noCorresponde(const Pedido& p, const Respuesta& r)
{
    // All three conditions are needed: an answer without details that claims any result other than
    // R goes on to the count check below and is reported there.
    if (r.detalles.empty() && !r.errores.empty() && (r.resultado.empty() || r.resultado == "R"))
        return {};
    // Vouchers are matched by CbteDesde alone. With 5 and 6 sent, an answer with 5 and 7 fails on
    // the 7, one with 5 and 5 fails on the second insert, and one with just 5 passes the loop and
    // fails on the count.
    std::set<int64_t> enviados, vistos;
    for (const auto& d : p.detalles)
        enviados.insert(d.cbteDesde);
    for (const auto& d : r.detalles) {
        if (!enviados.count(d.cbteDesde))
            return "trae " + comprobante(p, d.cbteDesde) + ", que no se envió";
        if (!vistos.insert(d.cbteDesde).second)
            return "trae dos veces " + comprobante(p, d.cbteDesde);
    }
    // After the loop the details are distinct and all of them were sent, so k cannot exceed m: a
    // difference means that vouchers are missing from the answer.
    const size_t k = r.detalles.size(), m = p.detalles.size();
    if (k != m)
        return "trae " + std::to_string(k) + (k == 1 ? " resultado" : " resultados") + " y se " +
               (m == 1 ? "envió 1 comprobante" : "enviaron " + std::to_string(m) + " comprobantes") + " (CantReg " +
               std::to_string(m) + ")";
    return {};
}

// Fields written with agregar appear even when empty, while those written with opcional disappear.
// Keep that split when adding a field, since an empty element and an absent one are different
// requests.
void detalle(pugi::xml_node n, const Detalle& d)
{
    agregar(n, "Concepto", d.concepto);
    agregar(n, "DocTipo", d.docTipo);
    agregar(n, "DocNro", d.docNro);
    agregar(n, "CbteDesde", d.cbteDesde);
    agregar(n, "CbteHasta", d.cbteHasta);
    opcional(n, "CbteFch", d.cbteFch);
    agregar(n, "ImpTotal", d.impTotal);
    agregar(n, "ImpTotConc", d.impTotConc);
    agregar(n, "ImpNeto", d.impNeto);
    agregar(n, "ImpOpEx", d.impOpEx);
    agregar(n, "ImpTrib", d.impTrib);
    agregar(n, "ImpIVA", d.impIva);
    opcional(n, "FchServDesde", d.fchServDesde);
    opcional(n, "FchServHasta", d.fchServHasta);
    opcional(n, "FchVtoPago", d.fchVtoPago);
    agregar(n, "MonId", d.monId);
    agregar(n, "MonCotiz", d.monCotiz);
    opcional(n, "CanMisMonExt", d.canMisMonExt);
    // 0 means not given, so the element is left out.
    if (d.condicionIvaReceptorId)
        agregar(n, "CondicionIVAReceptorId", d.condicionIvaReceptorId);
    // The container is created only when there is something to put in it, here and for Iva below,
    // so that no empty list is sent.
    if (!d.tributos.empty()) {
        auto tributos = n.append_child("Tributos");
        for (const auto& t : d.tributos) {
            auto x = tributos.append_child("Tributo");
            agregar(x, "Id", t.id);
            agregar(x, "Desc", t.desc);
            agregar(x, "BaseImp", t.baseImp);
            agregar(x, "Alic", t.alic);
            agregar(x, "Importe", t.importe);
        }
    }
    if (!d.iva.empty()) {
        auto iva = n.append_child("Iva");
        for (const auto& a : d.iva) {
            auto x = iva.append_child("AlicIva");
            agregar(x, "Id", a.id);
            agregar(x, "BaseImp", a.baseImp);
            agregar(x, "Importe", a.importe);
        }
    }
    // periodoDesde alone decides for the pair; periodoHasta is then written whatever it holds.
    if (!d.periodoDesde.empty()) {
        auto p = n.append_child("PeriodoAsoc");
        agregar(p, "FchDesde", d.periodoDesde);
        agregar(p, "FchHasta", d.periodoHasta);
    }
}

}  // namespace

// Sends no Auth element, so it needs no ticket and can be asked before any login.
Estado dummy(Transporte& t, const std::string& url)
{
    Sobre s;
    sobre(s, "FEDummy");
    pugi::xml_document doc;
    const pugi::xml_node r = resultado(t, url, "FEDummy", s, doc);
    return {xml::childText(r, "AppServer"), xml::childText(r, "DbServer"), xml::childText(r, "AuthServer")};
}

int64_t ultimoAutorizado(Transporte& t, const std::string& url, const Auth& a, int ptoVta, int cbteTipo,
                         Eventos& eventos)
{
    Sobre s;
    sobre(s, "FECompUltimoAutorizado");
    auth(s.op, a);
    agregar(s.op, "PtoVta", ptoVta);
    agregar(s.op, "CbteTipo", cbteTipo);
    pugi::xml_document doc;
    const pugi::xml_node r = resultado(t, url, "FECompUltimoAutorizado", s, doc);
    juntar(r, eventos);
    // Throws on any error in the answer, so the number below is read only from an answer without
    // errors. Events were already collected above.
    errores(url, "FECompUltimoAutorizado", mensajes(xml::child(r, "Errors")));
    return entero(r, "CbteNro");
}

// Only builds the text, without sending it. Point of sale and type stand once in the header and
// hold for the whole lot, so a Pedido cannot mix them. CantReg is derived from the details and
// therefore agrees with them.
std::string sobreSolicitar(const Auth& a, const Pedido& p)
{
    Sobre s;
    sobre(s, "FECAESolicitar");
    auth(s.op, a);
    auto req = s.op.append_child("FeCAEReq");
    auto cab = req.append_child("FeCabReq");
    agregar(cab, "CantReg", static_cast<long long>(p.detalles.size()));
    agregar(cab, "PtoVta", p.ptoVta);
    agregar(cab, "CbteTipo", p.cbteTipo);
    auto det = req.append_child("FeDetReq");
    for (const auto& d : p.detalles)
        detalle(det.append_child("FECAEDetRequest"), d);
    return xml::print(s.doc);
}

Respuesta leerRespuesta(const std::string& url, const pugi::xml_node& respuesta, const Pedido& pedido, Eventos& eventos)
{
    const pugi::xml_node r = xml::child(respuesta, "FECAESolicitarResult");
    if (xml::localName(respuesta) != "FECAESolicitarResponse" || !r)
        throw Error("La respuesta de " + url + " a FECAESolicitar no tiene la forma esperada. Reintente más tarde.");
    juntar(r, eventos);
    const std::vector<Mensaje> errs = mensajes(xml::child(r, "Errors"));
    // Only a ticket refusal throws here. Other errors are returned in the Respuesta, because the
    // caller may need them together with the results of the single vouchers.
    for (const auto& e : errs)
        if (e.codigo == 600 || e.codigo == 601)
            errores(url, "FECAESolicitar", errs);
    Respuesta resp;
    const pugi::xml_node cab = xml::child(r, "FeCabResp");
    resp.resultado = xml::childText(cab, "Resultado");
    resp.fchProceso = xml::childText(cab, "FchProceso");
    resp.errores = errs;
    for (auto d = xml::child(r, "FeDetResp").first_child(); d; d = d.next_sibling()) {
        if (d.type() != pugi::node_element)
            continue;
        DetalleRespuesta x;
        x.cbteDesde = entero(d, "CbteDesde");
        x.cbteHasta = entero(d, "CbteHasta");
        x.resultado = xml::childText(d, "Resultado");
        x.cae = xml::childText(d, "CAE");
        x.caeFchVto = xml::childText(d, "CAEFchVto");
        x.observaciones = mensajes(xml::child(d, "Observaciones"));
        resp.detalles.push_back(std::move(x));
    }
    // Errors without a result are a valid refusal and a result without errors is the normal case;
    // with neither, nothing can be concluded about the lot.
    if (resp.resultado.empty() && resp.errores.empty())
        throw Error("La respuesta de " + url + " a FECAESolicitar no informa un resultado. Reintente más tarde.");
    // Runs last because it needs the details complete, and throws before resp is returned, so no
    // CAE from a mismatched answer reaches the caller.
    if (const std::string motivo = noCorresponde(pedido, resp); !motivo.empty())
        throw Error("La respuesta de " + url + " a FECAESolicitar no es confiable: " + motivo +
                    ". No se toma ningún C.A.E. de ella; el próximo pedido recupera el C.A.E. si fue otorgado.");
    return resp;
}

// doc may end with this call because leerRespuesta copies every text it keeps into the Respuesta.
Respuesta solicitar(Transporte& t, const std::string& url, const Auth& a, const Pedido& p, Eventos& eventos)
{
    pugi::xml_document doc;
    return leerRespuesta(url, t.llamar(url, std::string(xml::kWsfeNs) + "FECAESolicitar", sobreSolicitar(a, p), doc), p,
                         eventos);
}

std::optional<Consultado> consultar(Transporte& t, const std::string& url, const Auth& a, int ptoVta, int cbteTipo,
                                    int64_t nro, Eventos& eventos)
{
    Sobre s;
    sobre(s, "FECompConsultar");
    auth(s.op, a);
    auto req = s.op.append_child("FeCompConsReq");
    agregar(req, "CbteTipo", cbteTipo);
    agregar(req, "CbteNro", nro);
    agregar(req, "PtoVta", ptoVta);
    pugi::xml_document doc;
    const pugi::xml_node r = resultado(t, url, "FECompConsultar", s, doc);
    juntar(r, eventos);
    std::vector<Mensaje> errs = mensajes(xml::child(r, "Errors"));
    const pugi::xml_node g = xml::child(r, "ResultGet");
    if (!g) {
        // Only a lone 602 means that the voucher does not exist. Together with another error it
        // proves nothing, and taking it for absence could lead a caller to issue the number again,
        // so that case throws.
        if (errs.size() == 1 && errs[0].codigo == 602)
            return std::nullopt;
        // Returns only if errs is empty; the general message below then covers an answer with
        // neither data nor errors.
        errores(url, "FECompConsultar", errs);
        throw Error("La respuesta de " + url + " a FECompConsultar no tiene la forma esperada. Reintente más tarde.");
    }
    // Fields not read below keep the defaults of Detalle, such as monCotiz "1" and empty tributos
    // and iva, so they say nothing about the voucher and must not be compared with a request.
    Consultado c;
    Detalle& d = c.detalle;
    d.concepto = static_cast<int>(entero(g, "Concepto"));
    d.docTipo = static_cast<int>(entero(g, "DocTipo"));
    d.docNro = entero(g, "DocNro");
    d.cbteDesde = entero(g, "CbteDesde");
    d.cbteHasta = entero(g, "CbteHasta");
    d.cbteFch = xml::childText(g, "CbteFch");
    d.impTotal = xml::childText(g, "ImpTotal");
    d.impTotConc = xml::childText(g, "ImpTotConc");
    d.impNeto = xml::childText(g, "ImpNeto");
    d.impOpEx = xml::childText(g, "ImpOpEx");
    d.impTrib = xml::childText(g, "ImpTrib");
    d.impIva = xml::childText(g, "ImpIVA");
    d.monId = xml::childText(g, "MonId");
    c.resultado = xml::childText(g, "Resultado");
    c.codAutorizacion = xml::childText(g, "CodAutorizacion");
    c.fchVto = xml::childText(g, "FchVto");
    return c;
}

}  // namespace authlib::wsfe
