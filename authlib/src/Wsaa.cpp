#include "Wsaa.h"

#include "Error.h"
#include "Firma.h"
#include "SoapXml.h"
#include "Transporte.h"
#include "XsdTime.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
            throw Error("No se puede crear " + archivo + ": verifique que la carpeta de trabajo admita escritura.");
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
                    ": verifique que la carpeta de trabajo admita escritura.");
    }
}

}  // namespace

std::string Wsaa::archivoCache(const Configuracion& cfg, const std::string& carpeta, int64_t cuit)
{
    return (std::filesystem::path(carpeta) /
            ("TA-" + std::to_string(cuit) + "-" + kServicio + "-" + cfg.ambiente + ".xml"))
        .string();
}

const Ticket& Wsaa::ticket(const Configuracion& cfg, Transporte& t, const std::string& carpeta, int64_t cuit)
{
    const std::string archivo = archivoCache(cfg, carpeta, cuit);
    const std::time_t ahora = std::time(nullptr);
    // Once the authority has refused an early renewal, the ticket is used to its end.
    const long margen = renovacionRechazada_ ? 0 : kMargenSegundos;
    if (memoria_ && archivoMemoria_ == archivo && memoria_->url == cfg.wsaa() && ahora < memoria_->vence - margen)
        return *memoria_;
    memoria_.reset();
    renovacionRechazada_ = false;

    // Held while asking, so that two processes never ask for a ticket at once.
    Cerrojo cerrojo(archivo + ".lock");
    std::optional<Ticket> guardado = leerCache(archivo, cfg.wsaa());
    if (guardado && ahora < guardado->vence - kMargenSegundos) {
        memoria_ = std::move(guardado);
    } else {
        try {
            Ticket nuevo = pedir(cfg, t, carpeta);
            escribirCache(archivo, nuevo);
            memoria_ = std::move(nuevo);
        } catch (const FallaSoap& f) {
            if (f.codigo().find("alreadyAuthenticated") == std::string::npos)
                throw;
            if (!guardado)
                throw Error("La A.F.I.P. ya entregó un ticket de acceso vigente para la CUIT " + std::to_string(cuit) +
                            " y el servicio " + kServicio +
                            ", pero esta instalación no lo tiene guardado (fue pedido por otro programa con el mismo "
                            "certificado o se borró " + archivo +
                            "). La A.F.I.P. no entrega otro hasta que ese venza, a lo sumo 12 horas después de "
                            "pedido: el inconveniente se resuelve solo entonces; vuelva a intentar más tarde.");
            memoria_ = std::move(guardado);  // still valid, only inside the safety margin
            renovacionRechazada_ = true;
        }
    }
    archivoMemoria_ = archivo;
    return *memoria_;
}

Ticket Wsaa::pedir(const Configuracion& cfg, Transporte& t, const std::string& carpeta)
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

    const std::string cms = firmarCms(xml::print(tra), Configuracion::ruta(carpeta, cfg.certificado),
                                      Configuracion::ruta(carpeta, cfg.clavePrivada));
    const std::string sobre =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"") + xml::kSoap11 +
        "\" xmlns:wsaa=\"" + xml::kWsaaNs + "\"><soapenv:Header/><soapenv:Body><wsaa:loginCms><wsaa:in0>" + cms +
        "</wsaa:in0></wsaa:loginCms></soapenv:Body></soapenv:Envelope>";

    pugi::xml_document doc;
    const std::string url = cfg.wsaa();
    const pugi::xml_node resp = t.llamar(url, "", sobre, doc);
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
    return nuevo;
}

}  // namespace authlib
