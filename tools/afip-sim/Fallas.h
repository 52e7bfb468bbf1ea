#pragma once

#include "Sobre.h"

#include <cstdint>
#include <map>
#include <string>

namespace afipsim {

// Faults that the command line or a control request switch on.
struct Fallas {
    int demoraMs = 0;
    int descartar = 0;   // FECAESolicitar answers to drop after authorizing
    int error500 = 0;    // SOAP calls to answer with HTTP 500
    int malformado = 0;  // SOAP calls to answer with broken XML
    int enorme = 0;      // SOAP calls to answer with a body larger than any client should accept
    int hash600 = 0;     // WSFEv1 calls with a valid ticket to answer 600, as the authority's hash errors
    Mensajes rechazos;   // observations every voucher is rejected with
    Mensajes eventos;    // Events/Evt of every WSFEv1 answer that has them, as the authority announces changes
    // The authority's records of some receivers, by DocNro: "inactivo", "no_confiable" or "fallecido".
    std::map<int64_t, std::string> receptores;
    // FECAESolicitar answers altered after authorizing, as answers no client should believe:
    int duplicado = 0;  // each authorized detail twice, the second with kCaeFalso
    int ajeno = 0;      // one more detail, authorized with kCaeFalso, of the number after the last sent
    int faltante = 0;   // without their last detail
};

// The CAE of the details the altered answers add: never one the simulator gives.
inline constexpr const char* kCaeFalso = "11111111111111";

// "CODE" or "CODE:message" items separated by commas; an item without a message gets
// "<clase> simulado con el codigo CODE.".
Mensajes mensajesDe(const std::string& lista, const char* clase);

// "DOCNRO:estado" items separated by commas; throws for an unknown state.
std::map<int64_t, std::string> receptoresDe(const std::string& lista);

// Applies the fields that name a fault (delay, drop, http500, malformed, oversize, token600,
// doubled, unsent, missing, reject, events, receptor, reset); others are left alone. The
// command line names them the same.
void aplicar(Fallas& f, const std::map<std::string, std::string>& campos);
// The fields of a control request ("delay=50&reject=10015", values percent-encoded).
std::map<std::string, std::string> formulario(const std::string& cuerpo);

// A SOAP call answered by a fault on the way (HTTP 500, broken or oversized XML) instead of
// the service; false when none is due.
bool fallaDeTransporte(Fallas& f, Respuesta& r);

// Alters the Result of a FECAESolicitar answer when doubled, unsent or missing is due.
void alterarDetalles(Fallas& f, pugi::xml_node result);

}  // namespace afipsim
