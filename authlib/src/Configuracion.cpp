/*
 * Loads the library's settings from an XML file in the working directory, checks them and writes
 * them back. Reading starts from the defaults of the struct and replaces them element by element;
 * a value out of its range or list stops it with an Error that names the file and the element.
 * Saving builds a new document from the fields alone, so elements or notes added to the file by
 * hand do not survive it. The service addresses are not stored when empty but worked out from the
 * environment at each request.
 */
#include "Configuracion.h"

#include "Error.h"

#include <pugixml.hpp>

#include <charconv>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace authlib {
namespace {

namespace fs = std::filesystem;

// A missing or empty element gives `defecto`, which is not itself held to the range. Otherwise the
// whole text must be a number: from_chars skips no blanks and stops at the first foreign
// character, so "15" passes while "15s" and " 15" throw, as do 0 and 3601.
long segundos(const pugi::xml_node& raiz, const char* nombre, long defecto, const std::string& archivo)
{
    const pugi::xml_node n = raiz.child(nombre);
    const std::string t = n.child_value();
    if (!n || t.empty())
        return defecto;
    long v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || v <= 0 || v > 3600)
        throw Error("El archivo de configuración " + archivo + " tiene un valor inválido en <" + nombre +
                    ">: se esperan segundos entre 1 y 3600.");
    return v;
}

// child_value gives an empty text for a missing element too, so both cases take the default; words
// such as "true" are refused.
bool siNo(const pugi::xml_node& raiz, const char* nombre, bool defecto, const std::string& archivo)
{
    const std::string t = raiz.child_value(nombre);
    if (t.empty())
        return defecto;
    if (t != "0" && t != "1")
        throw Error("El archivo de configuración " + archivo + " tiene un valor inválido en <" + nombre +
                    ">: se espera 1 (sí) o 0 (no).");
    return t == "1";
}

}  // namespace

// An empty name stays empty, so that "not configured" does not turn into the folder itself. With
// the folder /srv/nv, cert.pem becomes /srv/nv/cert.pem and /etc/cert.pem is left alone.
std::string Configuracion::ruta(const std::string& carpeta, const std::string& archivo)
{
    if (archivo.empty())
        return archivo;
    const fs::path p(archivo);
    return p.is_absolute() ? archivo : (fs::path(carpeta) / p).string();
}

Configuracion Configuracion::leer(const std::string& carpeta)
{
    Configuracion c;
    const std::string archivo = ruta(carpeta, kArchivoConfiguracion);
    if (!fs::exists(archivo))
        return c;
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_file(archivo.c_str());
    const pugi::xml_node raiz = doc.child("configuracion");
    // The parse result is looked at first when choosing the message: a failed parse can also leave
    // no root element, and then the parser's description tells more.
    if (!r || !raiz)
        throw Error("El archivo de configuración " + archivo + " no se puede leer: " +
                    (r ? std::string("falta el elemento <configuracion>") : std::string(r.description())) + ".");
    // Paths are kept as written, not joined to the folder, so that saving the configuration again
    // does not turn relative names into absolute ones.
    c.certificado = raiz.child_value("certificado");
    c.clavePrivada = raiz.child_value("clavePrivada");
    c.contrasenaClave = raiz.child_value("contrasenaClave");
    c.archivoClave = raiz.child_value("archivoClave");
    c.certificadoAlterno = raiz.child_value("certificadoAlterno");
    c.clavePrivadaAlterna = raiz.child_value("clavePrivadaAlterna");
    c.contrasenaClaveAlterna = raiz.child_value("contrasenaClaveAlterna");
    // True when exactly one of the two is empty; both present or both missing is accepted.
    if (c.certificadoAlterno.empty() != c.clavePrivadaAlterna.empty())
        throw Error("El archivo de configuración " + archivo +
                    " debe indicar el certificado alterno y su clave privada, o ninguno de los dos.");
    c.origen = raiz.child_value("origen");
    // Assigned only when there is a text, or a missing element would erase the default and fail
    // the check below.
    if (const std::string a = raiz.child_value("ambiente"); !a.empty())
        c.ambiente = a;
    // The spelling must be exact: the other methods compare with "produccion" alone and take
    // anything else as homologation, so a typing error let through here would silently change
    // servers.
    if (c.ambiente != "homologacion" && c.ambiente != "produccion")
        throw Error("El archivo de configuración " + archivo + " indica el ambiente \"" + c.ambiente +
                    "\": debe ser homologacion o produccion.");
    c.urlWsaa = raiz.child_value("urlWsaa");
    c.urlWsfe = raiz.child_value("urlWsfe");
    c.autoridadCertificante = raiz.child_value("autoridadCertificante");
    c.segundosConexion = segundos(raiz, "segundosConexion", c.segundosConexion, archivo);
    c.segundosTotal = segundos(raiz, "segundosTotal", c.segundosTotal, archivo);
    c.tlsWsfe = raiz.child_value("tlsWsfe");
    // Empty is valid and leaves the choice to wsfeTlsCompatible, which decides by the environment.
    if (!c.tlsWsfe.empty() && c.tlsWsfe != "compatible" && c.tlsWsfe != "estandar")
        throw Error("El archivo de configuración " + archivo + " indica <tlsWsfe>" + c.tlsWsfe +
                    "</tlsWsfe>: debe ser compatible, estandar o quedar vacío.");
    c.carpetaTickets = raiz.child_value("carpetaTickets");
    // The default 0 lies outside what the element may hold; it is the mark that makes
    // bloqueoIngreso use the environment's time.
    c.segundosBloqueoIngreso = segundos(raiz, "segundosBloqueoIngreso", 0, archivo);
    c.reintentarIngreso = siNo(raiz, "reintentarIngreso", c.reintentarIngreso, archivo);
    return c;
}

// Writes to a temporary file and renames it over the real one, so a failed write leaves the
// previous configuration in place. Throws Error when either step fails.
void Configuracion::guardar(const std::string& carpeta) const
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto raiz = doc.append_child("configuracion");
    raiz.append_child("certificado").text() = certificado.c_str();
    raiz.append_child("clavePrivada").text() = clavePrivada.c_str();
    raiz.append_child(pugi::node_comment)
        .set_value(" contraseña de la clave privada protegida con el archivo de clave de la instalación "
                   "(fear-acceso proteger); vacía: clave sin contraseña ");
    raiz.append_child("contrasenaClave").text() = contrasenaClave.c_str();
    raiz.append_child("archivoClave").text() = archivoClave.c_str();
    raiz.append_child(pugi::node_comment)
        .set_value(" segundo certificado de la misma CUIT, para cuando la A.F.I.P. retiene un ticket perdido ");
    raiz.append_child("certificadoAlterno").text() = certificadoAlterno.c_str();
    raiz.append_child("clavePrivadaAlterna").text() = clavePrivadaAlterna.c_str();
    raiz.append_child("contrasenaClaveAlterna").text() = contrasenaClaveAlterna.c_str();
    raiz.append_child("origen").text() = origen.c_str();
    raiz.append_child(pugi::node_comment).set_value(" homologacion o produccion ");
    raiz.append_child("ambiente").text() = ambiente.c_str();
    raiz.append_child(pugi::node_comment).set_value(" vacias: las del ambiente ");
    raiz.append_child("urlWsaa").text() = urlWsaa.c_str();
    raiz.append_child("urlWsfe").text() = urlWsfe.c_str();
    raiz.append_child(pugi::node_comment).set_value(" vacia: las autoridades del sistema ");
    raiz.append_child("autoridadCertificante").text() = autoridadCertificante.c_str();
    raiz.append_child("segundosConexion").text() = segundosConexion;
    raiz.append_child("segundosTotal").text() = segundosTotal;
    raiz.append_child(pugi::node_comment)
        .set_value(" compatible, estandar o vacia (compatible solo en produccion): TLS con WSFEv1 ");
    raiz.append_child("tlsWsfe").text() = tlsWsfe.c_str();
    raiz.append_child(pugi::node_comment)
        .set_value(" carpeta de los tickets de acceso, compartida por los puestos de la empresa; vacia: la de "
                   "trabajo ");
    raiz.append_child("carpetaTickets").text() = carpetaTickets.c_str();
    raiz.append_child(pugi::node_comment)
        .set_value(" segundos que la A.F.I.P. niega otro ticket al mismo certificado; vacio: 120 en produccion, 600 "
                   "en homologacion ");
    // A 0 is written as an empty element because segundos refuses a written 0: the next leer would
    // throw on a file saved by this method.
    if (segundosBloqueoIngreso > 0)
        raiz.append_child("segundosBloqueoIngreso").text() = segundosBloqueoIngreso;
    else
        raiz.append_child("segundosBloqueoIngreso");
    raiz.append_child(pugi::node_comment)
        .set_value(" 1: esperar ese bloqueo dentro del pedido y volver a ingresar una vez; 0: informarlo enseguida ");
    raiz.append_child("reintentarIngreso").text() = reintentarIngreso ? "1" : "0";

    const std::string archivo = ruta(carpeta, kArchivoConfiguracion);
    // The process id keeps two processes on one machine from writing the same temporary file. It
    // sits beside the final file so that the rename stays within one file system.
    const std::string tmp = archivo + ".tmp" + std::to_string(::getpid());
    std::error_code ec;
    // The rename runs only after a successful save; the comma then makes its error code the value
    // tested.
    if (!doc.save_file(tmp.c_str(), "  ", pugi::format_default, pugi::encoding_utf8) ||
        (fs::rename(tmp, archivo, ec), ec)) {
        // Passing ec keeps a failed removal, for instance of a file that was never created, from
        // throwing in place of the message below.
        fs::remove(tmp, ec);
        throw Error("No se pudo guardar el archivo de configuración " + archivo +
                    ": verifique que la carpeta de trabajo exista y admita escritura.");
    }
}

// A configured address wins in both environments. It is independent of urlWsfe, so one service can
// be redirected without the other.
std::string Configuracion::wsaa() const
{
    if (!urlWsaa.empty())
        return urlWsaa;
    return ambiente == "produccion" ? "https://wsaa.afip.gov.ar/ws/services/LoginCms"
                                    : "https://wsaahomo.afip.gov.ar/ws/services/LoginCms";
}

// Same rule as wsaa: the configured address first, then the one of the environment.
std::string Configuracion::wsfe() const
{
    if (!urlWsfe.empty())
        return urlWsfe;
    return ambiente == "produccion" ? "https://servicios1.afip.gov.ar/wsfev1/service.asmx"
                                    : "https://wswhomo.afip.gov.ar/wsfev1/service.asmx";
}

}  // namespace authlib
