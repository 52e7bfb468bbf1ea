#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

// A parameterised case's name made from its own text, so that ctest lists
// "Suite.Test/3_usb_hp_laserjet" rather than the bytes of the parameter: letters and digits
// stay, any other run of characters becomes one "_", and the case's position keeps names unique.
inline std::string NombreCaso(size_t indice, std::string_view texto)
{
    std::string nombre = std::to_string(indice);
    bool enPalabra = false;
    for (const char c : texto) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (!enPalabra)
                nombre += '_';
            enPalabra = true;
            nombre += c;
        } else {
            enPalabra = false;
        }
    }
    return nombre;
}

// The name generator for INSTANTIATE_TEST_SUITE_P whose cases carry their text in `campo`.
template <auto campo>
struct NombrePorCampo {
    template <class Caso>
    std::string operator()(const ::testing::TestParamInfo<Caso>& caso) const
    {
        return NombreCaso(caso.index, caso.param.*campo);
    }
};

// The name generator for cases that carry their own name in a `nombre` field.
struct PorNombre {
    template <class Caso>
    std::string operator()(const ::testing::TestParamInfo<Caso>& caso) const
    {
        return std::string(caso.param.nombre);
    }
};

}  // namespace testsupport
