// The seven exports answered from a script (NV_AUTH_PRUEBA_GUION), each call appended to a
// journal (NV_AUTH_PRUEBA_DIARIO). Both formats are described in ../GuionPrueba.h. Plain C++
// on purpose: the program's own reader and writer are not used to answer it.
#include "RaDavivaruriZaradOrEvezode.h"

// The real library's own rule for cutting error texts.
#include "CopiaTexto.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Campos = std::vector<std::pair<std::string, std::string>>;

// Keeps a value inside one tab-separated field of one line: a tab becomes a backslash and a "t",
// so the tabs and line ends left in the journal are separators only. The backslash is doubled so
// that Desescapar can undo the result exactly.
std::string Escapar(const std::string& texto)
{
    std::string r;
    for (char c : texto) {
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '\t':
            r += "\\t";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        default:
            r += c;
        }
    }
    return r;
}

// The inverse of Escapar. A backslash before any other character is dropped and that character
// kept, which is also how a doubled backslash becomes one; a lone backslash at the end of the text
// stays.
std::string Desescapar(const std::string& texto)
{
    std::string r;
    for (size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '\\' || i + 1 == texto.size()) {
            r += texto[i];
            continue;
        }
        const char c = texto[++i];
        r += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return r;
}

// An empty line gives no parts at all, so callers test for it before they read part 0. Empty
// fields in the middle are kept, but a tab at the very end adds no empty part.
std::vector<std::string> Partes(const std::string& linea)
{
    std::vector<std::string> partes;
    std::string parte;
    std::istringstream in(linea);
    while (std::getline(in, parte, '\t'))
        partes.push_back(parte);
    return partes;
}

// An unset variable and an empty one read the same.
std::string Variable(const char* nombre)
{
    const char* v = std::getenv(nombre);
    return v ? v : "";
}

// One script line once parsed: the result flag and its key=value fields.
struct Respuesta {
    bool resultado = false;
    std::map<std::string, std::string> valores;

    // A missing key reads as empty text and is not inserted; where absent and empty must differ,
    // `tiene` is the one to ask.
    std::string operator[](const std::string& clave) const
    {
        auto it = valores.find(clave);
        return it == valores.end() ? std::string() : it->second;
    }
    bool tiene(const std::string& clave) const { return valores.count(clave) != 0; }
};

// Calls of `exportacion` already in the journal, then this call appended.
size_t Anotar(const std::string& exportacion, const Campos& entradas)
{
    const std::string diario = Variable("NV_AUTH_PRUEBA_DIARIO");
    // With no journal there is nothing to count, so each call counts as number 0 and gets the
    // first answer in the script.
    if (diario.empty())
        return 0;
    size_t previas = 0;
    {
        // The count is taken from the file and not from memory, so it carries on across processes
        // that share the journal. The inner block closes the reader before the file is opened
        // again to append.
        std::ifstream in(diario, std::ios::binary);
        std::string linea;
        while (std::getline(in, linea))
            if (!linea.empty() && Partes(linea)[0] == exportacion)
                ++previas;
    }
    std::ofstream out(diario, std::ios::binary | std::ios::app);
    out << exportacion;
    for (const auto& [clave, valor] : entradas)
        out << '\t' << clave << '=' << Escapar(valor);
    out << '\n';
    return previas;
}

// The answer for the call numbered `n` of `exportacion`: its n-th line, the last one when
// there are fewer, none when the script has no line for it.
bool Buscar(const std::string& exportacion, size_t n, Respuesta& respuesta, std::string& falla)
{
    const std::string guion = Variable("NV_AUTH_PRUEBA_GUION");
    std::ifstream in(guion, std::ios::binary);
    // A script that cannot be opened is reported with a different text from one that lacks the
    // export; InicializarWSAAGateway relies on that difference.
    if (guion.empty() || !in) {
        falla = "No se encontró el guion de prueba (NV_AUTH_PRUEBA_GUION).";
        return false;
    }
    std::vector<Respuesta> respuestas;
    std::string linea;
    while (std::getline(in, linea)) {
        if (linea.empty() || linea[0] == '#')
            continue;
        const std::vector<std::string> partes = Partes(linea);
        if (partes[0] != exportacion)
            continue;
        Respuesta r;
        // Only an exact "1" in the second field is a true answer; another value, or no field, is
        // false.
        r.resultado = partes.size() > 1 && partes[1] == "1";
        for (size_t i = 2; i < partes.size(); ++i) {
            // The first "=" splits the field, so a value may hold more of them. A field with none
            // is skipped, and a repeated key keeps its last value.
            const size_t igual = partes[i].find('=');
            if (igual != std::string::npos)
                r.valores[partes[i].substr(0, igual)] = Desescapar(partes[i].substr(igual + 1));
        }
        respuestas.push_back(r);
    }
    if (respuestas.empty()) {
        falla = "El guion de prueba no tiene respuesta para " + exportacion + ".";
        return false;
    }
    // `n` counts from 0: with two lines, call 0 gets the first, call 1 the second and call 5 the
    // second again. The empty list was turned away above, since size() - 1 would wrap around.
    respuesta = respuestas[std::min(n, respuestas.size() - 1)];
    return true;
}

void Error(char* buffer, size_t capacidad, const std::string& texto)
{
    authlib::CopiarTextoCortado(buffer, capacidad, texto);
}

// One output of an export; `capacidad` counts the closing null too.
struct Salida {
    char* buffer;
    size_t capacidad;
    std::string texto;
};

// All outputs or none, as the interface asks.
bool Entregar(const std::vector<Salida>& salidas)
{
    // All the sizes are checked before the first byte is written, so a failure leaves every buffer
    // as the caller gave it. A text of 4 characters needs a capacity of 5.
    for (const Salida& s : salidas)
        if (!s.buffer || s.texto.size() + 1 > s.capacidad)
            return false;
    for (const Salida& s : salidas)
        std::memcpy(s.buffer, s.texto.c_str(), s.texto.size() + 1);
    return true;
}

// A null pointer is journaled as empty text, the same as an empty string.
std::string Texto(const char* t) { return t ? t : ""; }

// An in-out text as the caller gave it, never read past its capacity.
std::string Texto(const char* t, size_t capacidad) { return t ? std::string(t, strnlen(t, capacidad)) : ""; }

// Quotes are left alone because Eco places the result between tags, not in an attribute.
std::string EscaparXml(const std::string& texto)
{
    std::string r;
    for (char c : texto)
        r += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return r;
}

// The sent lot, in the program's one-property-per-line form, with the answer's values.
std::string Eco(const std::string& enviado, const Respuesta& r)
{
    // An item value "v1|v2|..." gives the n-th item the n-th part, the last one repeating.
    const auto parte = [](const std::string& valor, int indice) {
        // With "A|R", index 0 gives "A" and index 1 gives "R". For index 2 the search finds no
        // further bar and stops at the last start, so "R" repeats. When no bar follows, the length
        // passed to substr is oversized and is cut at the end of the text.
        size_t inicio = 0;
        for (int i = 0; i < indice; ++i) {
            const size_t barra = valor.find('|', inicio);
            if (barra == std::string::npos)
                break;
            inicio = barra + 1;
        }
        return valor.substr(inicio, valor.find('|', inicio) - inicio);
    };
    const std::string resultados = r["eco"];
    // The lot's result is "resultadoLote" when the script has it. Otherwise a single "eco" value
    // serves for the lot too, and a list gives "P": "A" yields "A", while "A|R" yields "P".
    const std::map<std::string, std::string> lote{{"RESULTADO", r.tiene("resultadoLote") ? r["resultadoLote"]
                                                                : resultados.find('|') == std::string::npos
                                                                    ? resultados
                                                                    : std::string("P")},
                                                  {"MOTIVO", r["motivoLote"]},
                                                  {"FECHACAE", r["fechaCae"]}};
    // These names are present even when the script has no value for them, so such a property comes
    // back empty instead of keeping what was sent.
    const std::map<std::string, std::string> item{{"RESULTADO", r["eco"]},
                                                  {"CAE", r["cae"]},
                                                  {"FECHA_VTO", r["vto"]},
                                                  {"MOTIVO", r["motivo"]},
                                                  {"MOTIVO_NO_CREDITO", r["motivoNoCredito"]}};
    const bool sinComprobantes = r["sinComprobantes"] == "1";

    std::string respuesta;
    std::istringstream in(enviado);
    std::string linea;
    int lineaNro = 0;
    bool enItem = false;
    int indice = -1;
    while (std::getline(in, linea)) {
        ++lineaNro;
        // Structure tags start in the first column and property lines with one space, so only the
        // former can open or close an item.
        const bool apertura = linea.size() > 1 && linea[0] == '<' && linea[1] != '/';
        const bool cierre = linea.rfind("</", 0) == 0;
        // The first line opens the whole document and is not an item. `indice` starts at -1, so
        // the first item gets 0.
        if (apertura && lineaNro > 1 && !enItem) {
            enItem = true;
            ++indice;
        }
        const size_t abre = linea.find('>');
        const size_t cierra = linea.rfind("</");
        if (linea.rfind(" <", 0) == 0 && abre != std::string::npos && cierra != std::string::npos && cierra > abre) {
            const auto& valores = enItem ? item : lote;
            // In " <CAE>123</CAE>" the first ">" is at 5, so substr(2, 3) gives "CAE". The line
            // keeps its first 6 characters and everything from "</", and only the value between
            // them changes. Names not in the map pass through as sent.
            auto it = valores.find(linea.substr(2, abre - 2));
            if (it != valores.end())
                linea = linea.substr(0, abre + 1) + EscaparXml(enItem ? parte(it->second, indice) : it->second) +
                        linea.substr(cierra);
        }
        // This runs before `enItem` is cleared, so an item's closing line is dropped with the rest
        // of it, while the document's own closing line, met outside an item, stays.
        if (!(enItem && sinComprobantes))
            respuesta += linea + '\n';
        if (cierre && enItem)
            enItem = false;
    }
    return respuesta;
}

std::string Numero(long long n) { return std::to_string(n); }

// The common frame: journal, answer lookup, error text; `salidas` gives the outputs of a true
// answer, and an answer that does not fit turns false.
template <class F>
int Responder(const std::string& exportacion, const Campos& entradas, char* error, size_t capacidadError, F salidas)
{
    // The call is journaled before the lookup, so it is recorded even when the script has no
    // answer. The count returned leaves this call out, which makes it the index of its answer.
    const size_t n = Anotar(exportacion, entradas);
    Respuesta r;
    std::string falla;
    if (!Buscar(exportacion, n, r, falla)) {
        Error(error, capacidadError, falla);
        return 0;
    }
    // `salidas` runs only for a true answer; a false one leaves the outputs untouched.
    if (r.resultado && !salidas(r)) {
        Error(error, capacidadError,
              "La respuesta de prueba no cabe en el espacio que dio el programa (" + exportacion + ").");
        return 0;
    }
    // The error text is passed on for a true answer too, and is empty when the script gives none.
    Error(error, capacidadError, r["error"]);
    return r.resultado ? 1 : 0;
}

}  // namespace

extern "C" {

NV_AUTH_API int InicializarWSAAGateway(const char* systemDir, const char* workingDir, int64_t cuit,
                                       const char* companyName, char* error, size_t errorCapacity)
{
    const Campos entradas = {{"sistema", Texto(systemDir)},
                             {"trabajo", Texto(workingDir)},
                             {"cuit", Numero(cuit)},
                             {"empresa", Texto(companyName)},
                             {"capacidadError", Numero(errorCapacity)}};
    // Starting is the normal case: a script that says nothing of it lets the library start.
    Respuesta r;
    std::string falla;
    // This lookup only finds out whether the script has a line for the export, and tells that case
    // by the wording Buscar puts in `falla`, so the two texts must change together. A script that
    // cannot be opened goes on to Responder and fails there. Each path journals the call once.
    if (!Buscar("InicializarWSAAGateway", 0, r, falla) && falla.find("no tiene respuesta") != std::string::npos) {
        Anotar("InicializarWSAAGateway", entradas);
        Error(error, errorCapacity, "");
        return 1;
    }
    return Responder("InicializarWSAAGateway", entradas, error, errorCapacity, [](const Respuesta&) { return true; });
}

NV_AUTH_API int FEAutRequest(char* xml, size_t xmlCapacity, char* error, size_t errorCapacity)
{
    // The request is copied first because the answer is written over the same buffer, and Eco
    // needs the text as it was sent.
    const std::string enviado = Texto(xml, xmlCapacity);
    return Responder(
        "FEAutRequest",
        {{"xml", enviado}, {"capacidadXml", Numero(xmlCapacity)}, {"capacidadError", Numero(errorCapacity)}}, error,
        errorCapacity, [&](const Respuesta& r) {
            // A literal "xml" wins over "eco". With neither, the call succeeds and the buffer
            // keeps the request.
            if (r.tiene("xml"))
                return Entregar({{xml, xmlCapacity, r["xml"]}});
            if (r.tiene("eco"))
                return Entregar({{xml, xmlCapacity, Eco(enviado, r)}});
            return true;
        });
}

// The incomplete build lacks this export, for the binding's tests.
#ifndef NV_AUTH_PRUEBA_SIN_FEDUMMY
NV_AUTH_API int FEDummy(char* appServer, size_t appServerCapacity, char* dbServer, size_t dbServerCapacity, char* error,
                        size_t errorCapacity, char* authServer, size_t authServerCapacity)
{
    return Responder("FEDummy",
                     {{"app", Texto(appServer, appServerCapacity)},
                      {"db", Texto(dbServer, dbServerCapacity)},
                      {"auth", Texto(authServer, authServerCapacity)},
                      {"capacidadApp", Numero(appServerCapacity)},
                      {"capacidadDb", Numero(dbServerCapacity)},
                      {"capacidadError", Numero(errorCapacity)},
                      {"capacidadAuth", Numero(authServerCapacity)}},
                     error, errorCapacity, [&](const Respuesta& r) {
                         // The three server texts are delivered together: if one does not fit,
                         // none is written and the call returns 0.
                         return Entregar({{appServer, appServerCapacity, r["app"]},
                                          {dbServer, dbServerCapacity, r["db"]},
                                          {authServer, authServerCapacity, r["auth"]}});
                     });
}

#endif

NV_AUTH_API int FERecuperaLastCMPRequest(int32_t puntoVenta, int32_t tipoComprobante, int64_t* ultimo, char* error,
                                         size_t errorCapacity)
{
    return Responder("FERecuperaLastCMPRequest",
                     {{"puntoVenta", Numero(puntoVenta)},
                      {"tipoComprobante", Numero(tipoComprobante)},
                      {"ultimo", ultimo ? Numero(*ultimo) : ""},
                      {"capacidadError", Numero(errorCapacity)}},
                     error, errorCapacity, [&](const Respuesta& r) {
                         // A null pointer turns a true answer into the "does not fit" error. A
                         // script with no "ultimo" gives 0, since strtoll reads empty text as 0.
                         if (!ultimo)
                             return false;
                         *ultimo = std::strtoll(r["ultimo"].c_str(), nullptr, 10);
                         return true;
                     });
}

NV_AUTH_API int GetAuthentication(char* generationTime, size_t generationCapacity, char* expirationTime,
                                  size_t expirationCapacity, char* error, size_t errorCapacity)
{
    // Only the capacities are journaled; the contents of the two buffers on entry are not read.
    return Responder("GetAuthentication",
                     {{"capacidadGeneracion", Numero(generationCapacity)},
                      {"capacidadVencimiento", Numero(expirationCapacity)},
                      {"capacidadError", Numero(errorCapacity)}},
                     error, errorCapacity, [&](const Respuesta& r) {
                         return Entregar({{generationTime, generationCapacity, r["generacion"]},
                                          {expirationTime, expirationCapacity, r["vencimiento"]}});
                     });
}

NV_AUTH_API int GetXmlConfigFile(char* certificateFile, size_t certificateCapacity, char* privateKeyFile,
                                 size_t privateKeyCapacity, char* source, size_t sourceCapacity)
{
    // This export has no error buffer, so a missing script line or a text that does not fit shows
    // only as a returned 0.
    return Responder("GetXmlConfigFile",
                     {{"certificado", Texto(certificateFile, certificateCapacity)},
                      {"clave", Texto(privateKeyFile, privateKeyCapacity)},
                      {"origen", Texto(source, sourceCapacity)},
                      {"capacidadCertificado", Numero(certificateCapacity)},
                      {"capacidadClave", Numero(privateKeyCapacity)},
                      {"capacidadOrigen", Numero(sourceCapacity)}},
                     nullptr, 0, [&](const Respuesta& r) {
                         return Entregar({{certificateFile, certificateCapacity, r["certificado"]},
                                          {privateKeyFile, privateKeyCapacity, r["clave"]},
                                          {source, sourceCapacity, r["origen"]}});
                     });
}

NV_AUTH_API int SetXMLConfigFile(const char* certificateFile, const char* privateKeyFile, const char* source)
{
    // There are no outputs to fill, so the script's result flag is returned as it is.
    return Responder(
        "SetXMLConfigFile",
        {{"certificado", Texto(certificateFile)}, {"clave", Texto(privateKeyFile)}, {"origen", Texto(source)}}, nullptr,
        0, [](const Respuesta&) { return true; });
}
}
