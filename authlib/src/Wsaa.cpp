#include "Wsaa.h"

#include "Error.h"
#include "Firma.h"
#include "Protegido.h"
#include "SoapXml.h"
#include "Transporte.h"
#include "XsdTime.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace authlib {
namespace {

const char* kDestino = "cn=wsaa,o=afip,c=ar,serialNumber=CUIT 33693450239";

class Cerrojo {
public:
    explicit Cerrojo(const std::string& archivo) : fd_(::open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ < 0)
            throw Error("No se puede crear " + archivo + ": verifique que la carpeta admita escritura.");
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Cerrojo() { ::close(fd_); }
    Cerrojo(const Cerrojo&) = delete;
    Cerrojo& operator=(const Cerrojo&) = delete;

private:
    int fd_;
};

std::optional<Ticket> leerCache(const std::string& archivo, const std::string& url)
{
    pugi::xml_document doc;
    if (!doc.load_file(archivo.c_str()))
        return std::nullopt;
    const pugi::xml_node n = doc.child("ticketAcceso");
    Ticket t;
    t.url = n.child_value("wsaa");
    t.token = n.child_value("token");
    t.sign = n.child_value("sign");
    t.generacion = n.child_value("generationTime");
    t.vencimiento = n.child_value("expirationTime");
    const auto vence = parseXsdDateTime(t.vencimiento);
    if (t.url != url || t.token.empty() || t.sign.empty() || !vence || *vence <= std::time(nullptr))
        return std::nullopt;
    t.vence = *vence;
    return t;
}

void escribirCache(const std::string& archivo, const Ticket& t)
{
    pugi::xml_document doc;
    auto n = doc.append_child("ticketAcceso");
    n.append_child("wsaa").text() = t.url.c_str();
    n.append_child("generationTime").text() = t.generacion.c_str();
    n.append_child("expirationTime").text() = t.vencimiento.c_str();
    n.append_child("token").text() = t.token.c_str();
    n.append_child("sign").text() = t.sign.c_str();
    std::ostringstream out;
    doc.save(out, "  ");
    const std::string datos = out.str();

    const std::string tmp = archivo + ".tmp";
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool bien = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                ::write(fd, datos.data(), datos.size()) == static_cast<ssize_t>(datos.size()) && ::fsync(fd) == 0;
    if (fd >= 0)
        bien = ::close(fd) == 0 && bien;
    if (!bien || ::rename(tmp.c_str(), archivo.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw Error("No se pudo guardar el ticket de acceso en " + archivo +
                    ": verifique que la carpeta admita escritura.");
    }
}

}  // namespace

std::string Wsaa::archivoCache(const Configuracion& cfg, const std::string& carpeta, int64_t cuit)
{
    return (std::filesystem::path(carpeta) /
            ("TA-" + std::to_string(cuit) + "-" + kServicio + "-" + cfg.ambiente + ".xml"))
        .string();
}

namespace {

// Every certificate was refused a ticket because the authority gave one that this
// installation does not hold.
class Bloqueado : public Error {
public:
    Bloqueado(const std::string& texto, std::time_t libre) : Error(texto), libre_(libre) {}
    // When the earliest of the refusals ends at the latest.
    std::time_t libre() const { return libre_; }

private:
    std::time_t libre_;
};

// "dd/mm/aaaa a las hh:mm:ss" in local time; only the time of day when `soloHora`.
std::string hora(std::time_t t, bool soloHora)
{
    std::tm local{};
    localtime_r(&t, &local);
    char texto[64];
    if (soloHora)
        std::strftime(texto, sizeof texto, "%H:%M:%S", &local);
    else
        std::strftime(texto, sizeof texto, "%d/%m/%Y a las %H:%M:%S", &local);
    return texto;
}

}  // namespace

const Ticket& Wsaa::ticket(const Configuracion& cfg, Transporte& t, const std::string& carpeta, int64_t cuit)
{
    const std::string tickets = cfg.tickets(carpeta);
    const std::string archivo = archivoCache(cfg, tickets, cuit);
    // Once a renewal has failed, the ticket is used to its end.
    const long margen = renovacionRechazada_ ? 0 : kMargenSegundos;
    if (memoria_ && archivoMemoria_ == archivo && memoria_->url == cfg.wsaa() &&
        std::time(nullptr) < memoria_->vence - margen)
        return *memoria_;
    memoria_.reset();
    renovacionRechazada_ = false;
    // The authority refused this call's login: asking again within the call only prolongs it.
    if (bloqueo_)
        throw Error(*bloqueo_);
    std::error_code ec;
    if (!std::filesystem::is_directory(tickets, ec))
        throw Error("La carpeta de los tickets de acceso " + tickets + " (<carpetaTickets> en " +
                    kArchivoConfiguracion + ") no existe o no se puede leer.");

    std::optional<std::time_t> reintentado;
    for (;;) {
        std::time_t esperar = 0;
        {
            // Held while asking, so that two processes never ask for a ticket at once.
            Cerrojo cerrojo(archivo + ".lock");
            std::optional<Ticket> guardado = leerCache(archivo, cfg.wsaa());
            if (guardado && std::time(nullptr) < guardado->vence - kMargenSegundos) {
                memoria_ = std::move(guardado);
                break;
            }
            try {
                Ticket nuevo = pedirConAlguna(cfg, t, carpeta, archivo, cuit);
                escribirCache(archivo, nuevo);
                memoria_ = std::move(nuevo);
                break;
            } catch (const Bloqueado& b) {
                if (guardado) {
                    memoria_ = std::move(guardado);  // still valid, only inside the safety margin
                    renovacionRechazada_ = true;
                    break;
                }
                const std::time_t ahora = std::time(nullptr);
                // A little after the end: the authority counts from when it issued the lost ticket.
                esperar = std::max<std::time_t>(b.libre() - ahora, 0) + kHolguraSegundos;
                if (reintentado || !cfg.reintentarIngreso || esperar > cfg.bloqueoIngreso() + kHolguraSegundos) {
                    bloqueo_ =
                        std::string(b.what()) + (reintentado ? " Se volvió a pedir a las " + hora(*reintentado, true) +
                                                                   ", pasado el plazo, y la A.F.I.P. todavía lo negaba."
                                                             : std::string());
                    throw Error(*bloqueo_);
                }
            } catch (const Error&) {
                if (!guardado)
                    throw;
                memoria_ = std::move(guardado);
                renovacionRechazada_ = true;
                break;
            }
        }
        // Without the lock: another process may get the ticket meanwhile and leave it in the cache.
        ::sleep(static_cast<unsigned>(esperar));
        reintentado = std::time(nullptr);
    }
    archivoMemoria_ = archivo;
    return *memoria_;
}

namespace {

bool yaAutenticado(const FallaSoap& f) { return f.codigo().find("alreadyAuthenticated") != std::string::npos; }

// A login in flight leaves the time it was sent, until its outcome is known: a ticket the
// authority issued to a lost answer keeps that certificate from another for a short while.
std::string marcaPedido(const std::string& archivo, const Wsaa::Credencial& c)
{
    return archivo + (c.alterna ? ".pedido-alterno" : ".pedido");
}

// When a lost login was sent, if the refusal it causes may still last `bloqueo` seconds after it.
std::optional<std::time_t> enviadoPerdido(const std::string& marca, long bloqueo)
{
    std::FILE* f = std::fopen(marca.c_str(), "r");
    long long enviado = 0;
    const bool hay = f && std::fscanf(f, "%lld", &enviado) == 1;
    if (f)
        std::fclose(f);
    if (!hay || static_cast<std::time_t>(enviado) + bloqueo <= std::time(nullptr))
        return std::nullopt;
    return static_cast<std::time_t>(enviado);
}

// Renamed into place, so that a process killed while writing leaves the previous time.
void marcar(const std::string& marca, std::optional<std::time_t> enviado)
{
    if (!enviado) {
        std::remove(marca.c_str());
        return;
    }
    const std::string tmp = marca + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return;
    const bool escrito = std::fprintf(f, "%lld\n", static_cast<long long>(*enviado)) > 0;
    if (std::fclose(f) != 0 || !escrito || std::rename(tmp.c_str(), marca.c_str()) != 0)
        std::remove(tmp.c_str());
}

// The latest the refusal of a certificate ends: its lost login's time plus the refusal's length,
// or, when that login is unknown (another program or station), from now.
std::time_t libre(const std::string& marca, long bloqueo)
{
    return enviadoPerdido(marca, bloqueo).value_or(std::time(nullptr)) + bloqueo;
}

std::string cuandoSeLibera(std::time_t libre) { return "a más tardar el " + hora(libre, false); }

}  // namespace

Ticket Wsaa::pedirConAlguna(const Configuracion& cfg, Transporte& t, const std::string& carpeta,
                            const std::string& archivo, int64_t cuit)
{
    const long bloqueo = cfg.bloqueoIngreso();
    const Credencial primera{cfg.certificado, cfg.clavePrivada, cfg.contrasenaClave, false};
    try {
        return pedir(cfg, primera, t, carpeta, archivo);
    } catch (const FallaSoap& f) {
        if (!yaAutenticado(f))
            throw;
        const std::time_t libre1 = libre(marcaPedido(archivo, primera), bloqueo);
        const std::string perdido =
            "La A.F.I.P. ya entregó un ticket de acceso vigente para la CUIT " + std::to_string(cuit) +
            " y el certificado " + cfg.certificado +
            " que esta instalación no recibió (se interrumpió un ingreso anterior, o lo pidió otro programa o puesto "
            "con el mismo certificado) y por unos minutos no entrega otro a ese certificado: se resuelve solo, " +
            cuandoSeLibera(libre1) + ".";
        if (cfg.certificadoAlterno.empty())
            throw Bloqueado(perdido +
                                " Para no esperar, configure un segundo certificado de la misma CUIT "
                                "(<certificadoAlterno> y <clavePrivadaAlterna> en " +
                                kArchivoConfiguracion + ").",
                            libre1);
        const Credencial segunda{cfg.certificadoAlterno, cfg.clavePrivadaAlterna, cfg.contrasenaClaveAlterna, true};
        try {
            return pedir(cfg, segunda, t, carpeta, archivo);
        } catch (const FallaSoap& g) {
            if (!yaAutenticado(g))
                throw;
            const std::time_t libre2 = libre(marcaPedido(archivo, segunda), bloqueo);
            throw Bloqueado(perdido + " El segundo certificado " + cfg.certificadoAlterno +
                                " también tiene un ticket que esta instalación no recibió; se resuelve solo, " +
                                cuandoSeLibera(libre2) + ".",
                            std::min(libre1, libre2));
        }
    }
}

Ticket Wsaa::pedir(const Configuracion& cfg, const Credencial& c, Transporte& t, const std::string& carpeta,
                   const std::string& archivo)
{
    const std::time_t ahora = std::time(nullptr);
    pugi::xml_document tra;
    auto decl = tra.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto req = tra.append_child("loginTicketRequest");
    req.append_attribute("version") = "1.0";
    auto header = req.append_child("header");
    if (!cfg.origen.empty())
        header.append_child("source").text() = cfg.origen.c_str();
    header.append_child("destination").text() = kDestino;
    header.append_child("uniqueId").text() = static_cast<unsigned long long>(static_cast<uint32_t>(ahora));
    header.append_child("generationTime").text() = xsdDateTime(ahora - 600).c_str();
    header.append_child("expirationTime").text() = xsdDateTime(ahora + 600).c_str();
    req.append_child("service").text() = kServicio;

    const std::string contrasena =
        c.contrasena.empty() ? std::string()
                             : descifrarProtegido(c.contrasena, Configuracion::ruta(carpeta, cfg.archivoClave));
    const std::string cms = firmarCms(xml::print(tra), Configuracion::ruta(carpeta, c.certificado),
                                      Configuracion::ruta(carpeta, c.clavePrivada), contrasena);
    const std::string sobre =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"") + xml::kSoap11 +
        "\" xmlns:wsaa=\"" + xml::kWsaaNs + "\"><soapenv:Header/><soapenv:Body><wsaa:loginCms><wsaa:in0>" + cms +
        "</wsaa:in0></wsaa:loginCms></soapenv:Body></soapenv:Envelope>";

    pugi::xml_document doc;
    const std::string url = cfg.wsaa();
    const std::string marca = marcaPedido(archivo, c);
    // Until its outcome is known this login may be the lost one: a ticket issued to it would
    // block for a while from now, and the refusal one issued earlier causes has ended by then.
    const std::optional<std::time_t> anterior = enviadoPerdido(marca, cfg.bloqueoIngreso());
    marcar(marca, ahora);
    pugi::xml_node resp;
    try {
        resp = t.llamar(url, "", sobre, doc);
    } catch (const FallaSoap&) {
        // Refused: nothing was issued to this login, and only an earlier lost one can block.
        marcar(marca, anterior);
        throw;
    }
    pugi::xml_document ltr;
    const std::string texto = xml::childText(resp, "loginCmsReturn");
    const pugi::xml_node cred = ltr.load_string(texto.c_str()) ? ltr.child("loginTicketResponse") : pugi::xml_node();
    Ticket nuevo;
    nuevo.url = url;
    nuevo.token = cred.child("credentials").child_value("token");
    nuevo.sign = cred.child("credentials").child_value("sign");
    nuevo.generacion = cred.child("header").child_value("generationTime");
    nuevo.vencimiento = cred.child("header").child_value("expirationTime");
    const auto vence = parseXsdDateTime(nuevo.vencimiento);
    if (xml::localName(resp) != "loginCmsResponse" || nuevo.token.empty() || nuevo.sign.empty() || !vence)
        throw Error("La respuesta de " + url + " no contiene un ticket de acceso legible. Reintente más tarde.");
    nuevo.vence = *vence;
    marcar(marca, std::nullopt);
    return nuevo;
}

}  // namespace authlib
