#pragma once

#include <string>
#include <vector>

namespace authtest {

// The authority's public WSDLs of homologation, kept beside these tests.
std::string wsdlWsfe();
std::string wsdlWsaa();

// Checks the body of a SOAP message against the schema inside a WSDL: element names and
// namespace, order, required elements, repetitions and the lexical form of numbers.
// Returns the faults found, empty when the message conforms.
std::vector<std::string> validarSobre(const std::string& wsdl, const std::string& sobre);

}  // namespace authtest
