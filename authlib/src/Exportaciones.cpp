// The seven exports: C ABI, caller-owned buffers, no exception ever crosses the boundary.
#include "RaDavivaruriZaradOrEvezode.h"

#include "CopiaTexto.h"
#include "Error.h"
#include "Pasarela.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Held by proteger for the whole of each export, so calls from several threads run one after
// another and a slow one delays the rest. It is not recursive: code run inside an export must not
// call another export.
std::mutex mutex;

// Built on first use. Call it only inside the function given to proteger: an exception from the
// constructor then becomes a 0 answer, and the next call tries the construction again.
authlib::Pasarela& pasarela()
{
    static authlib::Pasarela p;
    return p;
}

// The exports have a parameter of this same name that hides it; proteger calls its own parameters
// err and errCap so that it can still reach it.
void error(char* buffer, size_t capacidad, const std::string& texto)
{
    authlib::CopiarTextoCortado(buffer, capacidad, texto);
}

// One text waiting to be delivered. It holds its own copy of the answer, and `nombre` is the
// wording used for it in error messages.
struct Salida {
    char* buffer;
    size_t capacidad;
    std::string texto;
    const char* nombre;
};

// All outputs or none: an answer that does not fit leaves every buffer as it was.
void entregar(std::initializer_list<Salida> salidas)
{
    // The checks have a loop of their own, completed before the first copy; merged with the
    // copying, a third output that did not fit would leave the first two already overwritten.
    for (const Salida& s : salidas) {
        if (!s.buffer)
            throw authlib::Error(std::string("Falta el espacio para ") + s.nombre + ".");
        // The extra byte is the NUL: a text of 9 bytes fits a capacity of 10 and is refused with
        // 9.
        if (s.texto.size() + 1 > s.capacidad)
            throw authlib::Error(std::string("La respuesta (") + s.nombre + ", " + std::to_string(s.texto.size() + 1) +
                                 " bytes) no cabe en el espacio de " + std::to_string(s.capacidad) +
                                 " bytes que dio el programa.");
    }
    for (const Salida& s : salidas)
        std::memcpy(s.buffer, s.texto.c_str(), s.texto.size() + 1);
}

// Copies a caller's text, throwing on null. SIZE_MAX stands for a text whose capacity the caller
// did not give; its NUL is then taken on trust.
std::string entrada(const char* texto, size_t capacidad, const char* nombre)
{
    if (!texto)
        throw authlib::Error(std::string("Falta ") + nombre + ".");
    const size_t n = capacidad == SIZE_MAX ? std::strlen(texto) : strnlen(texto, capacidad);
    // strnlen answers the capacity itself when it met no NUL: five letters filling a buffer of 5
    // give 5 and are refused, as is a capacity of 0.
    if (n == capacidad)
        throw authlib::Error(std::string("El texto de ") + nombre + " no termina dentro de su espacio.");
    return std::string(texto, n);
}

// Turns the outcome of `f` into the 1 or 0 of the C ABI. The error buffer is emptied only after
// `f` has returned, and otherwise receives the exception's message.
template <class F>
int proteger(char* err, size_t errCap, F f)
{
    std::lock_guard<std::mutex> lock(mutex);
    try {
        f();
        error(err, errCap, "");
        return 1;
    } catch (const std::exception& e) {
        error(err, errCap, e.what());
    } catch (...) {
        error(err, errCap, "Error interno de la biblioteca de autorización.");
    }
    return 0;
}

}  // namespace

extern "C" {

// Nothing of the library lives in the system directory, and the company name is not part of
// the protocol: the working directory and the CUIT are all it keeps.
NV_AUTH_API int InicializarWSAAGateway(const char*, const char* workingDir, int64_t cuit, const char*, char* error,
                                       size_t errorCapacity)
{
    // The text is checked inside the lambda, not before it, so that a null folder is reported
    // through the error buffer instead of throwing into the caller.
    return proteger(error, errorCapacity,
                    [&] { pasarela().inicializar(entrada(workingDir, SIZE_MAX, "la carpeta de trabajo"), cuit); });
}

NV_AUTH_API int FEAutRequest(char* xml, size_t xmlCapacity, char* error, size_t errorCapacity)
{
    return proteger(error, errorCapacity, [&] {
        // The answer is complete in its own string before the buffer is touched, so the caller's
        // lot is still there if the request fails or the answer does not fit.
        const std::string respuesta = pasarela().autorizar(entrada(xml, xmlCapacity, "el lote"));
        entregar({{xml, xmlCapacity, respuesta, "el lote"}});
    });
}

NV_AUTH_API int FEDummy(char* appServer, size_t appServerCapacity, char* dbServer, size_t dbServerCapacity, char* error,
                        size_t errorCapacity, char* authServer, size_t authServerCapacity)
{
    return proteger(error, errorCapacity, [&] {
        const authlib::wsfe::Estado e = pasarela().estado();
        // In this export the error buffer comes between the database and authentication outputs,
        // not last; keep the order in step with the header and the callers' bindings.
        entregar({{appServer, appServerCapacity, e.appServer, "el estado del servidor de aplicaciones"},
                  {dbServer, dbServerCapacity, e.dbServer, "el estado del servidor de base de datos"},
                  {authServer, authServerCapacity, e.authServer, "el estado del servidor de autenticación"}});
    });
}

NV_AUTH_API int FERecuperaLastCMPRequest(int32_t puntoVenta, int32_t tipoComprobante, int64_t* ultimo, char* error,
                                         size_t errorCapacity)
{
    return proteger(error, errorCapacity, [&] {
        // Tested before the query, so a null pointer costs no request. The number is written only
        // once the query returns; an exception leaves the caller's value alone.
        if (!ultimo)
            throw authlib::Error("Falta el espacio para el último número autorizado.");
        *ultimo = pasarela().ultimo(puntoVenta, tipoComprobante);
    });
}

NV_AUTH_API int GetAuthentication(char* generationTime, size_t generationCapacity, char* expirationTime,
                                  size_t expirationCapacity, char* error, size_t errorCapacity)
{
    return proteger(error, errorCapacity, [&] {
        const authlib::Ticket t = pasarela().autenticar();
        entregar({{generationTime, generationCapacity, t.generacion, "la fecha del ticket"},
                  {expirationTime, expirationCapacity, t.vencimiento, "el vencimiento del ticket"}});
    });
}

NV_AUTH_API int GetXmlConfigFile(char* certificateFile, size_t certificateCapacity, char* privateKeyFile,
                                 size_t privateKeyCapacity, char* source, size_t sourceCapacity)
{
    // There is no error buffer in this signature: the null one makes CopiarTextoCortado write
    // nothing, and the caller learns of a failure by the 0 alone.
    return proteger(nullptr, 0, [&] {
        const authlib::Configuracion c = pasarela().configuracion();
        entregar({{certificateFile, certificateCapacity, c.certificado, "el certificado"},
                  {privateKeyFile, privateKeyCapacity, c.clavePrivada, "la clave privada"},
                  {source, sourceCapacity, c.origen, "la identificación de origen"}});
    });
}

NV_AUTH_API int SetXMLConfigFile(const char* certificateFile, const char* privateKeyFile, const char* source)
{
    return proteger(nullptr, 0, [&] {
        // Empty texts are accepted, null ones are not. All three are read before guardar is
        // entered, so a missing one stores nothing.
        pasarela().guardar(entrada(certificateFile, SIZE_MAX, "el certificado"),
                           entrada(privateKeyFile, SIZE_MAX, "la clave privada"),
                           entrada(source, SIZE_MAX, "la identificación de origen"));
    });
}

}  // extern "C"
