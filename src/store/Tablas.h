#pragma once

#include "store/ModeloDatos.h"

#include <vector>

namespace store {

// The fields of the data module's tables, in their order, with the captions of the
// grids that show them.
std::vector<Columna> columnasPendientes();
std::vector<Columna> columnasProcesados();
std::vector<Columna> columnasTalonarios();
std::vector<Columna> columnasUltimosComprobantes();
std::vector<Columna> columnasLookupCliente();
std::vector<Columna> columnasLookupVendedor();
std::vector<Columna> columnasLookupTipoComp();
std::vector<Columna> columnasLookupTalonario();

}  // namespace store
