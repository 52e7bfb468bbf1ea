#pragma once

#include "RaDavivaruriZaradOrEvezode.h"

#include <string>

namespace authtest {

// The seven exports, looked up in the shared object loaded from a directory by its file
// name, as the program loads it. Loaded once and never unloaded.
struct Biblioteca {
    decltype(&::InicializarWSAAGateway) InicializarWSAAGateway = nullptr;
    decltype(&::FEAutRequest) FEAutRequest = nullptr;
    decltype(&::FEDummy) FEDummy = nullptr;
    decltype(&::FERecuperaLastCMPRequest) FERecuperaLastCMPRequest = nullptr;
    decltype(&::GetAuthentication) GetAuthentication = nullptr;
    decltype(&::GetXmlConfigFile) GetXmlConfigFile = nullptr;
    decltype(&::SetXMLConfigFile) SetXMLConfigFile = nullptr;

    // Throws when the file or an export is missing.
    static const Biblioteca& cargar(const std::string& carpeta);
};

// Where the build puts the shared object.
std::string carpetaBiblioteca();

}  // namespace authtest
