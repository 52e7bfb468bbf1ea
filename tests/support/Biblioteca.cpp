/*
 * Fills a single process-wide table of function pointers with dlopen and dlsym, and throws if the
 * library or one of its exports is missing.
 */
#include "support/Biblioteca.h"

#include <dlfcn.h>

#include <stdexcept>

namespace authtest {

std::string carpetaBiblioteca() { return AUTHLIB_DIR; }

const Biblioteca& Biblioteca::cargar(const std::string& carpeta)
{
    static Biblioteca b;
    // FEAutRequest is looked up last, so a non-null value means every lookup succeeded. After a
    // throw it is still null and the next call tries again; after a success `carpeta` is ignored.
    if (b.FEAutRequest)
        return b;
    const std::string archivo = carpeta + "/" + NV_AUTH_LIBRARY_FILE;
    void* h = ::dlopen(archivo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw std::runtime_error("no se pudo cargar " + archivo + ": " + ::dlerror());
    auto buscar = [h](auto& destino, const char* nombre) {
        destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(::dlsym(h, nombre));
        if (!destino)
            throw std::runtime_error(std::string("falta la exportación ") + nombre);
    };
    buscar(b.InicializarWSAAGateway, "InicializarWSAAGateway");
    buscar(b.FEDummy, "FEDummy");
    buscar(b.FERecuperaLastCMPRequest, "FERecuperaLastCMPRequest");
    buscar(b.GetAuthentication, "GetAuthentication");
    buscar(b.GetXmlConfigFile, "GetXmlConfigFile");
    buscar(b.SetXMLConfigFile, "SetXMLConfigFile");
    buscar(b.FEAutRequest, "FEAutRequest");
    return b;
}

}  // namespace authtest
