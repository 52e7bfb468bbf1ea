#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

// Namespace-aware reading of SOAP documents on top of pugixml, which keeps prefixes as written.
namespace authlib::xml {

inline constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kWsfeNs = "http://ar.gov.afip.dif.FEV1/";
inline constexpr const char* kWsaaNs = "http://wsaa.view.sua.dvadac.desein.afip.gov";

std::string_view localName(const pugi::xml_node& node);
std::string namespaceUri(const pugi::xml_node& node);
// First child element with this local name, whatever its prefix.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local);
// Text of the first child with this local name, empty when absent.
std::string childText(const pugi::xml_node& parent, std::string_view local);
// The Body element of a SOAP 1.1 or 1.2 envelope, or an empty node.
pugi::xml_node soapBody(const pugi::xml_document& doc);
// The first element inside a node.
pugi::xml_node firstElement(const pugi::xml_node& node);
std::string print(const pugi::xml_document& doc);

}  // namespace authlib::xml
