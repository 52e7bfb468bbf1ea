/*
 * Checks vouchers of a FECAESolicitar request and reports what is wrong as codes with messages, or
 * as text for misplaced elements. leerDetalle turns a detail into a Detalle, which observaciones
 * and observacionesReceptor then examine together with the voucher type. observaciones also goes
 * back to the XML for the amounts, taxes, currency and associated vouchers. It gathers its
 * findings instead of stopping at the first, so one voucher may come back with several. Nothing is
 * remembered between calls: the previous voucher, today's date and the receivers' states are
 * passed in by the caller.
 */
#include "Reglas.h"

#include "SoapXml.h"

#include <algorithm>
#include <map>
#include <vector>

namespace afipsim {

using authlib::xml::localName;
using authlib::xml::namespaceUri;

namespace {

// The WSDL's element order inside a voucher detail, and the item element of each of its arrays.
const std::vector<std::string> kOrdenDetalle = {"Concepto",
                                                "DocTipo",
                                                "DocNro",
                                                "CbteDesde",
                                                "CbteHasta",
                                                "CbteFch",
                                                "ImpTotal",
                                                "ImpTotConc",
                                                "ImpNeto",
                                                "ImpOpEx",
                                                "ImpTrib",
                                                "ImpIVA",
                                                "FchServDesde",
                                                "FchServHasta",
                                                "FchVtoPago",
                                                "MonId",
                                                "MonCotiz",
                                                "CanMisMonExt",
                                                "CondicionIVAReceptorId",
                                                "CbtesAsoc",
                                                "Tributos",
                                                "Iva",
                                                "Opcionales",
                                                "Compradores",
                                                "PeriodoAsoc",
                                                "Actividades"};
// Child order of the elements that fueraDeOrdenEn descends into. Each item named in kItemDe must
// have an entry here, because it is fetched with at(), which throws when the key is missing.
const std::map<std::string, std::vector<std::string>> kOrdenInterno = {
    {"Tributo", {"Id", "Desc", "BaseImp", "Alic", "Importe"}},
    {"AlicIva", {"Id", "BaseImp", "Importe"}},
    {"PeriodoAsoc", {"FchDesde", "FchHasta"}},
    {"CbteAsoc", {"Tipo", "PtoVta", "Nro", "Cuit", "CbteFch"}},
    {"FeCAEReq", {"FeCabReq", "FeDetReq"}},
    {"FeCabReq", {"CantReg", "PtoVta", "CbteTipo"}},
};
const std::map<std::string, std::string> kItemDe = {
    {"Tributos", "Tributo"}, {"Iva", "AlicIva"}, {"CbtesAsoc", "CbteAsoc"}};

// Empty when the service's elements of n come in the schema's order, each at most once;
// otherwise what is out of place. Elements the schema does not name are not looked at.
std::string fueraDeOrdenEn(const pugi::xml_node& n, const std::string& tipo, const std::vector<std::string>& orden)
{
    // Lowest position the next element may have. After Concepto (0) and DocNro (2) it is 3, so a
    // later DocTipo (1) or a second DocNro is out of place. Skipped positions are accepted: a
    // missing element is not reported here.
    size_t siguiente = 0;
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element || namespaceUri(c) != authlib::xml::kWsfeNs)
            continue;
        const std::string nombre(localName(c));
        const auto it = std::find(orden.begin(), orden.end(), nombre);
        // Unknown names are passed over without moving the position, so they do not affect the
        // check of what follows.
        if (it == orden.end())
            continue;
        const auto pos = static_cast<size_t>(it - orden.begin());
        if (pos < siguiente)
            return "El elemento " + nombre + " no corresponde en ese lugar de " + tipo + ".";
        siguiente = pos + 1;
        // Arrays are checked item by item, since an array may repeat its item; other elements with
        // an order of their own are checked directly. FeDetReq has no entry in either map, so the
        // details inside it are left to fueraDeOrden.
        if (const auto item = kItemDe.find(nombre); item != kItemDe.end()) {
            for (auto x : c.children())
                if (localName(x) == item->second)
                    if (std::string e = fueraDeOrdenEn(x, item->second, kOrdenInterno.at(item->second)); !e.empty())
                        return e;
        } else if (const auto sub = kOrdenInterno.find(nombre); sub != kOrdenInterno.end()) {
            if (std::string e = fueraDeOrdenEn(c, nombre, sub->second); !e.empty())
                return e;
        }
    }
    return {};
}

}  // namespace

bool cuitValido(int64_t n)
{
    // Exactly eleven digits with no leading zero, which is what makes the fixed indexes into s
    // below valid.
    if (n < 10000000000LL || n > 99999999999LL)
        return false;
    static const int pesos[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    const std::string s = std::to_string(n);
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += (s[static_cast<size_t>(i)] - '0') * pesos[i];
    // Check digit, modulo 11. For 20000000001 the sum is 2 * 5 = 10, and 11 - 10 gives 1, the last
    // digit. A sum divisible by 11 gives 11, which becomes 0, and a result of 10 becomes 9.
    int dv = 11 - suma % 11;
    dv = dv == 11 ? 0 : dv == 10 ? 9 : dv;
    return dv == s[10] - '0';
}

Detalle leerDetalle(const pugi::xml_node& det, const std::string& hoy)
{
    Detalle d;
    // The five reads share one flag, so observaciones reports a single 10000 however many of them
    // fail.
    d.concepto = entero(det, "Concepto", d.numeros);
    d.docTipo = entero(det, "DocTipo", d.numeros);
    d.docNro = entero(det, "DocNro", d.numeros);
    d.desde = entero(det, "CbteDesde", d.numeros);
    d.hasta = entero(det, "CbteHasta", d.numeros);
    d.fecha = texto(det, "CbteFch");
    // An absent date counts as today's from here on, and the date rules then apply to it like to
    // one that was sent.
    if (d.fecha.empty())
        d.fecha = hoy;
    return d;
}

// Returns the first failure, or code 0 when there is none. A false numeros is reported as a bad
// CbteTipo, before the point of sale is looked at.
std::pair<int, std::string> errorTipoYPunto(bool numeros, int64_t tipo, int64_t pto)
{
    if (!numeros || !tipoComprobante(tipo))
        return {10007, "El campo CbteTipo es invalido. Consultar metodo FEParamGetTiposCbte."};
    if (pto < 1 || pto > 99998)
        return {10005, "El campo PtoVta debe estar comprendido entre 1 y 99998."};
    return {0, {}};
}

std::string fueraDeOrden(const pugi::xml_node& det) { return fueraDeOrdenEn(det, "FECAEDetRequest", kOrdenDetalle); }

// Covers the header and the order of FeCabReq and FeDetReq, but not the details, which
// fueraDeOrden takes one at a time.
std::string fueraDeOrdenPedido(const pugi::xml_node& feCaeReq)
{
    return fueraDeOrdenEn(feCaeReq, "FeCAEReq", kOrdenInterno.at("FeCAEReq"));
}

ObservacionesReceptor observacionesReceptor(const Detalle& d, const TipoComprobante& tipo,
                                            const std::map<int64_t, std::string>& receptores)
{
    ObservacionesReceptor r;
    // Searched by DocNro alone, whatever the DocTipo. A receiver without a configured state yields
    // two empty lists.
    const auto it = receptores.find(d.docNro);
    if (it == receptores.end())
        return r;
    // Credit notes still go to an inactive receiver: they cancel what it was given.
    const bool notaDeCredito = tipo.id == 3 || tipo.id == 8;
    // Only this state rejects; the other two add notices. An inactive receiver of a credit note
    // matches none of the branches and gets neither.
    if (it->second == "inactivo" && !notaDeCredito)
        r.rechazos.emplace_back(10247, "El CUIT del receptor no se encuentra activo o es invalido. Solo pueden "
                                       "emitirse notas de credito a su nombre.");
    else if (it->second == "no_confiable")
        r.avisos.emplace_back(10248, "El receptor del comprobante se encuentra registrado como contribuyente no "
                                     "confiable.");
    else if (it->second == "fallecido")
        r.avisos.emplace_back(10249, "El receptor del comprobante se encuentra registrado como fallecido.");
    return r;
}

Mensajes observaciones(const pugi::xml_node& det, const Detalle& d, const TipoComprobante& tipo,
                       const Anterior& anterior, const std::string& hoy)
{
    const bool claseA = tipo.clase == 'A';
    Mensajes obs;
    auto observar = [&](int c, const std::string& m) { obs.emplace_back(c, m); };
    // A structured binding goes by position, not by name: reordering the members of Detalle would
    // silently swap values here, for instance desde and hasta.
    const auto& [concepto, docTipo, docNro, desde, hasta, fecha, numeros] = d;
    if (!numeros)
        observar(10000, "Los campos numericos del detalle deben informarse con numeros enteros.");
    if (!conceptoValido(concepto))
        observar(10006, "El campo Concepto debe ser 1 (Productos), 2 (Servicios) o 3 (Productos y Servicios).");
    if (claseA && docTipo != 80)
        observar(10013, "Para comprobantes clase A el campo DocTipo debe ser 80 (CUIT).");
    // CUIT and CUIL share the same check digit, so one test serves both types.
    if ((docTipo == 80 || docTipo == 86) && !cuitValido(docNro))
        observar(10015, "El campo DocNro no es una CUIT o CUIL valida.");
    if (docTipo == 99 && docNro != 0)
        observar(10015, "Para DocTipo 99 (consumidor final sin identificar) DocNro debe ser 0.");
    // Class B may cover a range in one detail: 5 to 7 passes there but is refused for class A,
    // where both ends must be equal.
    if (desde > hasta || (claseA && desde != hasta))
        observar(10011, "CbteDesde y CbteHasta deben ser iguales para comprobantes clase A y ordenados en clase B.");
    std::time_t tf;
    if (!fechaValida(fecha, &tf)) {
        observar(10016, "El campo CbteFch debe tener el formato yyyymmdd.");
    } else {
        // Goods may be dated up to 5 days from today either way, other concepts up to 10. With hoy
        // 20250310 and Concepto 1, the dates from 20250305 to 20250315 are accepted, both ends
        // included.
        const int margen = concepto == 1 ? 5 : 10;
        const bool fueraDeRango = fecha < masDias(hoy, -margen) || fecha > masDias(hoy, margen);
        // A wrong number, a date before the previous voucher's and a date out of range share one
        // observation. If the last number was 41, desde must be 42; the same date as the previous
        // voucher is fine.
        if (desde != anterior.nro + 1 || fecha < anterior.fecha || fueraDeRango)
            observar(10016, "El numero o fecha del comprobante no se corresponde con el proximo a autorizar. "
                            "Consultar metodo FECompUltimoAutorizado.");
    }
    const std::string servDesde = texto(det, "FchServDesde");
    const std::string servHasta = texto(det, "FchServHasta");
    const std::string vtoPago = texto(det, "FchVtoPago");
    if (concepto == 2 || concepto == 3) {
        // The order is tested only once the three dates are valid, because comparing them as text
        // means nothing otherwise. A one-day service and a due date equal to CbteFch pass.
        if (!fechaValida(servDesde) || !fechaValida(servHasta) || !fechaValida(vtoPago))
            observar(10036, "Para Concepto 2 o 3 son obligatorias FchServDesde, FchServHasta y FchVtoPago (yyyymmdd).");
        else if (servDesde > servHasta || vtoPago < fecha)
            observar(10037, "FchServDesde no puede ser posterior a FchServHasta ni FchVtoPago anterior a CbteFch.");
    } else if (!servDesde.empty() || !servHasta.empty() || !vtoPago.empty()) {
        // An invalid Concepto also lands here, so it can get 10035 besides 10006 when service
        // dates are sent.
        observar(10035, "Para Concepto 1 no deben informarse FchServDesde, FchServHasta ni FchVtoPago.");
    }

    // Left unset on purpose of the flow below: they are read only in the else branch, reached when
    // all six have been parsed. If one fails, the Tributos and Iva arrays are not examined either.
    long long total, conc, neto, opEx, trib, iva;
    if (!centavos(texto(det, "ImpTotal"), total) || !centavos(texto(det, "ImpTotConc"), conc) ||
        !centavos(texto(det, "ImpNeto"), neto) || !centavos(texto(det, "ImpOpEx"), opEx) ||
        !centavos(texto(det, "ImpTrib"), trib) || !centavos(texto(det, "ImpIVA"), iva)) {
        observar(10047, "Los importes deben informarse como numeros.");
    } else {
        if (total < 0 || conc < 0 || neto < 0 || opEx < 0 || trib < 0 || iva < 0)
            observar(10047, "Los importes no pueden ser negativos.");
        // Integer amounts make an exact comparison possible: 121.00 is 12100 and must equal 10000
        // + 2100 when the rest are 0.
        if (total != conc + neto + opEx + trib + iva)
            observar(
                10048,
                "El campo ImpTotal debe ser igual a la suma de ImpTotConc + ImpNeto + ImpOpEx + ImpTrib + ImpIVA.");
        long long sumaTrib = 0;
        int tributos = 0;
        for (auto t : campo(det, "Tributos").children()) {
            if (localName(t) != "Tributo")
                continue;
            // Counted before it is validated, so a malformed item still shows that the array was
            // sent and 10050 is not added.
            ++tributos;
            bool b = true;
            const int64_t id = entero(t, "Id", b);
            long long base = 0, alic = 0, imp = 0;
            // BaseImp and Alic must be numbers and not negative, but Importe is not recomputed
            // from them as it is for IVA.
            if (!b || !tributoValido(id) || !centavos(texto(t, "BaseImp"), base) || !centavos(texto(t, "Alic"), alic) ||
                !centavos(texto(t, "Importe"), imp) || base < 0 || alic < 0 || imp < 0) {
                observar(10054,
                         "Tributo: Id, BaseImp, Alic o Importe invalidos. Consultar metodo FEParamGetTiposTributos.");
                // A bad item stays out of the sum, so 10049 may follow from the same mistake.
                continue;
            }
            sumaTrib += imp;
        }
        // Without items the sum would differ too; the else keeps that case from being reported
        // twice. No items and an ImpTrib of 0 pass both tests.
        if (trib > 0 && tributos == 0)
            observar(10050, "Si ImpTrib es mayor a 0 el objeto Tributos es obligatorio.");
        else if (sumaTrib != trib)
            observar(10049, "El campo ImpTrib debe ser igual a la suma de los importes de Tributos.");
        const pugi::xml_node ivaArr = campo(det, "Iva");
        long long sumaIva = 0, sumaBase = 0;
        int alicuotas = 0;
        for (auto a : ivaArr.children()) {
            if (localName(a) != "AlicIva")
                continue;
            ++alicuotas;
            bool b = true;
            const int64_t id = entero(a, "Id", b);
            long long base = 0, imp = 0;
            // Null both for an Id that is not a number and for one the table lacks, so one test
            // covers the two.
            const TipoIva* alicuota = b ? tipoIva(id) : nullptr;
            if (!alicuota || !centavos(texto(a, "BaseImp"), base) || !centavos(texto(a, "Importe"), imp)) {
                observar(10018, "AlicIva: Id, BaseImp o Importe invalidos. Consultar metodo FEParamGetTiposIva.");
                continue;
            }
            // Base times hundredths of a percent, divided by 10000, with 5000 added to round
            // halves up. A base of 100.50 at 21% is 10050 * 2100 = 21105000, which gives 2111,
            // that is 21.11.
            const long long esperado = (base * alicuota->centesimos + 5000) / 10000;
            // One unit either way is tolerated for clients that round differently: with 2111
            // expected, 2110 to 2112 pass.
            if (imp - esperado > 1 || esperado - imp > 1)
                observar(10051, "El importe de IVA no corresponde a la alicuota sobre la base imponible informada.");
            sumaIva += imp;
            sumaBase += base;
        }
        // Even a net amount taxed at 0% needs its item, with Id 3 and an Importe of 0.
        if (neto > 0 && alicuotas == 0)
            observar(10070, "Si ImpNeto es mayor a 0 el objeto Iva es obligatorio.");
        if (sumaIva != iva)
            observar(10052, "El campo ImpIVA debe ser igual a la suma de los importes del objeto Iva.");
        // Skipped without items, where 10070 already tells of the missing array.
        if (alicuotas > 0 && sumaBase != neto)
            observar(10053, "La suma de las bases imponibles del objeto Iva debe ser igual a ImpNeto.");
    }
    const std::string monId = texto(det, "MonId");
    const Moneda* oficial = moneda(monId);
    double cotiz = 0;
    const bool cotizBien = numero(texto(det, "MonCotiz"), cotiz);
    // The unknown currency must be tested first: the last branch reads the official rate through
    // the pointer, which is null in that case. With DOL at 1050 the rate may go from about 21 to
    // 4200.
    if (!oficial)
        observar(10038, "El campo MonId no es una moneda valida. Consultar metodo FEParamGetTiposMonedas.");
    else if (monId == "PES" && (!cotizBien || cotiz != 1))
        observar(10039, "Para MonId PES el campo MonCotiz debe ser 1.");
    else if (monId != "PES" && (!cotizBien || cotiz < oficial->cotizacion * 0.02 || cotiz > oficial->cotizacion * 4))
        observar(10119, "El campo MonCotiz no es razonable frente a la cotizacion oficial de la moneda (entre el 2 % "
                        "y el 400 %). Consultar metodo FEParamGetCotizacion.");
    const std::string mismaMoneda = texto(det, "CanMisMonExt");
    // Whatever is not PES counts as foreign here, an empty or unknown MonId included, which can
    // therefore get 10038 and 10241 together. For PES the field is not checked.
    if (monId != "PES" && mismaMoneda != "S" && mismaMoneda != "N")
        observar(10241, "Para una moneda extranjera el campo CanMisMonExt es obligatorio y debe ser S o N.");
    // An int the service cannot tell absent from 0; an unknown one and one of the other class are alike.
    const std::string condicion = texto(det, "CondicionIVAReceptorId");
    int64_t idCondicion = 0;
    // Kept apart from the value so that text that is not a number gets 10242, while an absent
    // field or a 0 gets 10246. A 5 passes on a Factura B but gets 10242 on a Factura A, as that
    // condition is of class B.
    const bool condicionNumerica = entero(condicion, idCondicion);
    const CondicionIva* receptor = condicionNumerica ? condicionIva(idCondicion) : nullptr;
    if (condicion.empty() || (condicionNumerica && idCondicion == 0))
        observar(10246,
                 "Campo Condicion Frente al IVA del receptor es obligatorio conforme a lo reglamentado por la "
                 "Resolucion General Nro 5616. Para mas informacion consular metodo FEParamGetCondicionIvaReceptor");
    else if (!receptor || receptor->clase != tipo.clase)
        observar(10242, "El campo Condicion IVA receptor no es un valor valido. Consular metodo "
                        "FEParamGetCondicionIvaReceptor");
    if (tipo.nota) {
        const pugi::xml_node periodo = campo(det, "PeriodoAsoc");
        // An empty CbtesAsoc element has no child and counts as not sent.
        const bool asociados = campo(det, "CbtesAsoc").first_child();
        const std::string pd = texto(periodo, "FchDesde"), ph = texto(periodo, "FchHasta");
        // Either of the two is enough, but a period that is sent is checked even when associated
        // vouchers come with it. It may end on the date of the note itself, not later.
        if (!asociados && !periodo)
            observar(10197, "Para notas de debito o credito debe informarse CbtesAsoc o PeriodoAsoc.");
        else if (periodo && (!fechaValida(pd) || !fechaValida(ph) || pd > ph || ph > fecha))
            observar(
                10198,
                "PeriodoAsoc: FchDesde y FchHasta deben ser fechas validas, ordenadas y no posteriores a CbteFch.");
    }
    // An empty list means that none of the rules above objected.
    return obs;
}

}  // namespace afipsim
