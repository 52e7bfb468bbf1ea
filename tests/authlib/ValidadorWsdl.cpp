/*
 * Compares the body of a SOAP envelope with the schemas embedded in a WSDL and collects readable
 * faults. validarSobre first checks the envelope and isolates the single element in its body; only
 * then does it build an Esquema, which indexes the global elements and complex types. From that
 * element contenido descends recursively, matching children against a flat list of Particula and
 * passing leaves to simple. Faults accumulate in one vector, so a run can report several, while a
 * WSDL that cannot be loaded throws instead.
 */
#include "ValidadorWsdl.h"

#include <pugixml.hpp>

#include <map>
#include <regex>
#include <stdexcept>

namespace authtest {

std::string wsdlWsfe() { return std::string(REFERENCE_DIR) + "/wsfev1-homologation.wsdl"; }
std::string wsdlWsaa() { return std::string(REFERENCE_DIR) + "/wsaa-homologation.wsdl"; }

namespace {

// Prefixes are free to differ between the message and the schema, so names are compared by the
// part after the colon: "soap:Body" and "Body" both give "Body".
std::string local(const std::string& n)
{
    const auto p = n.find(':');
    return p == std::string::npos ? n : n.substr(p + 1);
}

// Resolves the prefix of n by climbing from n itself towards the root, so the nearest declaration
// wins. For "ar:Auth" it looks for "xmlns:ar", for "Auth" the default "xmlns"; with no declaration
// the result is empty.
std::string ns(pugi::xml_node n)
{
    const std::string name = n.name();
    const auto p = name.find(':');
    const std::string attr = p == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, p);
    for (; n && n.type() == pugi::node_element; n = n.parent())
        if (auto a = n.attribute(attr.c_str()))
            return a.value();
    return {};
}

struct Particula {
    std::string nombre;
    std::string tipo;        // local type name, empty for an inline type
    pugi::xml_node inline_;  // inline complexType
    int min = 1;
    int max = 1;  // -1 unbounded
};

class Esquema {
public:
    explicit Esquema(const std::string& archivo)
    {
        if (!doc_.load_file(archivo.c_str()))
            throw std::runtime_error("no se pudo leer " + archivo);
        // Matching by local-name finds the schemas whatever their prefix. Names are keyed without
        // their namespace, so each map holds one entry per name across all schemas.
        for (auto s : doc_.select_nodes("//*[local-name()='schema']")) {
            const pugi::xml_node schema = s.node();
            for (auto c : schema.children()) {
                const std::string k = local(c.name());
                if (k == "element")
                    elementos_[c.attribute("name").value()] = {c, schema.attribute("targetNamespace").value()};
                else if (k == "complexType")
                    tipos_[c.attribute("name").value()] = c;
            }
        }
    }

    void validar(const pugi::xml_node& instancia, std::vector<std::string>& errores) const
    {
        const auto it = elementos_.find(local(instancia.name()));
        if (it == elementos_.end()) {
            errores.push_back("elemento desconocido " + std::string(instancia.name()));
            return;
        }
        if (ns(instancia) != it->second.second)
            errores.push_back(std::string(instancia.name()) + " fuera del espacio de nombres " + it->second.second);
        tns_ = it->second.second;
        const pugi::xml_node decl = it->second.first;
        // pugixml compares names literally, prefix included, so the inline type is sought with the
        // declaration's own prefix: "s:element" leads to "s:complexType".
        const pugi::xml_node ct = decl.child((prefijo(decl) + "complexType").c_str());
        contenido(instancia, ct ? ct : tipo(decl.attribute("type").value()), local(instancia.name()), errores);
    }

private:
    static std::string prefijo(const pugi::xml_node& n)
    {
        const std::string name = n.name();
        const auto p = name.find(':');
        return p == std::string::npos ? std::string() : name.substr(0, p + 1);
    }

    pugi::xml_node tipo(const std::string& nombre) const
    {
        const auto it = tipos_.find(local(nombre));
        return it == tipos_.end() ? pugi::xml_node() : it->second;
    }

    void particulas(const pugi::xml_node& ct, std::vector<Particula>& out) const
    {
        for (auto c : ct.children()) {
            const std::string k = local(c.name());
            if (k == "complexContent") {
                particulas(c, out);
            } else if (k == "extension") {
                // The base goes first because inherited elements precede the added ones, and
                // contenido depends on that order. An unknown base gives a null node, which has no
                // children and adds nothing.
                particulas(tipo(c.attribute("base").value()), out);
                particulas(c, out);
            } else if (k == "sequence") {
                for (auto e : c.children()) {
                    if (local(e.name()) != "element")
                        continue;
                    Particula p;
                    p.nombre = e.attribute("name").value();
                    p.tipo = e.attribute("type").value();
                    p.inline_ = e.child((prefijo(e) + "complexType").c_str());
                    p.min = e.attribute("minOccurs") ? e.attribute("minOccurs").as_int() : 1;
                    const std::string mx = e.attribute("maxOccurs").value();
                    // An absent maxOccurs reads as empty text and means 1; "unbounded" becomes -1
                    // and "5" becomes 5.
                    p.max = mx == "unbounded" ? -1 : mx.empty() ? 1 : std::stoi(mx);
                    out.push_back(p);
                }
            }
        }
    }

    void simple(const pugi::xml_node& n, const std::string& tipo, std::vector<std::string>& errores) const
    {
        static const std::regex entero("-?[0-9]+");
        static const std::regex real("-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?");
        const std::string t = local(tipo);
        const std::string v = n.child_value();
        // The pattern must match the whole text, so an empty element fails as a number. "12"
        // passes as int, "12.0" only as double and "1,5" as neither.
        if ((t == "int" || t == "long" || t == "short") && !std::regex_match(v, entero))
            errores.push_back(std::string(n.name()) + " no es un entero: \"" + v + "\"");
        if (t == "double" && !std::regex_match(v, real))
            errores.push_back(std::string(n.name()) + " no es un número: \"" + v + "\"");
    }

    void contenido(const pugi::xml_node& n, const pugi::xml_node& ct, const std::string& ruta,
                   std::vector<std::string>& errores) const
    {
        std::vector<Particula> ps;
        if (ct)
            particulas(ct, ps);
        std::vector<pugi::xml_node> hijos;
        for (auto c : n.children())
            if (c.type() == pugi::node_element)
                hijos.push_back(c);
        size_t i = 0;
        // Walks schema and message in step with one cursor over the children. If the schema says
        // A, B and the message brings B, A, then A counts 0 and is reported missing, B is
        // consumed, and the trailing A is left over as unexpected.
        for (const Particula& p : ps) {
            int cuenta = 0;
            while (i < hijos.size() && local(hijos[i].name()) == p.nombre) {
                if (ns(hijos[i]) != tns_)
                    errores.push_back(ruta + "/" + p.nombre + " fuera del espacio de nombres");
                const pugi::xml_node sub = p.inline_ ? p.inline_ : tipo(p.tipo);
                if (sub)
                    contenido(hijos[i], sub, ruta + "/" + p.nombre, errores);
                else
                    simple(hijos[i], p.tipo, errores);
                ++cuenta;
                ++i;
            }
            if (cuenta < p.min)
                errores.push_back(ruta + ": falta " + p.nombre);
            if (p.max >= 0 && cuenta > p.max)
                errores.push_back(ruta + ": " + p.nombre + " repetido");
        }
        for (; i < hijos.size(); ++i)
            errores.push_back(ruta + ": " + local(hijos[i].name()) + " no esperado en ese lugar");
    }

    // Owns the tree: the nodes kept in both maps are handles into it, valid only while it lives.
    pugi::xml_document doc_;
    std::map<std::string, std::pair<pugi::xml_node, std::string>> elementos_;
    std::map<std::string, pugi::xml_node> tipos_;
    // Target namespace of the operation being checked. validar is const yet must set it before
    // contenido reads it, hence mutable.
    mutable std::string tns_;
};

}  // namespace

std::vector<std::string> validarSobre(const std::string& wsdl, const std::string& sobre)
{
    std::vector<std::string> errores;
    pugi::xml_document d;
    if (!d.load_string(sobre.c_str()))
        return {"el sobre no es XML"};
    const pugi::xml_node env = d.document_element();
    if (local(env.name()) != "Envelope" || ns(env) != "http://schemas.xmlsoap.org/soap/envelope/")
        return {"no es un sobre SOAP 1.1"};
    pugi::xml_node body;
    for (auto c : env.children())
        if (local(c.name()) == "Body")
            body = c;
    pugi::xml_node op;
    for (auto c : body.children())
        if (c.type() == pugi::node_element) {
            if (op)
                return {"el cuerpo tiene más de un elemento"};
            op = c;
        }
    // A missing Body ends here too: a null node has no children, so op stays null.
    if (!op)
        return {"el cuerpo está vacío"};
    Esquema(wsdl).validar(op, errores);
    return errores;
}

}  // namespace authtest
