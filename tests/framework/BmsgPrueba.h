#pragma once

#include <cstdint>

// What the stand-in message library saw, read by the tests through its export
// "BmsgPruebaLeerEstado".
struct BmsgPruebaEstado {
    int llamadas;
    int liberaciones;
    std::uintptr_t propietario;
    int reservado;
    unsigned int estilo;
    char texto[512];
    char titulo[512];
};

// Its answer to every message, except the text "lanzar", which makes it raise.
constexpr int kBmsgPruebaRespuesta = 7;

// Its exports, as the message service resolves them by name.
extern "C" {
int BrisaMessage(std::uintptr_t propietario, int reservado, const char* texto, unsigned int estilo, const char* titulo);
void FreeBrisaMessage();
const BmsgPruebaEstado* BmsgPruebaLeerEstado();
}
