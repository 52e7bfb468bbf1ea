/*
 * Loads the state tree, starting an empty one when the file is missing or unusable, and saves it
 * whole.
 */
#include "Estado.h"

#include <filesystem>
#include <stdexcept>

namespace afipsim {

Estado::Estado(std::string archivo) : archivo_(std::move(archivo))
{
    if (!doc_.load_file(archivo_.c_str()) || !doc_.child("afipSim")) {
        doc_.reset();
        doc_.append_child("afipSim");
    }
}

void Estado::guardar()
{
    const std::string tmp = archivo_ + ".tmp";
    if (!doc_.save_file(tmp.c_str()))
        throw std::runtime_error("no se pudo guardar el estado en " + archivo_);
    // The old file is replaced only after a complete write.
    std::filesystem::rename(tmp, archivo_);
}

}  // namespace afipsim
