/*
 * Builds the SOAP answers of both services and reads the fields of their requests. sobre makes an
 * envelope whose body the caller fills and ok prints, while falla does it all for a fault. For
 * reading, campo finds an element by name and namespace, and texto and the second entero go
 * through it. The number parsers accept a string only when all of it is a number, and report
 * failure by their result or a flag instead of throwing.
 */
#include "Sobre.h"

#include "SoapXml.h"
#include "XsdTime.h"

#include <charconv>
#include <cmath>

namespace afipsim {

using authlib::xml::child;
using authlib::xml::localName;
using authlib::xml::namespaceUri;

namespace {

constexpr const char* kAxisNs = "http://xml.apache.org/axis/";
constexpr const char* kServidor = "wsaahomo.simulado";

}  // namespace

// `body` is a handle into `doc`, so the returned object must outlive every node taken from it. The
// prefix is fixed; the SOAP version shows only in the namespace.
std::unique_ptr<Documento> sobre(const std::string& envNs)
{
    auto d = std::make_unique<Documento>();
    auto decl = d->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto env = d->doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = envNs.c_str();
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    d->body = env.append_child("soap:Body");
    return d;
}

Respuesta falla(const std::string& envNs, const std::string& codigo, const std::string& texto, bool axis)
{
    auto d = sobre(envNs);
    auto f = d->body.append_child("soap:Fault");
    if (envNs == authlib::xml::kSoap12) {
        auto code = f.append_child("soap:Code");
        // rfind from position 0 tests for a prefix: a code starting with "ns1:" goes out as
        // soap:Receiver, others as given.
        code.append_child("soap:Value").text() = codigo.rfind("ns1:", 0) == 0 ? "soap:Receiver" : codigo.c_str();
        f.append_child("soap:Reason").append_child("soap:Text").text() = texto.c_str();
    } else {
        auto fc = f.append_child("faultcode");
        // Declares the prefix that a code such as "ns1:..." uses in its text; pugixml does not
        // check it.
        if (axis)
            fc.append_attribute("xmlns:ns1") = kAxisNs;
        fc.text() = codigo.c_str();
        f.append_child("faultstring").text() = texto.c_str();
        auto detail = f.append_child("detail");
        if (axis) {
            auto host = detail.append_child("ns2:hostname");
            host.append_attribute("xmlns:ns2") = kAxisNs;
            host.text() = kServidor;
        }
    }
    Respuesta r;
    r.status = 500;
    r.cuerpo = authlib::xml::print(d->doc);
    return r;
}

Respuesta ok(const Documento& d, const std::string& envNs)
{
    Respuesta r;
    r.cuerpo = authlib::xml::print(d.doc);
    if (envNs == authlib::xml::kSoap12)
        r.contentType = "application/soap+xml; charset=utf-8";
    return r;
}

// An element of that name in another namespace counts as absent. The null node returned then is
// harmless to pugixml calls, so texto gives an empty string.
pugi::xml_node campo(const pugi::xml_node& n, const char* nombre)
{
    pugi::xml_node c = child(n, nombre);
    return c && namespaceUri(c) == authlib::xml::kWsfeNs ? c : pugi::xml_node();
}

std::string texto(const pugi::xml_node& n, const char* nombre) { return campo(n, nombre).child_value(); }

// from_chars skips no spaces and takes no plus sign. "12x" is refused because parsing stops before
// the end, though `v` is 12 by then; a number too large for 64 bits is refused too.
bool entero(const std::string& s, int64_t& v)
{
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && !s.empty();
}

// `bien` is only ever lowered, so one flag set to true beforehand can cover a series of fields.
int64_t entero(const pugi::xml_node& n, const char* nombre, bool& bien)
{
    int64_t v = 0;
    if (!entero(texto(n, nombre), v))
        bien = false;
    return v;
}

// from_chars expects a point for decimals whatever the locale.
bool numero(const std::string& s, double& d)
{
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool centavos(const std::string& s, long long& v)
{
    double d = 0;
    if (!numero(s, d))
        return false;
    // Rounds because decimals are inexact in binary: 0.29 * 100 is slightly under 29, and cutting
    // it would give 28.
    v = std::llround(d * 100);
    return true;
}

// `t` may be null when only the check is wanted, and is written only for a valid date.
bool fechaValida(const std::string& f, std::time_t* t)
{
    const auto r = authlib::parseYyyymmdd(f);
    if (r && t)
        *t = *r;
    return r.has_value();
}

std::string masDias(const std::string& f, int dias)
{
    std::time_t t;
    fechaValida(f, &t);
    // The sum is read back in UTC, which has no daylight saving, so 86400 seconds are exactly one
    // day.
    t += dias * 86400L;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

std::string ahoraProceso()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[20];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

// Repeated calls gather their items under one list. A new list goes at the end of `result`, so
// elements that must precede it have to be added earlier.
void agregarError(pugi::xml_node result, int code, const std::string& msg, const char* lista, const char* item)
{
    pugi::xml_node errs = result.child(lista);
    if (!errs)
        errs = result.append_child(lista);
    auto e = errs.append_child(item);
    e.append_child("Code").text() = code;
    e.append_child("Msg").text() = msg.c_str();
}

// Works on the element and everything below it; text nodes return at once.
void sinPrefijos(pugi::xml_node n)
{
    if (n.type() != pugi::node_element)
        return;
    n.set_name(std::string(localName(n)).c_str());
    for (pugi::xml_attribute a = n.first_attribute(); a;) {
        // Taken before the removal, after which `a` can no longer lead to the next one. The test
        // matches both "xmlns" and "xmlns:x".
        pugi::xml_attribute sig = a.next_attribute();
        if (std::string_view(a.name()).rfind("xmlns", 0) == 0)
            n.remove_attribute(a);
        a = sig;
    }
    for (auto c : n.children())
        sinPrefijos(c);
}

}  // namespace afipsim
