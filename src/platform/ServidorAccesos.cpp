#include "platform/ILogOn.h"

namespace platform {

std::unique_ptr<ILogOn> CrearLogOn() { throw ErrorServidorAccesos("No disponible"); }

}  // namespace platform
