#pragma once

#include "infra/Excepciones.h"

namespace emission {

using infra::Exception;

// A print job that could not be started, continued or finished.
INFRA_EXCEPTION_CLASS(EImpresion, Exception);
// The PDF writer could not be created or started.
INFRA_EXCEPTION_CLASS(EPdf, Exception);

}  // namespace emission
