/*
 * Posts SOAP envelopes through one long-lived curl handle and turns the outcome into an XML node
 * or an exception. Timeouts and the certificate authority are stored on the handle by configurar,
 * which therefore comes before llamar; the remaining options are set on each call. The answer is
 * gathered in memory up to a limit, then judged in order: transport result, SOAP fault, HTTP
 * status, readable body.
 */
#include "Transporte.h"

#include "Error.h"
#include "SoapXml.h"

#include <curl/curl.h>

#include <mutex>

namespace authlib {
namespace {

// The authority's answers are a few kilobytes; a peer that sends more is not to be held in memory.
constexpr size_t kMaxRespuesta = 8 * 1024 * 1024;

struct Recepcion {
    std::string cuerpo;
    // Tells an answer over the limit from other write errors, since curl reports both with the
    // same code.
    bool excedida = false;
};

// OpenSSL's defaults less its refusal of Diffie-Hellman groups under 2048 bits: what the
// production WSFEv1 server needs, with certificate and host verification still on.
constexpr const char* kCifradoCompatible = "DEFAULT@SECLEVEL=1";

// A short count makes curl abort the transfer with CURLE_WRITE_ERROR.
size_t acumular(char* p, size_t s, size_t n, void* destino)
{
    auto* r = static_cast<Recepcion*>(destino);
    // The body never grows past the limit, so the subtraction cannot wrap. With 8 MiB less 100
    // bytes held, a block of 100 is taken and one of 101 refused.
    if (s * n > kMaxRespuesta - r->cuerpo.size()) {
        r->excedida = true;
        return 0;
    }
    r->cuerpo.append(p, s * n);
    return s * n;
}

std::string textoCurl(CURLcode rc, const char* detalle)
{
    // The detail buffer stays empty when curl has nothing specific to add; the generic text for
    // the code then stands in.
    return *detalle ? std::string(detalle) : std::string(curl_easy_strerror(rc));
}

}  // namespace

Transporte::Transporte()
{
    static std::once_flag iniciado;
    // Global initialisation must happen once per process and before any handle is created, however
    // many objects or threads start together.
    std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    if (!curl_)
        throw Error("No se pudo iniciar el cliente HTTPS.");
}

Transporte::~Transporte() { curl_easy_cleanup(curl_); }

void Transporte::configurar(const std::string& autoridadCertificante, long segundosConexion, long segundosTotal,
                            const std::string& urlTlsCompatible)
{
    urlTlsCompatible_ = urlTlsCompatible;
    // With the same authority the handle is kept, and its open connections with it.
    if (autoridadCertificante != autoridad_) {
        // A fresh handle goes back to the system's trusted authorities and drops connections
        // made under the other ones.
        CURL* nuevo = curl_easy_init();
        // The old handle is released only once the new one exists, so after this failure curl_ is
        // still valid for later calls and the destructor.
        if (!nuevo)
            throw Error("No se pudo iniciar el cliente HTTPS.");
        curl_easy_cleanup(curl_);
        curl_ = nuevo;
        autoridad_ = autoridadCertificante;
        if (!autoridad_.empty())
            curl_easy_setopt(curl_, CURLOPT_CAINFO, autoridad_.c_str());
    }
    segundosTotal_ = segundosTotal;
    // Set after the possible replacement, because a fresh handle carries none of the earlier
    // options.
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, segundosConexion);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, segundosTotal);
}

pugi::xml_node Transporte::llamar(const std::string& url, const std::string& soapAction, const std::string& sobre,
                                  pugi::xml_document& doc)
{
    Recepcion recepcion;
    const std::string& cuerpo = recepcion.cuerpo;
    char detalle[CURL_ERROR_SIZE] = {};
    curl_slist* cabeceras = nullptr;
    cabeceras = curl_slist_append(cabeceras, "Content-Type: text/xml; charset=utf-8");
    cabeceras = curl_slist_append(cabeceras, ("SOAPAction: \"" + soapAction + "\"").c_str());
    // A header name with no value removes that header: curl would otherwise announce larger bodies
    // with "Expect: 100-continue" and wait for the server's go-ahead.
    cabeceras = curl_slist_append(cabeceras, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    // Only for that server: curl keeps connections made under one cipher list apart from the
    // others, so the lower level never reaches another host.
    curl_easy_setopt(curl_, CURLOPT_SSL_CIPHER_LIST, url == urlTlsCompatible_ ? kCifradoCompatible : nullptr);
    // Keeps curl from using signals for timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so the envelope must stay unchanged until the transfer ends.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, sobre.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(sobre.size()));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, cabeceras);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, acumular);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &recepcion);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, detalle);
    const CURLcode rc = curl_easy_perform(curl_);
    // The header list and the error buffer end with this call while the handle lives on, so both
    // are detached to leave no dangling pointers in it.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(cabeceras);

    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_OPERATION_TIMEDOUT:
        throw Error(
            "La A.F.I.P. no respondió dentro de los " + std::to_string(segundosTotal_) + " segundos en " + url +
            ". Reintente más tarde; si el comprobante llegó a autorizarse, al reenviarlo se recupera su C.A.E.");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        throw Error("No se pudo conectar con " + url + " (" + textoCurl(rc, detalle) +
                    "). Verifique la conexión a Internet y las direcciones de la configuración.");
    case CURLE_SSL_CACERT_BADFILE:
        throw Error("No se puede leer la autoridad certificante " + autoridad_ +
                    " indicada en la configuración: verifique que el archivo exista y sea un certificado PEM.");
    case CURLE_SSL_CONNECT_ERROR:
        // curl has no separate code for this case, so OpenSSL's wording in the detail text is what
        // selects the advice about the compatible setting.
        if (std::string(detalle).find("dh key too small") != std::string::npos)
            throw Error("No se pudo establecer la conexión segura con " + url +
                        ": el servidor ofrece una clave Diffie-Hellman más corta de lo que este sistema acepta (" +
                        textoCurl(rc, detalle) +
                        "). Si es el servidor WSFEv1 de la A.F.I.P., indique <tlsWsfe>compatible</tlsWsfe> en la "
                        "configuración.");
        throw Error("No se pudo establecer la conexión segura con " + url + " (" + textoCurl(rc, detalle) +
                    "). Verifique la dirección de la configuración.");
    case CURLE_PEER_FAILED_VERIFICATION:
        throw Error("El servidor " + url + " no presentó un certificado de confianza (" + textoCurl(rc, detalle) +
                    "). Verifique la dirección y la autoridad certificante de la configuración.");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        throw Error("La conexión con " + url + " se cortó sin una respuesta completa (" + textoCurl(rc, detalle) +
                    "). Reintente; si el comprobante llegó a autorizarse, al reenviarlo se recupera su C.A.E.");
    case CURLE_WRITE_ERROR:
        // Any other write error falls through to the general message.
        if (recepcion.excedida)
            throw Error("La respuesta de " + url + " es demasiado grande (más de " +
                        std::to_string(kMaxRespuesta / (1024 * 1024)) +
                        " MiB) y se descartó. Reintente; si el comprobante llegó a autorizarse, al reenviarlo se "
                        "recupera su C.A.E.");
        [[fallthrough]];
    default:
        throw Error("Error de comunicación con " + url + ": " + textoCurl(rc, detalle) + ".");
    }

    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    // The document is read before the status is looked at, because SOAP faults usually arrive with
    // HTTP 500 and their text says more than the number. pugixml parses its own copy of the
    // buffer, so the nodes outlive the received text.
    const bool xmlBien = doc.load_buffer(cuerpo.data(), cuerpo.size());
    const pugi::xml_node body = xmlBien ? xml::soapBody(doc) : pugi::xml_node();
    const pugi::xml_node primero = xml::firstElement(body);
    if (primero && xml::localName(primero) == "Fault") {
        std::string codigo = xml::childText(primero, "faultcode");
        std::string texto = xml::childText(primero, "faultstring");
        // Version 1.2 nests these values: Code/Value replaces faultcode and Reason/Text replaces
        // faultstring.
        if (codigo.empty())  // SOAP 1.2
            codigo = xml::childText(xml::child(primero, "Code"), "Value");
        if (texto.empty())
            texto = xml::childText(xml::child(primero, "Reason"), "Text");
        throw FallaSoap{codigo, texto};
    }
    // Reached only without a fault, so even a readable body is refused when it comes with another
    // status.
    if (status != 200)
        throw Error("El servidor " + url + " respondió con el error HTTP " + std::to_string(status) +
                    ". Reintente más tarde.");
    if (!primero)
        throw Error("La respuesta de " + url + " no es un mensaje SOAP legible" +
                    (xmlBien ? std::string(".") : std::string(" (XML mal formado).")) + " Reintente más tarde.");
    // The node belongs to doc, so the caller must keep that document alive and unchanged while
    // using it.
    return primero;
}

}  // namespace authlib
