/*
 * Finds elements in a parsed SOAP document by local name and resolves prefixes through the xmlns
 * declarations in scope. A search without a match yields an empty node, which the other functions
 * accept, so lookups can be chained without checks in between.
 */
#include "SoapXml.h"

#include <sstream>

namespace authlib::xml {

// "soapenv:Body" gives "Body". The view points into the node's own name, so it lasts only as long
// as the document keeps it.
std::string_view localName(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string namespaceUri(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    const std::string attr =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    // Climbs from the node itself outwards, so the nearest declaration wins, as XML scoping
    // requires.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(attr.c_str()))
            return a.value();
    return {};
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == local)
            return c;
    return {};
}

std::string childText(const pugi::xml_node& parent, std::string_view local)
{
    return child(parent, local).child_value();
}

pugi::xml_node soapBody(const pugi::xml_document& doc)
{
    const pugi::xml_node env = doc.document_element();
    const std::string ns = namespaceUri(env);
    if (localName(env) != "Envelope" || (ns != kSoap11 && ns != kSoap12))
        return {};
    const pugi::xml_node body = child(env, "Body");
    // Body must share the envelope's namespace; a 1.1 envelope with a 1.2 Body is rejected.
    return body && namespaceUri(body) == ns ? body : pugi::xml_node();
}

pugi::xml_node firstElement(const pugi::xml_node& node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return c;
    return {};
}

std::string print(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace authlib::xml
