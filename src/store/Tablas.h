#pragma once

#include "infra/Importe.h"
#include "infra/ModeloDatos.h"

#include <vector>

namespace store {

// The fields of the data module's tables, in their order, with the captions of the
// grids that show them.
std::vector<infra::Columna> columnasPendientes();
std::vector<infra::Columna> columnasProcesados();
// A voucher's stored picture (gva12de.img_typ), which no list holds.
infra::Columna columnaImagen();
std::vector<infra::Columna> columnasTalonarios();
std::vector<infra::Columna> columnasUltimosComprobantes();
std::vector<infra::Columna> columnasLookupCliente();
std::vector<infra::Columna> columnasLookupVendedor();
std::vector<infra::Columna> columnasLookupTipoComp();
std::vector<infra::Columna> columnasLookupTalonario();

// The amount of row `fila` of the pending or authorized vouchers in pesos: a voucher in the
// foreign currency (mon_cte other than "Local") at its own rate (cotiz), to the cent.
infra::Importe ImporteEnPesos(const infra::ModeloDatos& comprobantes, int fila);

}  // namespace store
