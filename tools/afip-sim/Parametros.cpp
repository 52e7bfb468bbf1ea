#include "Parametros.h"

namespace afipsim {

const std::map<int64_t, long long> kAlicuotas = {{3, 0}, {4, 1050}, {5, 2100}, {6, 2700}, {8, 500}, {9, 250}};
const std::set<int64_t> kCondicionesA = {1, 6, 13, 16};
const std::set<int64_t> kCondicionesB = {4, 5, 7, 8, 9, 10, 15};
const std::map<std::string, double> kCotizaciones = {{"PES", 1}, {"DOL", 1050}, {"060", 1130}, {"012", 190}};

bool claseA(int64_t tipo) { return tipo >= 1 && tipo <= 3; }
bool esNota(int64_t tipo) { return tipo == 2 || tipo == 3 || tipo == 7 || tipo == 8; }
bool tipoValido(int64_t tipo) { return claseA(tipo) || (tipo >= 6 && tipo <= 8); }

}  // namespace afipsim
