/*
 * Turns form fields into simulated faults and applies them to answers. formulario splits the body,
 * and aplicar stores the values in a Fallas that the other functions share. Most faults are
 * counters that drop by one per use, while the delay and the lists of messages and recipients stay
 * until changed. fallaDeTransporte replaces an entire answer, whereas alterarDetalles edits the
 * details of one already built, leaving the stored vouchers alone.
 */
#include "Fallas.h"

#include "SoapXml.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace afipsim {
namespace {

// Far beyond any real answer, to see that a client bounds what it reads.
constexpr size_t kCuerpoEnorme = 32 * 1024 * 1024;

std::string decodificar(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // An incomplete or non-hex escape is kept as it stands: a%2Cb becomes a,b but a trailing
        // %4 stays %4.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            r.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            r.push_back(s[i] == '+' ? ' ' : s[i]);
        }
    }
    return r;
}

}  // namespace

std::map<std::string, std::string> formulario(const std::string& cuerpo)
{
    std::map<std::string, std::string> r;
    std::istringstream in(cuerpo);
    std::string par;
    while (std::getline(in, par, '&')) {
        while (!par.empty() && (par.back() == '\n' || par.back() == '\r'))
            par.pop_back();
        const auto eq = par.find('=');
        // Only the value is decoded, and a repeated key keeps its last value. A part without = is
        // dropped, so a bare reset has no effect while reset= does.
        if (eq != std::string::npos)
            r[par.substr(0, eq)] = decodificar(par.substr(eq + 1));
    }
    return r;
}

Mensajes mensajesDe(const std::string& s, const char* clase)
{
    Mensajes r;
    std::istringstream in(s);
    std::string c;
    while (std::getline(in, c, ',')) {
        if (c.empty())
            continue;
        // Without a colon, dp is npos and substr takes the whole item. With clase Rechazo,
        // 600:x,601 gives 600 with text x and 601 with the generated text. A message cannot
        // contain a comma, since commas separate items, and a code that is not a number makes stoi
        // throw.
        const auto dp = c.find(':');
        const int codigo = std::stoi(c.substr(0, dp));
        r.emplace_back(codigo, dp == std::string::npos
                                   ? std::string(clase) + " simulado con el codigo " + std::to_string(codigo) + "."
                                   : c.substr(dp + 1));
    }
    return r;
}

std::map<int64_t, std::string> receptoresDe(const std::string& s)
{
    std::map<int64_t, std::string> r;
    std::istringstream in(s);
    std::string c;
    while (std::getline(in, c, ',')) {
        if (c.empty())
            continue;
        const auto dp = c.find(':');
        // A missing state becomes an empty string, which the check below refuses like any unknown
        // one.
        const std::string estado = dp == std::string::npos ? std::string() : c.substr(dp + 1);
        if (estado != "inactivo" && estado != "no_confiable" && estado != "fallecido")
            throw std::runtime_error("receptor: se espera DOCNRO:inactivo, DOCNRO:no_confiable o DOCNRO:fallecido");
        r[std::stoll(c.substr(0, dp))] = estado;
    }
    return r;
}

void aplicar(Fallas& f, const std::map<std::string, std::string>& campos)
{
    static const std::pair<const char*, int Fallas::*> kContadores[] = {
        {"delay", &Fallas::demoraMs},       {"drop", &Fallas::descartar},  {"http500", &Fallas::error500},
        {"malformed", &Fallas::malformado}, {"oversize", &Fallas::enorme}, {"token600", &Fallas::hash600},
        {"doubled", &Fallas::duplicado},    {"unsent", &Fallas::ajeno},    {"missing", &Fallas::faltante},
    };
    // Runs before the other fields, so reset=&drop=2 clears everything and then leaves drop at 2.
    if (campos.count("reset"))
        f = Fallas{};
    for (const auto& [campo, contador] : kContadores)
        if (const auto it = campos.find(campo); it != campos.end())
            f.*contador = std::stoi(it->second);
    // An empty value gives an empty list, which switches these rejections off.
    if (const auto it = campos.find("reject"); it != campos.end())
        f.rechazos = mensajesDe(it->second, "Rechazo");
    if (const auto it = campos.find("events"); it != campos.end())
        f.eventos = mensajesDe(it->second, "Evento");
    if (const auto it = campos.find("receptor"); it != campos.end())
        f.receptores = receptoresDe(it->second);
}

// Produces at most one fault per call, in the order tested, so the other counters wait for later
// calls. On false, r has been reset and carries only the delay, which applies to normal answers
// too.
bool fallaDeTransporte(Fallas& f, Respuesta& r)
{
    const std::string inicio = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" +
                               std::string(authlib::xml::kSoap11) + "\"><soap:Body><Respuesta>";
    r = Respuesta{};
    r.demoraMs = f.demoraMs;
    if (f.error500 > 0) {
        --f.error500;
        r.status = 500;
        r.contentType = "text/html; charset=utf-8";
        r.cuerpo = "<html><body><h1>Internal Server Error</h1></body></html>";
    } else if (f.malformado > 0) {
        --f.malformado;
        r.cuerpo = inicio + "<sin cierre";
    } else if (f.enorme > 0) {
        --f.enorme;
        r.cuerpo = inicio + std::string(kCuerpoEnorme, 'x') + "</Respuesta></soap:Body></soap:Envelope>";
    } else {
        return false;
    }
    return true;
}

void alterarDetalles(Fallas& f, pugi::xml_node result)
{
    pugi::xml_node detalles = result.child("FeDetResp");
    if (f.duplicado > 0) {
        --f.duplicado;
        // Collected before inserting, because each copy also says A and lands right after its
        // source; a loop inserting as it went would keep meeting its own copies.
        std::vector<pugi::xml_node> autorizados;
        for (auto d : detalles.children("FECAEDetResponse"))
            if (std::string(d.child_value("Resultado")) == "A")
                autorizados.push_back(d);
        for (auto d : autorizados)
            detalles.insert_copy_after(d, d).child("CAE").text() = kCaeFalso;
    }
    if (f.ajeno > 0) {
        --f.ajeno;
        // Adds an approved voucher nobody requested, numbered one past the last: after CbteHasta 8
        // it is 9. The source may be a rejected one, hence the forced A and the removal of its
        // Observaciones.
        if (const pugi::xml_node ultimo = detalles.last_child()) {
            pugi::xml_node d = detalles.append_copy(ultimo);
            const long long nro = ultimo.child("CbteHasta").text().as_llong() + 1;
            d.child("CbteDesde").text() = nro;
            d.child("CbteHasta").text() = nro;
            d.child("Resultado").text() = "A";
            d.remove_child("Observaciones");
            d.child("CAE").text() = kCaeFalso;
            d.child("CAEFchVto").text() = masDias(d.child_value("CbteFch"), 10).c_str();
        }
    }
    if (f.faltante > 0) {
        --f.faltante;
        // Runs last, so with ajeno also active it removes the detail just appended.
        detalles.remove_child(detalles.last_child());
    }
}

}  // namespace afipsim
