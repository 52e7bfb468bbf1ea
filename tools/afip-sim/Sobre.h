#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// HTTP requests and answers, the SOAP around them, and the reading of WSFEv1 fields.
namespace afipsim {

struct Solicitud {
    std::string metodo;
    std::string ruta;
    std::string soapAction;  // header value without quotes; empty when absent
    std::string contentType;
    std::string cuerpo;
};

struct Respuesta {
    int status = 200;
    std::string contentType = "text/xml; charset=utf-8";
    std::string cuerpo;
    int demoraMs = 0;           // wait before answering
    bool sinRespuesta = false;  // never answer: the answer is lost on the way back
};

// Code and text, as Errors/Err, Events/Evt and Observaciones/Obs carry them.
using Mensajes = std::vector<std::pair<int, std::string>>;

struct Documento {
    pugi::xml_document doc;
    pugi::xml_node body;
};

// A SOAP envelope in the shape the .NET service writes it.
std::unique_ptr<Documento> sobre(const std::string& envNs);
// A SOAP fault; `axis` writes it as WSAA's Axis does (namespaced code, host in the detail).
Respuesta falla(const std::string& envNs, const std::string& codigo, const std::string& texto, bool axis);
Respuesta ok(const Documento& d, const std::string& envNs);

// Children of a WSFEv1 request count only in the service's namespace, as the real one reads them.
pugi::xml_node campo(const pugi::xml_node& n, const char* nombre);
std::string texto(const pugi::xml_node& n, const char* nombre);
bool entero(const std::string& s, int64_t& v);
// The field as a whole number; clears `bien` when it is not one.
int64_t entero(const pugi::xml_node& n, const char* nombre, bool& bien);
// A whole text as a number, as the service reads its doubles.
bool numero(const std::string& s, double& d);
// Amounts in cents; false when the text is not a number.
bool centavos(const std::string& s, long long& v);
bool fechaValida(const std::string& f, std::time_t* t = nullptr);
std::string masDias(const std::string& f, int dias);
// "yyyymmddhhmmss" of now, as the service writes FchProceso.
std::string ahoraProceso();

// Appends code and text to a result's list (Errors/Err, Events/Evt, Observaciones/Obs),
// creating the list at the end when it is not there.
void agregarError(pugi::xml_node result, int code, const std::string& msg, const char* lista = "Errors",
                  const char* item = "Err");
// Stored copies of a request keep the service's element names without the client's prefixes.
void sinPrefijos(pugi::xml_node n);

}  // namespace afipsim
