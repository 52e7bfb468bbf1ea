#pragma once

#include <stdexcept>
#include <string>

namespace authlib {

// A failure the caller gets as a false answer; the message is for the user and never
// carries a key, token or sign.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service answered with a SOAP fault.
class FallaSoap : public Error {
public:
    FallaSoap(std::string codigo, std::string texto)
        : Error("La A.F.I.P. informó una falla (" + codigo + "): " + texto), codigo_(std::move(codigo))
    {}
    const std::string& codigo() const { return codigo_; }

private:
    std::string codigo_;
};

}  // namespace authlib
