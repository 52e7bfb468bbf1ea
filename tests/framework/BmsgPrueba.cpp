// Stand-in for the optional message library, with the exports the message service uses.
#include "BmsgPrueba.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

BmsgPruebaEstado estado;

// The array is taken by reference so sizeof gives 512; longer text is cut to 511 bytes plus the
// terminator, and null is stored as an empty string.
void copiar(char (&destino)[512], const char* origen)
{
    std::snprintf(destino, sizeof destino, "%s", origen ? origen : "");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int BrisaMessage(std::uintptr_t propietario, int reservado, const char* texto,
                                                        unsigned int estilo, const char* titulo)
{
    ++estado.llamadas;
    estado.propietario = propietario;
    estado.reservado = reservado;
    estado.estilo = estilo;
    copiar(estado.texto, texto);
    copiar(estado.titulo, titulo);
    // Checked after the call is recorded, so a call that raises still counts in llamadas and
    // leaves its texts readable.
    if (texto && std::strcmp(texto, "lanzar") == 0)
        throw std::runtime_error("falla de la biblioteca");
    return kBmsgPruebaRespuesta;
}

__attribute__((visibility("default"))) void FreeBrisaMessage() { ++estado.liberaciones; }

// Hands out the live record, so one pointer keeps showing later calls.
__attribute__((visibility("default"))) const BmsgPruebaEstado* BmsgPruebaLeerEstado() { return &estado; }
}
