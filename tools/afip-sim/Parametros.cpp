/*
 * Answers the parameter queries and validates ids from the same constant tables, so a code that a
 * query lists is also one the lookups accept. A query name is looked up in kConsultas, whose
 * handler writes either a ResultGet list or error 602 into the Result node. Callers test the name
 * with esConsultaDeParametros before consultarParametros, since the latter throws for a name the
 * map lacks. The tables do not change after start-up; what varies between answers comes from the
 * request, today's date and the points of sale passed in.
 */
#include "Parametros.h"

#include "Sobre.h"
#include "XsdTime.h"

#include <ctime>
#include <functional>
#include <map>

namespace afipsim {
namespace {

// Rows valid since the service began and open-ended (NULL, as the service writes it).
constexpr const char* kDesde = "20100917";
// Written as literal text, so a client reads the four letters NULL and not an empty element.
// FchBaja of a point of sale uses it too.
constexpr const char* kSinHasta = "NULL";

// The class and the note flag drive the voucher rules, not just the listing: a row marked as a
// note must name associated vouchers or a period. Reglas.cpp tells credit notes apart by the ids 3
// and 8, so a new credit note here needs a change there as well.
const std::vector<TipoComprobante> kTiposComprobante = {
    {1, "Factura A", 'A', false}, {2, "Nota de Débito A", 'A', true}, {3, "Nota de Crédito A", 'A', true},
    {6, "Factura B", 'B', false}, {7, "Nota de Débito B", 'B', true}, {8, "Nota de Crédito B", 'B', true},
};

// The description and the rate say the same thing twice and must agree: 10.5% is 1050 hundredths.
// The integer lets the tax be computed without floating point.
const std::vector<TipoIva> kTiposIva = {
    {3, "0%", 0}, {4, "10.5%", 1050}, {5, "21%", 2100}, {6, "27%", 2700}, {8, "5%", 500}, {9, "2.5%", 250},
};

// The rates also set the band of MonCotiz that a voucher may carry, so changing one changes which
// vouchers are accepted. Ids are text because "060" would lose its zero as a number.
const std::vector<Moneda> kMonedas = {
    {"PES", "Pesos Argentinos", 1},
    {"DOL", "Dólar Estadounidense", 1050},
    {"060", "Euro", 1130},
    {"012", "Real", 190},
};

// RG 5616: each condition is valid for one class of voucher (and for class C, which takes them all).
const std::vector<CondicionIva> kCondiciones = {
    {1, "IVA Responsable Inscripto", 'A'},
    {4, "IVA Sujeto Exento", 'B'},
    {5, "Consumidor Final", 'B'},
    {6, "Responsable Monotributo", 'A'},
    {7, "Sujeto No Categorizado", 'B'},
    {8, "Proveedor del Exterior", 'B'},
    {9, "Cliente del Exterior", 'B'},
    {10, "IVA Liberado – Ley N° 19.640", 'B'},
    {13, "Monotributista Social", 'A'},
    {15, "IVA No Alcanzado", 'B'},
    {16, "Monotributo Trabajador Independiente Promovido", 'A'},
};

// Row of the tables that need no more than a code and its text. The names id and desc are required
// by buscar and filas, which work on any row type that has them.
struct Codigo {
    int id;
    const char* desc;
};

const std::vector<Codigo> kConceptos = {{1, "Producto"}, {2, "Servicios"}, {3, "Productos y Servicios"}};

const std::vector<Codigo> kTiposDoc = {
    {80, "CUIT"},      {86, "CUIL"},          {87, "CDI"},         {89, "LE"},
    {90, "LC"},        {91, "CI Extranjera"}, {92, "en trámite"},  {93, "Acta Nacimiento"},
    {94, "Pasaporte"}, {96, "DNI"},           {99, "Doc. (Otro)"},
};

const std::vector<Codigo> kTiposTributo = {
    {1, "Impuestos nacionales"},
    {2, "Impuestos provinciales"},
    {3, "Impuestos municipales"},
    {4, "Impuestos Internos"},
    {5, "IIBB"},
    {6, "Percepción de IVA"},
    {7, "Percepción de IIBB"},
    {8, "Percepciones por Impuestos Municipales"},
    {9, "Otras Percepciones"},
    {13, "Percepción de IVA a no Categorizado"},
    {99, "Otro"},
};

const std::vector<Codigo> kTiposOpcional = {
    {2, "RG Empresas Promovidas - Identificador de proyecto"},
    {2101, "Factura de Crédito Electrónica MiPyMEs (FCE) - CBU del emisor"},
    {2102, "Factura de Crédito Electrónica MiPyMEs (FCE) - Alias del emisor"},
    {22, "Factura de Crédito Electrónica MiPyMEs (FCE) - Anulación"},
    {27, "Factura de Crédito Electrónica MiPyMEs (FCE) - Transferencia"},
};

// Linear search that returns a pointer into the table itself, which callers must not free and
// which stays valid while the program runs. An int64_t id is compared after the row's int is
// widened, so a huge id from a request does not wrap into a valid one. For Moneda the std::string
// makes the comparison one of text, not of pointers.
template <class Fila, class Id>
const Fila* buscar(const std::vector<Fila>& tabla, const Id& id)
{
    for (const Fila& f : tabla)
        if (f.id == id)
            return &f;
    return nullptr;
}

// The ResultGet of a table whose items are Id, Desc, FchDesde, FchHasta.
template <class Fila>
void filas(pugi::xml_node result, const char* item, const std::vector<Fila>& tabla)
{
    // One item per row, in table order. The assignment to Id takes an int or a C string, which is
    // what lets the currencies share this function with the numeric tables.
    auto lista = result.append_child("ResultGet");
    for (const Fila& f : tabla) {
        auto x = lista.append_child(item);
        x.append_child("Id").text() = f.id;
        x.append_child("Desc").text() = f.desc;
        x.append_child("FchDesde").text() = kDesde;
        x.append_child("FchHasta").text() = kSinHasta;
    }
}

// Callers return right after this, before creating ResultGet, so an answer has either the error or
// the list.
void sinResultados(pugi::xml_node result, const char* tabla)
{
    agregarError(result, 602, std::string("Sin Resultados: - en la tabla de ") + tabla);
}

void cotizacion(const pugi::xml_node& op, pugi::xml_node result)
{
    const Moneda* m = moneda(texto(op, "MonId"));
    // Dates are yyyymmdd text, so comparing them as strings orders them by day: "20241231" <
    // "20250102".
    const std::string hoy = authlib::yyyymmdd(std::time(nullptr));
    std::string fecha = texto(op, "FchCotiz");
    // Without FchCotiz the rate is today's. A future date gets the same 602 as an unknown
    // currency, while a past one gets the single rate of the table with the requested date echoed
    // back.
    if (fecha.empty())
        fecha = hoy;
    if (!m || !fechaValida(fecha) || fecha > hoy)
        return sinResultados(result, "cotizaciones");
    auto get = result.append_child("ResultGet");
    get.append_child("MonId").text() = m->id;
    get.append_child("MonCotiz").text() = m->cotizacion;
    get.append_child("FchCotiz").text() = fecha.c_str();
}

void condicionesIva(const pugi::xml_node& op, pugi::xml_node result)
{
    const std::string clase = texto(op, "ClaseCmp");
    // An empty class and "C" both list all the rows; "A" leaves ids 1, 6, 13 and 16, and "B" the
    // other seven. Any other text, lower case included, is answered with 602.
    if (!clase.empty() && clase != "A" && clase != "B" && clase != "C")
        return sinResultados(result, "condiciones frente al IVA");
    auto lista = result.append_child("ResultGet");
    for (const CondicionIva& c : kCondiciones) {
        if ((clase == "A" || clase == "B") && c.clase != clase[0])
            continue;
        auto x = lista.append_child("CondicionIvaReceptor");
        x.append_child("Id").text() = c.id;
        x.append_child("Desc").text() = c.desc;
        // Gives "A/C" or "B/C", as each condition also holds for class C.
        x.append_child("Cmp_Clase").text() = (std::string(1, c.clase) + "/C").c_str();
    }
}

void puntosDeVenta(pugi::xml_node result, const std::vector<int>& puntos)
{
    if (puntos.empty())
        return sinResultados(result, "puntos de venta");
    auto lista = result.append_child("ResultGet");
    for (int p : puntos) {
        auto x = lista.append_child("PtoVenta");
        x.append_child("Nro").text() = p;
        x.append_child("EmisionTipo").text() = "CAE";
        x.append_child("Bloqueado").text() = "N";
        x.append_child("FchBaja").text() = kSinHasta;
    }
}

using Consulta = std::function<void(const pugi::xml_node&, pugi::xml_node, const std::vector<int>&)>;

// The single list of supported queries: an entry added here is at once recognised by
// esConsultaDeParametros and answered by consultarParametros. The handlers share one signature, so
// those that need neither the request nor the points of sale ignore them.
const std::map<std::string, Consulta> kConsultas = {
    {"FEParamGetTiposCbte", [](auto&, auto r, auto&) { filas(r, "CbteTipo", kTiposComprobante); }},
    {"FEParamGetTiposConcepto", [](auto&, auto r, auto&) { filas(r, "ConceptoTipo", kConceptos); }},
    {"FEParamGetTiposDoc", [](auto&, auto r, auto&) { filas(r, "DocTipo", kTiposDoc); }},
    {"FEParamGetTiposIva", [](auto&, auto r, auto&) { filas(r, "IvaTipo", kTiposIva); }},
    {"FEParamGetTiposMonedas", [](auto&, auto r, auto&) { filas(r, "Moneda", kMonedas); }},
    {"FEParamGetTiposTributos", [](auto&, auto r, auto&) { filas(r, "TributoTipo", kTiposTributo); }},
    {"FEParamGetTiposOpcional", [](auto&, auto r, auto&) { filas(r, "OpcionalTipo", kTiposOpcional); }},
    {"FEParamGetCotizacion", [](auto& op, auto r, auto&) { cotizacion(op, r); }},
    {"FEParamGetCondicionIvaReceptor", [](auto& op, auto r, auto&) { condicionesIva(op, r); }},
    {"FEParamGetPtosVenta", [](auto&, auto r, auto& puntos) { puntosDeVenta(r, puntos); }},
};

}  // namespace

// These lookups return null or false for an unknown id, and callers must test for it before
// reading the row.
const TipoComprobante* tipoComprobante(int64_t id) { return buscar(kTiposComprobante, id); }
const TipoIva* tipoIva(int64_t id) { return buscar(kTiposIva, id); }
const Moneda* moneda(const std::string& id) { return buscar(kMonedas, id); }
const CondicionIva* condicionIva(int64_t id) { return buscar(kCondiciones, id); }
bool conceptoValido(int64_t id) { return buscar(kConceptos, id) != nullptr; }
bool tributoValido(int64_t id) { return buscar(kTiposTributo, id) != nullptr; }

bool esConsultaDeParametros(const std::string& operacion) { return kConsultas.count(operacion) > 0; }

void consultarParametros(const std::string& operacion, const pugi::xml_node& op, pugi::xml_node result,
                         const std::vector<int>& puntosDeVenta)
{
    // at() throws std::out_of_range for a name not in the map.
    kConsultas.at(operacion)(op, result, puntosDeVenta);
}

}  // namespace afipsim
