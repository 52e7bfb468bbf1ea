#pragma once

#include <pugixml.hpp>

#include <string>

namespace afipsim {

// The state file (tickets, last numbers), written whole after every change so that a
// restart keeps it.
class Estado {
public:
    explicit Estado(std::string archivo);

    pugi::xml_node raiz() { return doc_.child("afipSim"); }
    void guardar();
    const std::string& archivo() const { return archivo_; }

private:
    std::string archivo_;
    pugi::xml_document doc_;
};

}  // namespace afipsim
