#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// The service's parameter tables, as far as the simulator knows them.
namespace afipsim {

// Rate of each AlicIva id, in hundredths of a percent.
extern const std::map<int64_t, long long> kAlicuotas;
extern const std::set<int64_t> kCondicionesA;
extern const std::set<int64_t> kCondicionesB;
// The currencies the simulator knows, with the official rate it checks a voucher's against.
extern const std::map<std::string, double> kCotizaciones;

bool claseA(int64_t tipo);
bool esNota(int64_t tipo);
bool tipoValido(int64_t tipo);

}  // namespace afipsim
