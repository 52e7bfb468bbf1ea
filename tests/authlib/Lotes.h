#pragma once

#include <map>
#include <string>
#include <vector>

namespace authtest {

// One voucher record by property name, as the program fills it.
using Item = std::map<std::string, std::string>;

// The voucher record's properties in the program's XML order.
extern const std::vector<std::string> kCampos;

// An invoice A for 100 + 21% VAT dated today, to a responsable inscripto.
Item factura(long long numero);
Item con(Item i, const std::map<std::string, std::string>& cambios);
// The lot's XML form as the program writes it.
std::string lote(long long id, const std::vector<Item>& items, int prestaServ = 0);

}  // namespace authtest
