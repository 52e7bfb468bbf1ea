#pragma once

#include <pugixml.hpp>
#include <openssl/x509.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace afipsim {

struct Solicitud {
    std::string metodo;
    std::string ruta;
    std::string soapAction;   // header value without quotes; empty when absent
    std::string contentType;
    std::string cuerpo;
};

struct Respuesta {
    int status = 200;
    std::string contentType = "text/xml; charset=utf-8";
    std::string cuerpo;
    int demoraMs = 0;          // wait before answering
    bool sinRespuesta = false; // never answer: the answer is lost on the way back
};

// Faults that the command line or a control request switch on.
struct Fallas {
    int demoraMs = 0;
    int descartar = 0;   // FECAESolicitar answers to drop after authorizing
    int error500 = 0;    // SOAP calls to answer with HTTP 500
    int malformado = 0;  // SOAP calls to answer with broken XML
    int enorme = 0;      // SOAP calls to answer with a body larger than any client should accept
    int hash600 = 0;     // WSFEv1 calls with a valid ticket to answer 600, as the authority's hash errors
    std::vector<std::pair<int, std::string>> rechazos;  // observations every voucher is rejected with
};

struct Opciones {
    std::string pkiDir;
    std::string estado;       // state file; the voucher journal is kept beside it
    long segundosTicket = 12 * 3600;
    Fallas fallas;
};

// "CODE" or "CODE:message" items separated by commas.
std::vector<std::pair<int, std::string>> rechazosDe(const std::string& lista);

// The tax authority's WSAA and WSFEv1 as far as the library relies on them.
class Simulador {
public:
    explicit Simulador(Opciones opciones);
    ~Simulador();
    Simulador(const Simulador&) = delete;
    Simulador& operator=(const Simulador&) = delete;

    Respuesta atender(const Solicitud& s);

private:
    Respuesta control(const Solicitud& s);
    Respuesta wsaa(const Solicitud& s, const pugi::xml_node& op, const std::string& envNs);
    Respuesta wsfe(const Solicitud& s, const pugi::xml_node& op, const std::string& envNs);
    void feCaeSolicitar(const pugi::xml_node& op, pugi::xml_node result, int64_t cuit);
    void feCompConsultar(const pugi::xml_node& op, pugi::xml_node result);
    void feCompUltimoAutorizado(const pugi::xml_node& op, pugi::xml_node result);
    // Empty when Auth holds a valid ticket of its CUIT; otherwise the error code and text.
    std::pair<int, std::string> validarAuth(const pugi::xml_node& op, int64_t& cuit);

    pugi::xml_node ultimo(int ptoVta, int cbteTipo, bool crear);
    pugi::xml_node comprobante(int ptoVta, int cbteTipo, int64_t nro);
    void guardarEstado();
    void registrar(const pugi::xml_node& comprobante);
    std::string nuevoCae();

    std::string estadisticas() const;

    Opciones op_;
    X509_STORE* ca_ = nullptr;
    X509_STORE* caSinFechas_ = nullptr;  // the same CA, validity dates not checked
    pugi::xml_document estado_;
    pugi::xml_document comprobantes_;
    int tickets_ = 0;
    int autorizados_ = 0;
    int solicitudes_ = 0;
    long long caeSecuencia_ = 0;
    std::map<std::string, std::string> ultimos_;  // last request body per operation
    std::map<std::string, int> porOperacion_;     // requests per operation

};

}  // namespace afipsim
