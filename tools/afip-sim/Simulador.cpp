#include "Simulador.h"

#include "Base64.h"
#include "SoapXml.h"
#include "XsdTime.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace afipsim {

using authlib::xml::child;
using authlib::xml::localName;
using authlib::xml::namespaceUri;

namespace {

constexpr const char* kAxisNs = "http://xml.apache.org/axis/";
constexpr const char* kSoapActionPrefix = "http://ar.gov.afip.dif.FEV1/";
constexpr const char* kServidor = "wsaahomo.simulado";
// Far beyond any real answer, to see that a client bounds what it reads.
constexpr size_t kCuerpoEnorme = 32 * 1024 * 1024;

struct Documento {
    pugi::xml_document doc;
    pugi::xml_node body;
};

// A SOAP envelope in the shape the .NET service writes it.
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
        code.append_child("soap:Value").text() = codigo.rfind("ns1:", 0) == 0 ? "soap:Receiver" : codigo.c_str();
        f.append_child("soap:Reason").append_child("soap:Text").text() = texto.c_str();
    } else {
        auto fc = f.append_child("faultcode");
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

// Children of a WSFEv1 request count only in the service's namespace, as the real one reads them.
pugi::xml_node campo(const pugi::xml_node& n, const char* nombre)
{
    pugi::xml_node c = child(n, nombre);
    return c && namespaceUri(c) == authlib::xml::kWsfeNs ? c : pugi::xml_node();
}

std::string texto(const pugi::xml_node& n, const char* nombre) { return campo(n, nombre).child_value(); }

bool entero(const std::string& s, int64_t& v)
{
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && !s.empty();
}

int64_t entero(const pugi::xml_node& n, const char* nombre, bool& bien)
{
    int64_t v = 0;
    if (!entero(texto(n, nombre), v))
        bien = false;
    return v;
}

// Amounts in cents; false when the text is not a number.
// A whole text as a number, as the service reads its doubles.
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
    v = std::llround(d * 100);
    return true;
}

bool fechaValida(const std::string& f, std::time_t* t = nullptr)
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
    t += dias * 86400L;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

bool cuitValido(int64_t n)
{
    if (n < 10000000000LL || n > 99999999999LL)
        return false;
    static const int pesos[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    const std::string s = std::to_string(n);
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += (s[static_cast<size_t>(i)] - '0') * pesos[i];
    int dv = 11 - suma % 11;
    dv = dv == 11 ? 0 : dv == 10 ? 9 : dv;
    return dv == s[10] - '0';
}

// Rate of each AlicIva id, in hundredths of a percent.
const std::map<int64_t, long long> kAlicuotas = {{3, 0}, {4, 1050}, {5, 2100}, {6, 2700}, {8, 500}, {9, 250}};
const std::set<int64_t> kCondicionesA = {1, 6, 13, 16};
const std::set<int64_t> kCondicionesB = {4, 5, 7, 8, 9, 10, 15};

// Stored copies of a request keep the service's element names without the client's prefixes.
void sinPrefijos(pugi::xml_node n)
{
    if (n.type() != pugi::node_element)
        return;
    n.set_name(std::string(localName(n)).c_str());
    for (pugi::xml_attribute a = n.first_attribute(); a;) {
        pugi::xml_attribute sig = a.next_attribute();
        if (std::string_view(a.name()).rfind("xmlns", 0) == 0)
            n.remove_attribute(a);
        a = sig;
    }
    for (auto c : n.children())
        sinPrefijos(c);
}

// The currencies the simulator knows, with the official rate it checks a voucher's against.
const std::map<std::string, double> kCotizaciones = {{"PES", 1}, {"DOL", 1050}, {"060", 1130}, {"012", 190}};

// The WSDL's element order inside a voucher detail, and the item element of each of its arrays.
const std::vector<std::string> kOrdenDetalle = {
    "Concepto", "DocTipo", "DocNro", "CbteDesde", "CbteHasta", "CbteFch", "ImpTotal", "ImpTotConc", "ImpNeto",
    "ImpOpEx", "ImpTrib", "ImpIVA", "FchServDesde", "FchServHasta", "FchVtoPago", "MonId", "MonCotiz",
    "CanMisMonExt", "CondicionIVAReceptorId", "CbtesAsoc", "Tributos", "Iva", "Opcionales", "Compradores",
    "PeriodoAsoc", "Actividades"};
const std::map<std::string, std::vector<std::string>> kOrdenInterno = {
    {"Tributo", {"Id", "Desc", "BaseImp", "Alic", "Importe"}},
    {"AlicIva", {"Id", "BaseImp", "Importe"}},
    {"PeriodoAsoc", {"FchDesde", "FchHasta"}},
    {"CbteAsoc", {"Tipo", "PtoVta", "Nro", "Cuit", "CbteFch"}},
};
const std::map<std::string, std::string> kItemDe = {
    {"Tributos", "Tributo"}, {"Iva", "AlicIva"}, {"CbtesAsoc", "CbteAsoc"}};

// Empty when the service's elements of n come in the schema's order, each at most once;
// otherwise what is out of place. Elements the schema does not name are not looked at.
std::string fueraDeOrden(const pugi::xml_node& n, const std::string& tipo, const std::vector<std::string>& orden)
{
    size_t siguiente = 0;
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element || namespaceUri(c) != authlib::xml::kWsfeNs)
            continue;
        const std::string nombre(localName(c));
        const auto it = std::find(orden.begin(), orden.end(), nombre);
        if (it == orden.end())
            continue;
        const auto pos = static_cast<size_t>(it - orden.begin());
        if (pos < siguiente)
            return "El elemento " + nombre + " no corresponde en ese lugar de " + tipo + ".";
        siguiente = pos + 1;
        if (const auto item = kItemDe.find(nombre); item != kItemDe.end()) {
            for (auto x : c.children())
                if (localName(x) == item->second)
                    if (std::string e = fueraDeOrden(x, item->second, kOrdenInterno.at(item->second)); !e.empty())
                        return e;
        } else if (const auto sub = kOrdenInterno.find(nombre); sub != kOrdenInterno.end()) {
            if (std::string e = fueraDeOrden(c, nombre, sub->second); !e.empty())
                return e;
        }
    }
    return {};
}

bool claseA(int64_t tipo) { return tipo >= 1 && tipo <= 3; }
bool esNota(int64_t tipo) { return tipo == 2 || tipo == 3 || tipo == 7 || tipo == 8; }
bool tipoValido(int64_t tipo) { return claseA(tipo) || (tipo >= 6 && tipo <= 8); }

void agregarError(pugi::xml_node result, int code, const std::string& msg, const char* lista = "Errors",
                  const char* item = "Err")
{
    pugi::xml_node errs = result.child(lista);
    if (!errs)
        errs = result.append_child(lista);
    auto e = errs.append_child(item);
    e.append_child("Code").text() = code;
    e.append_child("Msg").text() = msg.c_str();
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

std::string aleatorio(size_t n)
{
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n));
    return s;
}

std::string decodificar(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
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

std::map<std::string, std::string> formulario(const std::string& cuerpo)
{
    std::map<std::string, std::string> r;
    std::istringstream in(cuerpo);
    std::string par;
    while (std::getline(in, par, '&')) {
        while (!par.empty() && (par.back() == '\n' || par.back() == '\r'))
            par.pop_back();
        const auto eq = par.find('=');
        if (eq != std::string::npos)
            r[par.substr(0, eq)] = decodificar(par.substr(eq + 1));
    }
    return r;
}

}  // namespace

std::vector<std::pair<int, std::string>> rechazosDe(const std::string& s)
{
    std::vector<std::pair<int, std::string>> r;
    std::istringstream in(s);
    std::string c;
    while (std::getline(in, c, ',')) {
        if (c.empty())
            continue;
        const auto dp = c.find(':');
        const int codigo = std::stoi(c.substr(0, dp));
        r.emplace_back(codigo, dp == std::string::npos ? "Rechazo simulado con el codigo " + std::to_string(codigo) + "."
                                                       : c.substr(dp + 1));
    }
    return r;
}

namespace {

}  // namespace

Simulador::Simulador(Opciones opciones) : op_(std::move(opciones))
{
    const std::string caFile = op_.pkiDir + "/ca.pem";
    const auto almacen = [&caFile](unsigned long flags) {
        X509_STORE* a = X509_STORE_new();
        if (X509_STORE_load_file(a, caFile.c_str()) != 1) {
            X509_STORE_free(a);
            throw std::runtime_error("no se pudo leer " + caFile);
        }
        X509_STORE_set_purpose(a, X509_PURPOSE_ANY);
        X509_STORE_set_flags(a, flags);
        return a;
    };
    ca_ = almacen(0);
    caSinFechas_ = almacen(X509_V_FLAG_NO_CHECK_TIME);

    if (!estado_.load_file(op_.estado.c_str()) || !estado_.child("afipSim")) {
        estado_.reset();
        estado_.append_child("afipSim");
    }
    comprobantes_.append_child("comprobantes");
    std::ifstream journal(op_.estado + ".comprobantes");
    std::string linea;
    while (std::getline(journal, linea)) {
        pugi::xml_document d;
        if (d.load_string(linea.c_str()))
            comprobantes_.child("comprobantes").append_copy(d.document_element());
    }
    RAND_bytes(reinterpret_cast<unsigned char*>(&caeSecuencia_), sizeof caeSecuencia_);
    caeSecuencia_ = (caeSecuencia_ < 0 ? -caeSecuencia_ : caeSecuencia_) % 1000000000LL;
}

Simulador::~Simulador()
{
    X509_STORE_free(ca_);
    X509_STORE_free(caSinFechas_);
}

void Simulador::guardarEstado()
{
    const std::string tmp = op_.estado + ".tmp";
    if (!estado_.save_file(tmp.c_str()))
        throw std::runtime_error("no se pudo guardar el estado en " + op_.estado);
    std::filesystem::rename(tmp, op_.estado);
}

void Simulador::registrar(const pugi::xml_node& c)
{
    std::ostringstream linea;
    c.print(linea, "", pugi::format_raw);
    std::ofstream journal(op_.estado + ".comprobantes", std::ios::app);
    journal << linea.str() << '\n';
    journal.flush();
    if (!journal)
        throw std::runtime_error("no se pudo registrar el comprobante");
    comprobantes_.child("comprobantes").append_copy(c);
}

pugi::xml_node Simulador::ultimo(int ptoVta, int cbteTipo, bool crear)
{
    pugi::xml_node root = estado_.child("afipSim");
    for (auto u : root.children("ultimo"))
        if (u.attribute("ptoVta").as_int() == ptoVta && u.attribute("cbteTipo").as_int() == cbteTipo)
            return u;
    if (!crear)
        return {};
    auto u = root.append_child("ultimo");
    u.append_attribute("ptoVta") = ptoVta;
    u.append_attribute("cbteTipo") = cbteTipo;
    u.append_attribute("nro") = 0;
    u.append_attribute("fecha") = "";
    return u;
}

pugi::xml_node Simulador::comprobante(int ptoVta, int cbteTipo, int64_t nro)
{
    for (auto c : comprobantes_.child("comprobantes").children("comprobante"))
        if (c.attribute("ptoVta").as_int() == ptoVta && c.attribute("cbteTipo").as_int() == cbteTipo &&
            c.attribute("nro").as_llong() == nro)
            return c;
    return {};
}

std::string Simulador::nuevoCae()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "7%02d%02d%09lld", tm.tm_year % 100, tm.tm_mon + 1,
                  (caeSecuencia_++) % 1000000000LL);
    return buf;
}

std::string Simulador::estadisticas() const
{
    std::string r = "tickets=" + std::to_string(tickets_) + "\nauthorized=" + std::to_string(autorizados_) +
                    "\nrequests=" + std::to_string(solicitudes_) + "\n";
    for (const auto& [operacion, n] : porOperacion_)
        r += "requests." + operacion + "=" + std::to_string(n) + "\n";
    return r;
}

Respuesta Simulador::control(const Solicitud& s)
{
    if (s.ruta.rfind("/control/last/", 0) == 0) {
        Respuesta r;
        const auto it = ultimos_.find(s.ruta.substr(14));
        r.status = it == ultimos_.end() ? 404 : 200;
        r.cuerpo = it == ultimos_.end() ? std::string() : it->second;
        return r;
    }
    if (s.metodo == "POST") {
        const auto kv = formulario(s.cuerpo);
        Fallas& f = op_.fallas;
        if (kv.count("reset"))
            f = Fallas{};
        if (kv.count("delay"))
            f.demoraMs = std::stoi(kv.at("delay"));
        if (kv.count("drop"))
            f.descartar = std::stoi(kv.at("drop"));
        if (kv.count("http500"))
            f.error500 = std::stoi(kv.at("http500"));
        if (kv.count("malformed"))
            f.malformado = std::stoi(kv.at("malformed"));
        if (kv.count("oversize"))
            f.enorme = std::stoi(kv.at("oversize"));
        if (kv.count("token600"))
            f.hash600 = std::stoi(kv.at("token600"));
        if (kv.count("reject"))
            f.rechazos = rechazosDe(kv.at("reject"));
    }
    Respuesta r;
    r.contentType = "text/plain; charset=utf-8";
    r.cuerpo = estadisticas();
    return r;
}

Respuesta Simulador::atender(const Solicitud& s)
{
    if (s.ruta == "/control" || s.ruta.rfind("/control/", 0) == 0)
        return control(s);
    const bool esWsaa = s.ruta == "/ws/services/LoginCms";
    const bool esWsfe = s.ruta == "/wsfev1/service.asmx";
    if (!esWsaa && !esWsfe) {
        Respuesta r;
        r.status = 404;
        r.contentType = "text/html; charset=utf-8";
        r.cuerpo = "<html><body>Not Found</body></html>";
        return r;
    }
    if (s.metodo != "POST") {
        Respuesta r;
        r.status = 405;
        r.contentType = "text/html; charset=utf-8";
        r.cuerpo = "<html><body>Method Not Allowed</body></html>";
        return r;
    }
    ++solicitudes_;
    Fallas& f = op_.fallas;
    if (f.error500 > 0) {
        --f.error500;
        Respuesta r;
        r.status = 500;
        r.contentType = "text/html; charset=utf-8";
        r.cuerpo = "<html><body><h1>Internal Server Error</h1></body></html>";
        r.demoraMs = f.demoraMs;
        return r;
    }
    if (f.malformado > 0) {
        --f.malformado;
        Respuesta r;
        r.cuerpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" +
                   std::string(authlib::xml::kSoap11) + "\"><soap:Body><Respuesta><sin cierre";
        r.demoraMs = f.demoraMs;
        return r;
    }
    if (f.enorme > 0) {
        --f.enorme;
        Respuesta r;
        r.cuerpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" +
                   std::string(authlib::xml::kSoap11) + "\"><soap:Body><Respuesta>" +
                   std::string(kCuerpoEnorme, 'x') + "</Respuesta></soap:Body></soap:Envelope>";
        r.demoraMs = f.demoraMs;
        return r;
    }

    pugi::xml_document doc;
    const std::string envNs11 = authlib::xml::kSoap11;
    Respuesta r;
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
            ultimos_[std::string(localName(opNode))] = s.cuerpo;
            ++porOperacion_[std::string(localName(opNode))];
        }
        r = esWsaa ? wsaa(s, opNode, envNs) : wsfe(s, opNode, envNs);
    }
    if (r.demoraMs == 0)
        r.demoraMs = f.demoraMs;
    return r;
}

Respuesta Simulador::wsaa(const Solicitud&, const pugi::xml_node& op, const std::string& envNs)
{
    if (!op || localName(op) != "loginCms" || namespaceUri(op) != authlib::xml::kWsaaNs)
        return falla(envNs, "soapenv:Client", "No such operation", false);
    const auto der = authlib::base64Decode(child(op, "in0").child_value());
    if (!der || der->empty())
        return falla(envNs, "ns1:cms.bad", "Formato de CMS invalido", true);

    const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der->size()));
    if (!cms)
        return falla(envNs, "ns1:cms.bad", "Formato de CMS invalido", true);
    BIO* contenido = BIO_new(BIO_s_mem());
    const bool firmaBien = CMS_verify(cms, nullptr, ca_, nullptr, contenido, CMS_BINARY) == 1;
    // A good signature by a certificate of the CA that is only out of date is told apart.
    bool vencido = false;
    if (!firmaBien && CMS_verify(cms, nullptr, caSinFechas_, nullptr, nullptr, CMS_BINARY) == 1) {
        STACK_OF(X509)* signers = CMS_get0_signers(cms);
        for (int i = 0; signers && i < sk_X509_num(signers); ++i)
            vencido = vencido || X509_cmp_current_time(X509_get0_notAfter(sk_X509_value(signers, i))) < 0;
        sk_X509_free(signers);
    }
    ERR_clear_error();
    std::string cuit;
    std::string dn;
    if (firmaBien) {
        STACK_OF(X509)* signers = CMS_get0_signers(cms);
        if (signers && sk_X509_num(signers) > 0) {
            X509_NAME* subject = X509_get_subject_name(sk_X509_value(signers, 0));
            const int i = X509_NAME_get_index_by_NID(subject, NID_serialNumber, -1);
            if (i >= 0) {
                ASN1_STRING* v = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
                const std::string serial(reinterpret_cast<const char*>(ASN1_STRING_get0_data(v)),
                                         static_cast<size_t>(ASN1_STRING_length(v)));
                if (serial.rfind("CUIT ", 0) == 0)
                    cuit = serial.substr(5);
            }
            BIO* b = BIO_new(BIO_s_mem());
            X509_NAME_print_ex(b, subject, 0, XN_FLAG_RFC2253);
            char* data = nullptr;
            const long len = BIO_get_mem_data(b, &data);
            dn.assign(data, static_cast<size_t>(len));
            BIO_free(b);
        }
        sk_X509_free(signers);
    }
    char* data = nullptr;
    const long n = BIO_get_mem_data(contenido, &data);
    const std::string tra(data, static_cast<size_t>(n));
    BIO_free(contenido);
    CMS_ContentInfo_free(cms);
    if (vencido)
        return falla(envNs, "ns1:cms.cert.expired", "Certificado expirado", true);
    if (!firmaBien)
        return falla(envNs, "ns1:cms.sign.invalid", "Firma inválida o algoritmo no soportado", true);
    int64_t cuitNum = 0;
    if (!entero(cuit, cuitNum) || !cuitValido(cuitNum))
        return falla(envNs, "ns1:cms.cert.invalid", "El certificado no identifica una CUIT valida", true);

    pugi::xml_document ltr;
    if (!ltr.load_string(tra.c_str()) || std::string(ltr.document_element().name()) != "loginTicketRequest")
        return falla(envNs, "ns1:xml.bad", "No se ha podido interpretar el XML contra el SCHEMA", true);
    const pugi::xml_node req = ltr.document_element();
    const pugi::xml_node header = req.child("header");
    const auto gen = authlib::parseXsdDateTime(header.child_value("generationTime"));
    const auto exp = authlib::parseXsdDateTime(header.child_value("expirationTime"));
    const std::string destino = header.child_value("destination");
    const std::string servicio = req.child_value("service");
    int64_t uniqueId = 0;
    if (!gen || !exp || !entero(header.child_value("uniqueId"), uniqueId) || uniqueId < 0 || uniqueId > 4294967295LL ||
        servicio.empty())
        return falla(envNs, "ns1:xml.bad", "No se ha podido interpretar el XML contra el SCHEMA", true);
    const std::time_t ahora = std::time(nullptr);
    if (*gen > ahora + 120 || *gen < ahora - 24 * 3600)
        return falla(envNs, "ns1:xml.generationTime.invalid", "generationTime posee formato o dato inválido", true);
    if (*exp <= ahora || *exp < *gen || *exp - *gen > 24 * 3600)
        return falla(envNs, "ns1:xml.expirationTime.invalid", "expirationTime posee formato o dato inválido", true);
    if (!destino.empty() && destino.find("cn=wsaa") == std::string::npos)
        return falla(envNs, "ns1:xml.destination.invalid", "El destino del requerimiento no es este WSAA", true);
    if (servicio != "wsfe")
        return falla(envNs, "ns1:coe.notAuthorized", "Computador no autorizado a acceder al servicio", true);

    pugi::xml_node root = estado_.child("afipSim");
    for (auto t : root.children("ticket"))
        if (t.attribute("cuit").as_llong() == cuitNum && servicio == t.attribute("service").value() &&
            t.attribute("vence").as_llong() > ahora)
            return falla(envNs, "ns1:coe.alreadyAuthenticated",
                         "El CEE ya posee un TA valido para el acceso al WSN solicitado", true);
    for (pugi::xml_node t = root.child("ticket"); t;) {
        pugi::xml_node sig = t.next_sibling("ticket");
        if (t.attribute("vence").as_llong() <= ahora)
            root.remove_child(t);
        t = sig;
    }

    const std::time_t vence = ahora + op_.segundosTicket;
    const std::string token = authlib::base64Encode(
        "<sso version=\"2.0\"><id unique_id=\"" + std::to_string(uniqueId) + "\" gen_time=\"" + std::to_string(ahora) +
        "\" exp_time=\"" + std::to_string(vence) + "\" nonce=\"" + authlib::base64Encode(aleatorio(24)) +
        "\"/><operation type=\"login\" value=\"granted\"><login entity=\"33693450239\" service=\"" + servicio +
        "\" uid=\"" + dn + "\" authmethod=\"cms\"/></operation></sso>");
    const std::string sign = authlib::base64Encode(aleatorio(128));
    auto t = root.append_child("ticket");
    t.append_attribute("cuit") = static_cast<long long>(cuitNum);
    t.append_attribute("service") = servicio.c_str();
    t.append_attribute("token") = token.c_str();
    t.append_attribute("sign") = sign.c_str();
    t.append_attribute("generado") = static_cast<long long>(ahora);
    t.append_attribute("vence") = static_cast<long long>(vence);
    guardarEstado();
    ++tickets_;

    pugi::xml_document resp;
    auto decl = resp.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    auto ltrResp = resp.append_child("loginTicketResponse");
    ltrResp.append_attribute("version") = "1.0";
    auto h = ltrResp.append_child("header");
    h.append_child("source").text() = "CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239";
    h.append_child("destination").text() = dn.c_str();
    h.append_child("uniqueId").text() = static_cast<long long>(uniqueId);
    h.append_child("generationTime").text() = authlib::xsdDateTime(ahora).c_str();
    h.append_child("expirationTime").text() = authlib::xsdDateTime(vence).c_str();
    auto cred = ltrResp.append_child("credentials");
    cred.append_child("token").text() = token.c_str();
    cred.append_child("sign").text() = sign.c_str();
    std::ostringstream ticketXml;
    resp.save(ticketXml, "    ");

    pugi::xml_document d;
    auto decl2 = d.append_child(pugi::node_declaration);
    decl2.append_attribute("version") = "1.0";
    decl2.append_attribute("encoding") = "UTF-8";
    auto env = d.append_child("soapenv:Envelope");
    env.append_attribute("xmlns:soapenv") = envNs.c_str();
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    auto lr = env.append_child("soapenv:Body").append_child("loginCmsResponse");
    lr.append_attribute("xmlns") = authlib::xml::kWsaaNs;
    lr.append_child("loginCmsReturn").text() = ticketXml.str().c_str();
    Respuesta r;
    r.cuerpo = authlib::xml::print(d);
    return r;
}

std::pair<int, std::string> Simulador::validarAuth(const pugi::xml_node& op, int64_t& cuit)
{
    const pugi::xml_node auth = campo(op, "Auth");
    const std::string token = texto(auth, "Token");
    const std::string sign = texto(auth, "Sign");
    bool bien = true;
    cuit = entero(auth, "Cuit", bien);
    if (!auth || token.empty() || sign.empty())
        return {600, "ValidacionDeToken: No se informaron el Token y el Sign"};
    const std::time_t ahora = std::time(nullptr);
    for (auto t : estado_.child("afipSim").children("ticket")) {
        if (token != t.attribute("token").value())
            continue;
        if (sign != t.attribute("sign").value() || std::string("wsfe") != t.attribute("service").value())
            return {600, "ValidacionDeToken: No validaron las firmas digitales"};
        if (t.attribute("vence").as_llong() <= ahora)
            return {600, "ValidacionDeToken: No validaron las fechas del token GenTime, ExpTime, NowUTC: " +
                             std::string(t.attribute("generado").value()) + " (" + t.attribute("vence").value() +
                             "), " + std::to_string(ahora)};
        if (!bien || cuit != t.attribute("cuit").as_llong())
            return {601, "CUIT representada no incluida en Token"};
        // The authority also refuses valid tickets, for errors of its own.
        if (op_.fallas.hash600 > 0) {
            --op_.fallas.hash600;
            return {600, "ValidacionDeToken: Error al verificar hash: VerificadorHash.validarHash"};
        }
        return {0, {}};
    }
    return {600, "ValidacionDeToken: No apareció el Token en el registro de tickets emitidos"};
}

Respuesta Simulador::wsfe(const Solicitud& s, const pugi::xml_node& op, const std::string& envNs)
{
    static const std::set<std::string> kOperaciones = {"FEDummy", "FECompUltimoAutorizado", "FECompConsultar",
                                                       "FECAESolicitar"};
    std::string accion = s.soapAction;
    if (envNs == authlib::xml::kSoap12) {
        const auto p = s.contentType.find("action=\"");
        if (p != std::string::npos)
            accion = s.contentType.substr(p + 8, s.contentType.find('"', p + 8) - p - 8);
    }
    const std::string nombre = op ? std::string(localName(op)) : std::string();
    if (accion.rfind(kSoapActionPrefix, 0) != 0 || !kOperaciones.count(accion.substr(std::string(kSoapActionPrefix).size())))
        return falla(envNs, "soap:Client", "Server did not recognize the value of HTTP Header SOAPAction: " + accion + ".",
                     false);
    if (!op || nombre != accion.substr(std::string(kSoapActionPrefix).size()) ||
        namespaceUri(op) != authlib::xml::kWsfeNs)
        return falla(envNs, "soap:Client",
                     "Server was unable to read request. ---> El elemento del cuerpo no corresponde a la operacion " +
                         accion + ".",
                     false);

    if (nombre == "FECAESolicitar")
        for (auto det : campo(campo(op, "FeCAEReq"), "FeDetReq").children())
            if (const std::string falta = fueraDeOrden(det, "FECAEDetRequest", kOrdenDetalle); !falta.empty())
                return falla(envNs, "soap:Client", "Server was unable to read request. ---> " + falta, false);

    auto d = sobre(envNs);
    auto resp = d->body.append_child((nombre + "Response").c_str());
    resp.append_attribute("xmlns") = authlib::xml::kWsfeNs;
    auto result = resp.append_child((nombre + "Result").c_str());
    if (nombre == "FEDummy") {
        result.append_child("AppServer").text() = "OK";
        result.append_child("DbServer").text() = "OK";
        result.append_child("AuthServer").text() = "OK";
        return ok(*d, envNs);
    }
    int64_t cuit = 0;
    const auto [code, msg] = validarAuth(op, cuit);
    if (code != 0) {
        if (nombre == "FECompUltimoAutorizado") {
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
        return ok(*d, envNs);
    }
    if (nombre == "FECompUltimoAutorizado") {
        feCompUltimoAutorizado(op, result);
    } else if (nombre == "FECompConsultar") {
        feCompConsultar(op, result);
    } else {
        feCaeSolicitar(op, result, cuit);
        if (op_.fallas.descartar > 0) {
            --op_.fallas.descartar;
            Respuesta perdida;
            perdida.sinRespuesta = true;
            return perdida;
        }
    }
    return ok(*d, envNs);
}

void Simulador::feCompUltimoAutorizado(const pugi::xml_node& op, pugi::xml_node result)
{
    bool bien = true;
    const int64_t pto = entero(op, "PtoVta", bien);
    const int64_t tipo = entero(op, "CbteTipo", bien);
    pugi::xml_node u = bien ? ultimo(static_cast<int>(pto), static_cast<int>(tipo), false) : pugi::xml_node();
    result.append_child("PtoVta").text() = static_cast<long long>(pto);
    result.append_child("CbteTipo").text() = static_cast<long long>(tipo);
    result.append_child("CbteNro").text() = u ? u.attribute("nro").as_llong() : 0LL;
    if (!bien || !tipoValido(tipo))
        agregarError(result, 10007, "El campo CbteTipo es invalido. Consultar metodo FEParamGetTiposCbte.");
    else if (pto < 1 || pto > 99998)
        agregarError(result, 10005, "El campo PtoVta debe estar comprendido entre 1 y 99998.");
}

void Simulador::feCompConsultar(const pugi::xml_node& op, pugi::xml_node result)
{
    const pugi::xml_node req = campo(op, "FeCompConsReq");
    bool bien = true;
    const int64_t tipo = entero(req, "CbteTipo", bien);
    const int64_t nro = entero(req, "CbteNro", bien);
    const int64_t pto = entero(req, "PtoVta", bien);
    const pugi::xml_node c = bien ? comprobante(static_cast<int>(pto), static_cast<int>(tipo), nro) : pugi::xml_node();
    if (!c) {
        agregarError(result, 602, "Sin Resultados: - en la tabla de comprobantes");
        return;
    }
    auto get = result.append_child("ResultGet");
    for (auto campoDet : c.child("FECAEDetRequest").children())
        get.append_copy(campoDet);
    get.append_child("Resultado").text() = "A";
    get.append_child("CodAutorizacion").text() = c.attribute("cae").value();
    get.append_child("EmisionTipo").text() = "CAE";
    get.append_child("FchVto").text() = c.attribute("caeVto").value();
    get.append_child("FchProceso").text() = c.attribute("fchProceso").value();
    get.append_child("PtoVta").text() = static_cast<long long>(pto);
    get.append_child("CbteTipo").text() = static_cast<long long>(tipo);
}

void Simulador::feCaeSolicitar(const pugi::xml_node& op, pugi::xml_node result, int64_t cuit)
{
    const pugi::xml_node req = campo(op, "FeCAEReq");
    const pugi::xml_node cabReq = campo(req, "FeCabReq");
    std::vector<pugi::xml_node> detalles;
    for (auto n : campo(req, "FeDetReq").children())
        if (localName(n) == "FECAEDetRequest")
            detalles.push_back(n);
    bool bien = true;
    const int64_t cant = entero(cabReq, "CantReg", bien);
    const int64_t pto = entero(cabReq, "PtoVta", bien);
    const int64_t tipo = entero(cabReq, "CbteTipo", bien);
    const std::string proceso = ahoraProceso();

    auto cab = result.append_child("FeCabResp");
    cab.append_child("Cuit").text() = static_cast<long long>(cuit);
    cab.append_child("PtoVta").text() = static_cast<long long>(pto);
    cab.append_child("CbteTipo").text() = static_cast<long long>(tipo);
    cab.append_child("FchProceso").text() = proceso.c_str();
    cab.append_child("CantReg").text() = static_cast<long long>(cant);
    auto resultadoLote = cab.append_child("Resultado");
    cab.append_child("Reproceso").text() = "N";

    if (!bien || !tipoValido(tipo))
        agregarError(result, 10007, "El campo CbteTipo es invalido. Consultar metodo FEParamGetTiposCbte.");
    else if (pto < 1 || pto > 99998)
        agregarError(result, 10005, "El campo PtoVta debe estar comprendido entre 1 y 99998.");
    else if (cant < 1 || cant != static_cast<int64_t>(detalles.size()))
        agregarError(result, 10001, "El campo CantReg debe coincidir con la cantidad de comprobantes informados.");
    if (result.child("Errors")) {
        resultadoLote.text() = "R";
        return;
    }

    auto detResp = result.insert_child_after("FeDetResp", cab);
    int aprobados = 0;
    const std::string hoy = authlib::yyyymmdd(std::time(nullptr));
    for (const pugi::xml_node& det : detalles) {
        std::vector<std::pair<int, std::string>> obs;
        auto observar = [&](int c, const std::string& m) { obs.emplace_back(c, m); };
        bool num = true;
        const int64_t concepto = entero(det, "Concepto", num);
        const int64_t docTipo = entero(det, "DocTipo", num);
        const int64_t docNro = entero(det, "DocNro", num);
        const int64_t desde = entero(det, "CbteDesde", num);
        const int64_t hasta = entero(det, "CbteHasta", num);
        std::string fecha = texto(det, "CbteFch");
        if (fecha.empty())
            fecha = hoy;
        pugi::xml_node u = ultimo(static_cast<int>(pto), static_cast<int>(tipo), false);
        const int64_t ultimoNro = u ? u.attribute("nro").as_llong() : 0;
        const std::string ultimaFecha = u ? u.attribute("fecha").value() : "";

        for (const auto& [c, m] : op_.fallas.rechazos)
            observar(c, m);
        if (!num)
            observar(10000, "Los campos numericos del detalle deben informarse con numeros enteros.");
        if (concepto < 1 || concepto > 3)
            observar(10006, "El campo Concepto debe ser 1 (Productos), 2 (Servicios) o 3 (Productos y Servicios).");
        if (claseA(tipo) && docTipo != 80)
            observar(10013, "Para comprobantes clase A el campo DocTipo debe ser 80 (CUIT).");
        if ((docTipo == 80 || docTipo == 86) && !cuitValido(docNro))
            observar(10015, "El campo DocNro no es una CUIT o CUIL valida.");
        if (docTipo == 99 && docNro != 0)
            observar(10015, "Para DocTipo 99 (consumidor final sin identificar) DocNro debe ser 0.");
        if (desde > hasta || (claseA(tipo) && desde != hasta))
            observar(10011, "CbteDesde y CbteHasta deben ser iguales para comprobantes clase A y ordenados en clase B.");
        std::time_t tf;
        if (!fechaValida(fecha, &tf)) {
            observar(10016, "El campo CbteFch debe tener el formato yyyymmdd.");
        } else {
            const int margen = concepto == 1 ? 5 : 10;
            const bool fueraDeRango = fecha < masDias(hoy, -margen) || fecha > masDias(hoy, margen);
            if (desde != ultimoNro + 1 || fecha < ultimaFecha || fueraDeRango)
                observar(10016, "El numero o fecha del comprobante no se corresponde con el proximo a autorizar. "
                                "Consultar metodo FECompUltimoAutorizado.");
        }
        const std::string servDesde = texto(det, "FchServDesde");
        const std::string servHasta = texto(det, "FchServHasta");
        const std::string vtoPago = texto(det, "FchVtoPago");
        if (concepto == 2 || concepto == 3) {
            if (!fechaValida(servDesde) || !fechaValida(servHasta) || !fechaValida(vtoPago))
                observar(10036, "Para Concepto 2 o 3 son obligatorias FchServDesde, FchServHasta y FchVtoPago (yyyymmdd).");
            else if (servDesde > servHasta || vtoPago < fecha)
                observar(10037, "FchServDesde no puede ser posterior a FchServHasta ni FchVtoPago anterior a CbteFch.");
        } else if (!servDesde.empty() || !servHasta.empty() || !vtoPago.empty()) {
            observar(10035, "Para Concepto 1 no deben informarse FchServDesde, FchServHasta ni FchVtoPago.");
        }

        long long total, conc, neto, opEx, trib, iva;
        if (!centavos(texto(det, "ImpTotal"), total) || !centavos(texto(det, "ImpTotConc"), conc) ||
            !centavos(texto(det, "ImpNeto"), neto) || !centavos(texto(det, "ImpOpEx"), opEx) ||
            !centavos(texto(det, "ImpTrib"), trib) || !centavos(texto(det, "ImpIVA"), iva)) {
            observar(10047, "Los importes deben informarse como numeros.");
        } else {
            if (total < 0 || conc < 0 || neto < 0 || opEx < 0 || trib < 0 || iva < 0)
                observar(10047, "Los importes no pueden ser negativos.");
            if (total != conc + neto + opEx + trib + iva)
                observar(10048, "El campo ImpTotal debe ser igual a la suma de ImpTotConc + ImpNeto + ImpOpEx + ImpTrib + ImpIVA.");
            long long sumaTrib = 0;
            int tributos = 0;
            for (auto t : campo(det, "Tributos").children()) {
                if (localName(t) != "Tributo")
                    continue;
                ++tributos;
                bool b = true;
                const int64_t id = entero(t, "Id", b);
                long long base = 0, alic = 0, imp = 0;
                if (!b || id < 1 || id > 32767 || !centavos(texto(t, "BaseImp"), base) ||
                    !centavos(texto(t, "Alic"), alic) || !centavos(texto(t, "Importe"), imp) || base < 0 || alic < 0 ||
                    imp < 0) {
                    observar(10054, "Tributo: Id, BaseImp, Alic o Importe invalidos. Consultar metodo FEParamGetTiposTributos.");
                    continue;
                }
                sumaTrib += imp;
            }
            if (trib > 0 && tributos == 0)
                observar(10050, "Si ImpTrib es mayor a 0 el objeto Tributos es obligatorio.");
            else if (sumaTrib != trib)
                observar(10049, "El campo ImpTrib debe ser igual a la suma de los importes de Tributos.");
            const pugi::xml_node ivaArr = campo(det, "Iva");
            long long sumaIva = 0, sumaBase = 0;
            int alicuotas = 0;
            for (auto a : ivaArr.children()) {
                if (localName(a) != "AlicIva")
                    continue;
                ++alicuotas;
                bool b = true;
                const int64_t id = entero(a, "Id", b);
                long long base = 0, imp = 0;
                if (!b || !kAlicuotas.count(id) || !centavos(texto(a, "BaseImp"), base) ||
                    !centavos(texto(a, "Importe"), imp)) {
                    observar(10018, "AlicIva: Id, BaseImp o Importe invalidos. Consultar metodo FEParamGetTiposIva.");
                    continue;
                }
                const long long esperado = (base * kAlicuotas.at(id) + 5000) / 10000;
                if (imp - esperado > 1 || esperado - imp > 1)
                    observar(10051, "El importe de IVA no corresponde a la alicuota sobre la base imponible informada.");
                sumaIva += imp;
                sumaBase += base;
            }
            if (neto > 0 && alicuotas == 0)
                observar(10070, "Si ImpNeto es mayor a 0 el objeto Iva es obligatorio.");
            if (sumaIva != iva)
                observar(10052, "El campo ImpIVA debe ser igual a la suma de los importes del objeto Iva.");
            if (alicuotas > 0 && sumaBase != neto)
                observar(10053, "La suma de las bases imponibles del objeto Iva debe ser igual a ImpNeto.");
        }
        const std::string moneda = texto(det, "MonId");
        const auto oficial = kCotizaciones.find(moneda);
        double cotiz = 0;
        const bool cotizBien = numero(texto(det, "MonCotiz"), cotiz);
        if (oficial == kCotizaciones.end())
            observar(10038, "El campo MonId no es una moneda valida. Consultar metodo FEParamGetTiposMonedas.");
        else if (moneda == "PES" && (!cotizBien || cotiz != 1))
            observar(10039, "Para MonId PES el campo MonCotiz debe ser 1.");
        else if (moneda != "PES" && (!cotizBien || cotiz < oficial->second * 0.02 || cotiz > oficial->second * 4))
            observar(10119, "El campo MonCotiz no es razonable frente a la cotizacion oficial de la moneda (entre el 2 % "
                            "y el 400 %). Consultar metodo FEParamGetCotizacion.");
        const std::string mismaMoneda = texto(det, "CanMisMonExt");
        if (moneda != "PES" && mismaMoneda != "S" && mismaMoneda != "N")
            observar(10241, "Para una moneda extranjera el campo CanMisMonExt es obligatorio y debe ser S o N.");
        int64_t condicion = 0;
        if (!entero(texto(det, "CondicionIVAReceptorId"), condicion))
            observar(10242, "El campo CondicionIVAReceptorId es obligatorio. Consultar metodo FEParamGetCondicionIvaReceptor.");
        else if (!(claseA(tipo) ? kCondicionesA : kCondicionesB).count(condicion))
            observar(10243, "La condicion frente al IVA del receptor no corresponde a la clase del comprobante.");
        if (esNota(tipo)) {
            const pugi::xml_node periodo = campo(det, "PeriodoAsoc");
            const bool asociados = campo(det, "CbtesAsoc").first_child();
            const std::string pd = texto(periodo, "FchDesde"), ph = texto(periodo, "FchHasta");
            if (!asociados && !periodo)
                observar(10197, "Para notas de debito o credito debe informarse CbtesAsoc o PeriodoAsoc.");
            else if (periodo && (!fechaValida(pd) || !fechaValida(ph) || pd > ph || ph > fecha))
                observar(10198, "PeriodoAsoc: FchDesde y FchHasta deben ser fechas validas, ordenadas y no posteriores a CbteFch.");
        }

        auto r = detResp.append_child("FECAEDetResponse");
        r.append_child("Concepto").text() = static_cast<long long>(concepto);
        r.append_child("DocTipo").text() = static_cast<long long>(docTipo);
        r.append_child("DocNro").text() = static_cast<long long>(docNro);
        r.append_child("CbteDesde").text() = static_cast<long long>(desde);
        r.append_child("CbteHasta").text() = static_cast<long long>(hasta);
        r.append_child("CbteFch").text() = fecha.c_str();
        r.append_child("Resultado").text() = obs.empty() ? "A" : "R";
        if (!obs.empty()) {
            auto o = r.append_child("Observaciones");
            for (const auto& [c, m] : obs) {
                auto x = o.append_child("Obs");
                x.append_child("Code").text() = c;
                x.append_child("Msg").text() = m.c_str();
            }
            r.append_child("CAE");
            r.append_child("CAEFchVto");
            continue;
        }
        const std::string cae = nuevoCae();
        const std::string vto = masDias(fecha, 10);
        for (int64_t nro = desde; nro <= hasta; ++nro) {
            pugi::xml_document c;
            auto n = c.append_child("comprobante");
            n.append_attribute("ptoVta") = static_cast<long long>(pto);
            n.append_attribute("cbteTipo") = static_cast<long long>(tipo);
            n.append_attribute("nro") = static_cast<long long>(nro);
            n.append_attribute("cae") = cae.c_str();
            n.append_attribute("caeVto") = vto.c_str();
            n.append_attribute("fchProceso") = proceso.c_str();
            auto copia = n.append_child("FECAEDetRequest");
            for (auto f : det.children())
                sinPrefijos(copia.append_copy(f));
            if (!campo(det, "CbteFch"))
                copia.insert_child_after("CbteFch", copia.child("CbteHasta")).text() = fecha.c_str();
            registrar(n);
            ++autorizados_;
        }
        u = ultimo(static_cast<int>(pto), static_cast<int>(tipo), true);
        u.attribute("nro") = static_cast<long long>(hasta);
        u.attribute("fecha") = fecha.c_str();
        guardarEstado();
        r.append_child("CAE").text() = cae.c_str();
        r.append_child("CAEFchVto").text() = vto.c_str();
        ++aprobados;
    }
    resultadoLote.text() = aprobados == static_cast<int>(detalles.size()) ? "A" : aprobados == 0 ? "R" : "P";
}

}  // namespace afipsim
