/*
 * Reads a lot of vouchers from the program's XML and writes one back. The text first becomes a
 * tree of nodes, from which values are picked by element name into fixed arrays; the position in
 * the name array ties each value to its property, in both directions. The reader is a small one
 * made for this form, not a general XML parser: it ignores attributes and does not compare closing
 * names with opening ones.
 */
#include "Lote.h"

#include "Error.h"

#include <algorithm>
#include <memory>
#include <strings.h>

namespace authlib {
namespace {

// Children are held by pointer so that their addresses, used by `padre` and by the cursor in
// arbol, stay valid when the vector grows.
struct Nodo {
    std::string nombre;
    std::string cuerpo;
    Nodo* padre = nullptr;
    std::vector<std::unique_ptr<Nodo>> hijos;
};

// Control characters count as blanks. The unsigned comparison keeps the bytes of accented UTF-8
// letters, which a signed char would make negative. For an all-blank text b ends up past e, giving
// an empty result.
std::string recortar(const std::string& s)
{
    auto blanco = [](unsigned char c) { return c <= ' '; };
    const auto b = std::find_if_not(s.begin(), s.end(), blanco);
    const auto e = std::find_if_not(s.rbegin(), s.rend(), blanco).base();
    return b < e ? std::string(b, e) : std::string();
}

void reemplazar(std::string& s, const std::string& de, const std::string& a)
{
    // The search resumes after the inserted text; otherwise the & of "&amp;" would be found again
    // without end.
    for (size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + a.size()))
        s.replace(p, de.size(), a);
}

std::string escapar(std::string s)
{
    // The & goes first: done last, it would turn the "&lt;" just written into "&amp;lt;".
    reemplazar(s, "&", "&amp;");
    reemplazar(s, "<", "&lt;");
    reemplazar(s, ">", "&gt;");
    return s;
}

std::string nombreDe(const std::string& etiqueta) { return etiqueta.substr(0, etiqueta.find_first_of(" \t\r\n")); }

// `actual` is the element being filled. The first opening tag names the root; each later one adds
// a child and moves down to it, and a closing tag stores the text gathered and moves up. For
// <a><b>1</b></a>, b gets the body "1" and the cursor returns to a.
void arbol(const std::string& xml, Nodo& raiz)
{
    Nodo* actual = &raiz;
    std::string juntado;
    size_t pos = 0;
    while (pos < xml.size()) {
        const size_t abre = xml.find('<', pos);
        if (abre == std::string::npos) {
            juntado += xml.substr(pos);
            break;
        }
        juntado += xml.substr(pos, abre - pos);
        const size_t cierra = xml.find('>', abre);
        const std::string tag =
            xml.substr(abre + 1, cierra == std::string::npos ? std::string::npos : cierra - abre - 1);
        pos = cierra == std::string::npos ? xml.size() : cierra + 1;
        if (tag.empty() || tag[0] == '?')
            continue;
        const size_t barra = tag.find('/');
        if (barra == 0) {
            actual->cuerpo = recortar(juntado);
            juntado.clear();
            if (actual->padre)
                actual = actual->padre;
        } else if (barra != std::string::npos && barra == tag.size() - 1) {
            // An element such as <b/> becomes a child with an empty body; the cursor stays where
            // it is, as no closing tag will follow.
            auto h = std::make_unique<Nodo>();
            h->nombre = nombreDe(tag.substr(0, barra));
            h->padre = actual;
            actual->hijos.push_back(std::move(h));
            juntado.clear();
        } else {
            if (!actual->nombre.empty()) {
                auto h = std::make_unique<Nodo>();
                h->padre = actual;
                actual->hijos.push_back(std::move(h));
                actual = actual->hijos.back().get();
            }
            actual->nombre = nombreDe(tag);
        }
    }
}

std::string valorDe(const Nodo& n)
{
    std::string v = n.cuerpo;
    reemplazar(v, "&lt;", "<");
    reemplazar(v, "&gt;", ">");
    // The & comes last, the reverse of escapar: "&amp;lt;" must give the text "&lt;", not "<".
    reemplazar(v, "&amp;", "&");
    return v;
}

// Names match without regard to case and the first match wins, so a repeated element is ignored.
// Names not found leave their value as it was, and unknown elements are passed over.
template <size_t N>
void llenar(const Nodo& n, const std::array<const char*, N>& nombres, std::array<std::string, N>& valores)
{
    for (size_t i = 0; i < N; ++i)
        for (const auto& h : n.hijos)
            if (strcasecmp(h->nombre.c_str(), nombres[i]) == 0) {
                if (!h->hijos.empty())
                    throw Error(std::string("El elemento ") + nombres[i] +
                                " del lote no puede tener elementos propios.");
                valores[i] = valorDe(*h);
                break;
            }
}

// Properties from `opcionales` on are written only with a value: a lot that did not carry
// them is answered in its own form.
template <size_t N>
void escribir(std::string& out, const char* tag, const char* clase, const std::array<const char*, N>& nombres,
              const std::array<std::string, N>& valores, size_t opcionales = N)
{
    // Leaves the element open: escribirLote puts the vouchers inside the lot and writes the
    // closing tags itself.
    out += std::string("<") + tag + " TYPE=\"" + clase + "\">\r\n";
    for (size_t i = 0; i < N; ++i)
        if (i < opcionales || !valores[i].empty())
            out += std::string(" <") + nombres[i] + ">" + escapar(valores[i]) + "</" + nombres[i] + ">\r\n";
}

}  // namespace

Lote leerLote(const std::string& xml)
{
    Nodo raiz;
    arbol(xml, raiz);
    if (raiz.nombre.empty())
        throw Error("El texto recibido no contiene un lote de comprobantes en XML.");
    Lote lote;
    llenar(raiz, Lote::kNombres, lote.valor);
    // A child of the root is taken as a voucher because it has children of its own, whatever its
    // name; one without any is skipped. Vouchers keep the order of the text.
    for (const auto& h : raiz.hijos)
        if (!h->hijos.empty()) {
            Comprobante c;
            llenar(*h, Comprobante::kNombres, c.valor);
            lote.comprobantes.push_back(std::move(c));
        }
    return lote;
}

std::string escribirLote(const Lote& lote)
{
    std::string out;
    escribir(out, "NvLotProof", "TNvLotProof", Lote::kNombres, lote.valor, Lote::kOriginales);
    for (const auto& c : lote.comprobantes) {
        escribir(out, "NvProof", "TNvProof", Comprobante::kNombres, c.valor, Comprobante::kOriginales);
        out += "</NvProof>\r\n";
    }
    out += "</NvLotProof>\r\n";
    return out;
}

}  // namespace authlib
