#pragma once

#include "infra/Excepciones.h"

namespace demodb {

using infra::Exception;

// A demo database that cannot be created, read or written.
INFRA_EXCEPTION_CLASS(EDemoDb, Exception);
// The file to create exists and may not be replaced.
INFRA_EXCEPTION_CLASS(EArchivoExistente, EDemoDb);

}  // namespace demodb
