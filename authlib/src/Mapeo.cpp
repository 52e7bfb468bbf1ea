/*
 * Turns a lot of vouchers held as text into a request for the authority, and writes the
 * authority's answer back into the same lot. armarPedido walks the vouchers and lets one Revision
 * per voucher read, check and normalise its fields; the first broken rule throws and no request
 * results. Amounts are handled as integers in ten-thousandths, so sums and tolerances are exact,
 * with 100 units to the cent. aplicarRespuesta must run after armarPedido on the same lot, because
 * it finds each result by the number text that armarPedido normalised. mismoComprobante and
 * recalcularResultado serve the later step that settles vouchers the authority already holds.
 */
#include "Mapeo.h"

#include "Error.h"
#include "XsdTime.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>

namespace authlib {
namespace {

using C = Comprobante;

// A date with this text counts as absent: fecha answers it as an empty string.
constexpr const char* kFechaNula = "18991230";

// Rates the authority knows, in hundredths of a percent, with their AlicIva ids.
constexpr struct {
    int id;
    // VAT in ten-thousandths is the base times this, divided by 10000: a base of 1000 is 10000000,
    // and 10000000 * 2100 / 10000 = 2100000, which is 210.
    long long centesimos;
} kAlicuotas[] = {{3, 0}, {9, 250}, {8, 500}, {4, 1050}, {5, 2100}, {6, 2700}};

// The receiver's VAT conditions and the class of voucher each receives.
constexpr struct {
    int id;
    // Must equal the class of the voucher, or condicionReceptor refuses the pair.
    bool claseA;
    // Shown to the user when the class does not match.
    const char* nombre;
} kCondiciones[] = {{1, true, "IVA Responsable Inscripto"},
                    {4, false, "IVA Sujeto Exento"},
                    {5, false, "Consumidor Final"},
                    {6, true, "Responsable Monotributo"},
                    {7, false, "Sujeto No Categorizado"},
                    {8, false, "Proveedor del Exterior"},
                    {9, false, "Cliente del Exterior"},
                    {10, false, "IVA Liberado - Ley N° 19.640"},
                    {13, true, "Monotributista Social"},
                    {15, false, "IVA No Alcanzado"},
                    {16, true, "Monotributo Trabajador Independiente Promovido"}};

// The whole text must be the number: empty text, spaces, trailing characters and values beyond 64
// bits give nullopt. from_chars does not take a leading "+", so it is skipped by hand.
std::optional<int64_t> entero(const std::string& s)
{
    int64_t v = 0;
    const char* b = s.data();
    if (!s.empty() && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || b == s.data() + s.size())
        return std::nullopt;
    return v;
}

// A decimal text as an integer in units of 10^-decimales: an optional "-", at most `enteros`
// digits, an optional "." and at most `decimales` decimals.
std::optional<long long> fijo(const std::string& s, size_t enteros, size_t decimales)
{
    // Splits at the first point; a second one stays in the decimals and fails the digit check
    // below.
    const auto punto = s.find('.');
    const std::string ent = s.substr(0, punto);
    const std::string dec = punto == std::string::npos ? std::string() : s.substr(punto + 1);
    const bool negativo = !ent.empty() && ent[0] == '-';
    const std::string digitos = negativo ? ent.substr(1) : ent;
    // At least one digit is needed before the point, and one after it if there is a point: "0.5"
    // passes, ".5" and "5." do not. The limits on length also keep std::stoll and the scaling in
    // range, since the callers ask for at most 14 + 4 = 18 digits.
    if (digitos.empty() || dec.size() > decimales || (punto != std::string::npos && dec.empty()) ||
        digitos.size() > enteros)
        return std::nullopt;
    for (char c : digitos + dec)
        if (c < '0' || c > '9')
            return std::nullopt;
    long long escala = 1;
    for (size_t i = 0; i < decimales; ++i)
        escala *= 10;
    // Decimals are padded on the right to full width: "12.5" with four decimals is 12 * 10000 +
    // 5000 = 125000. The sign is applied at the end, so "-0.5" keeps it although its whole part is
    // zero.
    const long long v = std::stoll(digitos) * escala +
                        (dec.empty() ? 0 : std::stoll((dec + std::string(decimales, '0')).substr(0, decimales)));
    return negativo ? -v : v;
}

// An amount in ten-thousandths: at most four decimals.
std::optional<long long> importe(const std::string& s) { return fijo(s, 14, 4); }

// A currency's rate: more than zero, with at most six decimals.
bool cotizacion(const std::string& s)
{
    const auto v = fijo(s, 9, 6);
    return v && *v > 0;
}

// The authority's tribute "Otros": the lot does not say which taxes make up the remainder.
constexpr int kTributoOtros = 99;

// Ten-thousandths (not negative) as decimal text without trailing zeros.
std::string decimal(long long v)
{
    // 1234500 gives "123", then ".4500", and loses its zeros to become "123.45". The trimming
    // stops before the point because the fraction is known not to be zero; a whole amount gets no
    // point at all.
    std::string s = std::to_string(v / 10000);
    if (v % 10000 != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%04lld", v % 10000);
        s += buf;
        while (s.back() == '0')
            s.pop_back();
    }
    return s;
}

// The rate an amount makes on a base, in percent with two decimals.
std::string alicuota(long long importe, long long base)
{
    // 30 on a base of 1000 is 300000 * 10000 / 10000000 = 300, written "3.00". The product is made
    // in long double because it could exceed 64 bits as an integer. A zero base gives "0.00"
    // instead of a division by zero.
    const long long centesimos = base == 0 ? 0 : std::llround(static_cast<long double>(importe) * 10000 / base);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", centesimos / 100, centesimos % 100);
    return buf;
}

// Joins messages as "code: text", separated by "; ". No messages give an empty string, which the
// callers take as having no reason to report.
std::string unir(const std::vector<wsfe::Mensaje>& ms)
{
    std::string r;
    for (const auto& m : ms)
        r += (r.empty() ? "" : "; ") + std::to_string(m.codigo) + ": " + m.texto;
    return r;
}

// Checks one voucher of the lot and phrases its refusals. It keeps a reference, so the voucher
// must outlive it, and entero changes the voucher itself.
class Revision {
public:
    Revision(C& c, size_t indice) : c_(c), indice_(indice) {}

    // Throws in all cases, which is why the checks that call it can go on to use a value without
    // an else. It may run before the numbers are validated, so it parses them again: type 6, point
    // 3, number 125 read "6 0003-00000125", and if one of the three is unreadable the voucher is
    // named by its place in the lot, counted from 1.
    [[noreturn]] void rechazar(const std::string& motivo) const
    {
        std::string quien = "El comprobante " + std::to_string(indice_ + 1) + " del lote";
        const auto t = authlib::entero(c_[C::TipoCbte]), p = authlib::entero(c_[C::PuntoVta]),
                   n = authlib::entero(c_[C::CbtDesde]);
        if (t && p && n) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "El comprobante de tipo %lld %04lld-%08lld", static_cast<long long>(*t),
                          static_cast<long long>(*p), static_cast<long long>(*n));
            quien = buf;
        }
        throw Error(quien + " no puede enviarse a la A.F.I.P.: " + motivo);
    }

    // Both bounds are inclusive. The callers' narrowing to int relies on them.
    int64_t entero(C::Campo campo, int64_t minimo, int64_t maximo)
    {
        const auto v = authlib::entero(c_[campo]);
        if (!v)
            rechazar(std::string(C::kNombres[campo]) + " debe ser un número entero y es \"" + c_[campo] + "\".");
        if (*v < minimo || *v > maximo)
            rechazar(std::string(C::kNombres[campo]) + " debe estar entre " + std::to_string(minimo) + " y " +
                     std::to_string(maximo) + " y es " + std::to_string(*v) + ".");
        // Puts the plain form back into the lot, "+0007" becoming "7". aplicarRespuesta compares
        // this text with the numbers of the answer, so without it a voucher written with leading
        // zeros would not find its result.
        c_[campo] = std::to_string(*v);
        return *v;
    }

    // Returns ten-thousandths, never negative. Unlike entero it leaves the text alone, and
    // armarPedido sends that text as it came.
    long long monto(C::Campo campo)
    {
        const auto v = importe(c_[campo]);
        if (!v)
            rechazar(std::string(C::kNombres[campo]) +
                     " debe ser un importe con punto decimal y hasta cuatro decimales y es \"" + c_[campo] + "\".");
        if (*v < 0)
            rechazar(std::string(C::kNombres[campo]) + " no puede ser negativo (" + c_[campo] + ").");
        return *v;
    }

    // ALICUOTAS_IVA: bases adding up to the net and amounts to the VAT, each its rate's share.
    std::vector<wsfe::AlicIva> alicuotas(long long neto, long long iva)
    {
        std::vector<wsfe::AlicIva> r;
        long long bases = 0, importes = 0;
        std::istringstream lista(c_[C::AlicuotasIva]);
        for (std::string item; std::getline(lista, item, ';');) {
            // Each step is tried only if the one before it succeeded, so a missing colon, a bad id
            // or a bad amount all end as an empty monto and share one refusal. An empty item
            // between two ";" is refused too, while a single ";" at the end adds no item.
            const auto p1 = item.find(':'), p2 = p1 == std::string::npos ? p1 : item.find(':', p1 + 1);
            const auto id = p2 == std::string::npos ? std::nullopt : authlib::entero(item.substr(0, p1));
            const auto base = id ? importe(item.substr(p1 + 1, p2 - p1 - 1)) : std::nullopt;
            const auto monto = base ? importe(item.substr(p2 + 1)) : std::nullopt;
            if (!monto || *base < 0 || *monto < 0)
                rechazar("ALICUOTAS_IVA debe detallar Id:BaseImp:Importe por alícuota, separados por \";\", con "
                         "importes no negativos, y tiene \"" +
                         item + "\".");
            const auto* a =
                std::find_if(std::begin(kAlicuotas), std::end(kAlicuotas), [&](const auto& x) { return x.id == *id; });
            if (a == std::end(kAlicuotas))
                rechazar("ALICUOTAS_IVA nombra la alícuota " + std::to_string(*id) +
                         ", que la A.F.I.P. no conoce (3 = 0 %, 4 = 10,5 %, 5 = 21 %, 6 = 27 %, 8 = 5 %, 9 = 2,5 %).");
            if (std::any_of(r.begin(), r.end(), [&](const wsfe::AlicIva& x) { return x.id == *id; }))
                rechazar("ALICUOTAS_IVA repite la alícuota " + std::to_string(*id) + ".");
            // One cent of difference is allowed for rounding: on a base of 100 at 21 % the VAT may
            // be from 20.99 to 21.01.
            if (std::llabs(*base * a->centesimos / 10000 - *monto) > 100)
                rechazar("el IVA " + decimal(*monto) + " de la alícuota " + std::to_string(*id) +
                         " no es su porcentaje sobre la base " + decimal(*base) + ".");
            bases += *base;
            importes += *monto;
            r.push_back({a->id, decimal(*base), decimal(*monto)});
        }
        // The sums have no tolerance, unlike the single rates: the bases must make up the net
        // exactly, and likewise the amounts the VAT.
        if (bases != neto)
            rechazar("las bases de ALICUOTAS_IVA suman " + decimal(bases) + " y el neto gravado es " + c_[C::ImpNeto] +
                     ".");
        if (importes != iva)
            rechazar("los importes de ALICUOTAS_IVA suman " + decimal(importes) + " y el IVA es " + c_[C::ImptoLiq] +
                     ".");
        return r;
    }

    // Without ALICUOTAS_IVA: the one rate that the VAT makes on the net.
    wsfe::AlicIva unaAlicuota(long long neto, long long iva) const
    {
        // Takes the nearest rate, not the first within tolerance, because on small amounts several
        // fit. A net of 0.10 with VAT 0.02 is 1000 and 200: 10.5 % gives 105, 21 % gives 210 and
        // 27 % gives 270, all less than a cent away, and 21 % wins by 10 units. On a tie the
        // earlier entry of the table stays.
        const auto* mejor = &kAlicuotas[0];
        // Negative means that no rate has been measured yet.
        long long diferencia = -1;
        for (const auto& a : kAlicuotas) {
            const long long d = std::llabs(neto * a.centesimos / 10000 - iva);
            if (diferencia < 0 || d < diferencia) {
                diferencia = d;
                mejor = &a;
            }
        }
        // Even the best rate is more than a cent away, so the VAT must come from several rates,
        // which cannot be told from the totals alone.
        if (diferencia > 100)
            rechazar("el IVA " + c_[C::ImptoLiq] + " no corresponde a una sola alícuota sobre el neto gravado " +
                     c_[C::ImpNeto] + ", y el lote no detalla sus alícuotas (ALICUOTAS_IVA).");
        return {mejor->id, c_[C::ImpNeto], c_[C::ImptoLiq]};
    }

    // The receiver's condition that the lot states, of the voucher's class.
    int condicionReceptor(bool claseA) const
    {
        if (c_[C::CondIvaReceptor].empty())
            rechazar("no informa la condición frente al IVA del receptor (COND_IVA_RECEPTOR), que la A.F.I.P. exige "
                     "desde la RG 5616.");
        const auto v = authlib::entero(c_[C::CondIvaReceptor]);
        // Text that is not a number ends up as "not found", so it gets the same refusal as an
        // unknown id.
        const auto* k = v ? std::find_if(std::begin(kCondiciones), std::end(kCondiciones),
                                         [&](const auto& x) { return x.id == *v; })
                          : std::end(kCondiciones);
        if (k == std::end(kCondiciones))
            rechazar("COND_IVA_RECEPTOR \"" + c_[C::CondIvaReceptor] +
                     "\" no es una condición frente al IVA de la A.F.I.P.");
        if (k->claseA != claseA)
            rechazar(std::string("el receptor es ") + k->nombre + " y no recibe comprobantes de clase " +
                     (claseA ? "A" : "B") + ".");
        return k->id;
    }

    // Empty for the program's null date.
    std::string fecha(C::Campo campo) const
    {
        const std::string& f = c_[campo];
        if (f == kFechaNula)
            return {};
        if (!parseYyyymmdd(f))
            rechazar(std::string(C::kNombres[campo]) + " debe ser una fecha aaaammdd y es \"" + f + "\".");
        return f;
    }

private:
    C& c_;
    size_t indice_;
};

}  // namespace

// The lot is changed in place while it is checked, and a refusal halfway leaves the earlier
// vouchers already normalised. The request gets exactly one detail per voucher, in the lot's
// order; recuperarPerdidos pairs the two by index.
wsfe::Pedido armarPedido(Lote& lote)
{
    const auto presta = entero(lote[Lote::PrestaServ].empty() ? "0" : lote[Lote::PrestaServ]);
    if (!presta)
        throw Error("PRESTA_SERV del lote debe ser un número entero y es \"" + lote[Lote::PrestaServ] + "\".");
    const auto idLote = entero(lote[Lote::IdLot]);
    if (!idLote)
        throw Error("IDLOT del lote debe ser un número entero y es \"" + lote[Lote::IdLot] + "\".");
    lote[Lote::PrestaServ] = std::to_string(*presta);
    lote[Lote::IdLot] = std::to_string(*idLote);
    if (lote.comprobantes.empty())
        throw Error("El lote " + lote[Lote::IdLot] + " no contiene comprobantes.");

    wsfe::Pedido p;
    for (size_t i = 0; i < lote.comprobantes.size(); ++i) {
        C& c = lote.comprobantes[i];
        Revision r(c, i);
        wsfe::Detalle d;
        const int tipo = static_cast<int>(r.entero(C::TipoCbte, 1, 99));
        const int pto = static_cast<int>(r.entero(C::PuntoVta, 1, 99998));
        d.cbteDesde = r.entero(C::CbtDesde, 1, 99999999);
        // The first number is the lower bound of the last, so a range is never reversed. The
        // overlap test below depends on that.
        d.cbteHasta = r.entero(C::CbtHasta, d.cbteDesde, 99999999);
        d.docTipo = static_cast<int>(r.entero(C::TipoDoc, 0, 99));
        d.docNro = r.entero(C::NroDoc, 0, 99999999999LL);
        if (tipo != 1 && tipo != 2 && tipo != 3 && tipo != 6 && tipo != 7 && tipo != 8)
            r.rechazar("el tipo " + std::to_string(tipo) +
                       " no es una factura, nota de débito o nota de crédito A o B (1, 2, 3, 6, 7, 8).");
        // The first voucher fixes the point of sale and type of the request, and the others must
        // agree with it.
        if (i == 0) {
            p.ptoVta = pto;
            p.cbteTipo = tipo;
        } else if (pto != p.ptoVta || tipo != p.cbteTipo) {
            r.rechazar("el lote mezcla puntos de venta o tipos de comprobante (" + std::to_string(p.ptoVta) + "/" +
                       std::to_string(p.cbteTipo) + " y " + std::to_string(pto) + "/" + std::to_string(tipo) +
                       "), y cada pedido a la A.F.I.P. es de un solo punto de venta y tipo.");
        }
        // The answer brings one result per number: a lot that repeats one could not be told apart.
        if (std::any_of(p.detalles.begin(), p.detalles.end(), [&](const wsfe::Detalle& x) {
                // Two ranges overlap when each starts no later than the other ends: 5-8 and 8-10
                // share number 8, 5-7 and 8-10 share none.
                return d.cbteDesde <= x.cbteHasta && x.cbteDesde <= d.cbteHasta;
            }))
            r.rechazar("el lote ya trae otro comprobante con ese número.");

        const long long total = r.monto(C::ImpTotal), conc = r.monto(C::ImpTotConc), neto = r.monto(C::ImpNeto),
                        iva = r.monto(C::ImptoLiq), rni = r.monto(C::ImptoLiqRni), opEx = r.monto(C::ImpOpEx);
        // What untaxed, net, exempt and VAT leave of the total are other taxes (perceptions, the
        // non-registered surcharge); less than a cent either way is rounding of four-decimal amounts.
        const long long suma = conc + neto + opEx + iva, resto = total - suma;
        if (resto <= -100)
            r.rechazar("el total " + c[C::ImpTotal] +
                       " es menor que la suma del no gravado, el neto gravado, el exento "
                       "y el IVA (" +
                       decimal(suma) + ").");
        // This amount is not part of suma, so it has to fit within what is left over.
        if (rni != 0 && rni > resto)
            r.rechazar("informa IVA a responsables no inscriptos (IMPTO_LIQ_RNI " + c[C::ImptoLiqRni] +
                       ") por más de lo que el total " + c[C::ImpTotal] +
                       " deja sobre el no gravado, el neto gravado, el exento y el IVA (" +
                       decimal(resto < 0 ? 0 : resto) + ").");
        // A total of 1260 with net 1000 and VAT 210 leaves 50, sent as one tribute of "50" at
        // "5.00" percent of the net. Without a net the total serves as base. A remainder under a
        // cent is dropped unless IMPTO_LIQ_RNI is informed; the check above then ensures that the
        // remainder is positive, as decimal needs.
        if (resto >= 100 || rni != 0) {
            d.impTrib = decimal(resto);
            const bool conNeto = neto != 0;
            d.tributos.push_back({kTributoOtros, "Percepciones", conNeto ? c[C::ImpNeto] : c[C::ImpTotal],
                                  alicuota(resto, conNeto ? neto : total), d.impTrib});
        }
        d.impTotal = c[C::ImpTotal];
        d.impTotConc = c[C::ImpTotConc];
        d.impNeto = c[C::ImpNeto];
        d.impOpEx = c[C::ImpOpEx];
        d.impIva = c[C::ImptoLiq];
        // Comes before the rates are worked out, since no rate yields VAT on a zero net. With
        // neither net nor detail, no rate is added.
        if (neto == 0 && iva != 0)
            r.rechazar("informa IVA " + c[C::ImptoLiq] + " sin neto gravado.");
        if (!c[C::AlicuotasIva].empty())
            d.iva = r.alicuotas(neto, iva);
        else if (neto > 0)
            d.iva.push_back(r.unaAlicuota(neto, iva));
        d.cbteFch = r.fecha(C::FechaCbte);
        // Read for goods as well, so a malformed service date is refused there too, and the period
        // of a note below can use them.
        const std::string servDesde = r.fecha(C::FechaServDesde), servHasta = r.fecha(C::FechaServHasta),
                          vtoPago = r.fecha(C::FechaVencPago);
        // Any PRESTA_SERV other than zero means services; the three service dates are then
        // required and sent.
        d.concepto = *presta ? 2 : 1;
        if (*presta) {
            if (servDesde.empty() || servHasta.empty() || vtoPago.empty())
                r.rechazar(
                    "es una prestación de servicios y le faltan las fechas del servicio o del vencimiento del pago.");
            d.fchServDesde = servDesde;
            d.fchServHasta = servHasta;
            d.fchVtoPago = vtoPago;
        }
        // Pesos unless the lot names another currency: a lot without these elements is in pesos.
        d.monId = c[C::MonId].empty() ? "PES" : c[C::MonId];
        // The cast to unsigned char is needed because std::isalnum is undefined for negative char
        // values, which accented letters can have.
        if (d.monId.size() != 3 || std::any_of(d.monId.begin(), d.monId.end(),
                                               [](char x) { return !std::isalnum(static_cast<unsigned char>(x)); }))
            r.rechazar(
                "MON_ID debe ser el código de moneda de la A.F.I.P. (tres letras o dígitos, PES para pesos) y es \"" +
                d.monId + "\".");
        if (d.monId == "PES") {
            // The rate is compared by value, so "1", "1.0" and "1.0000" are all accepted. It is
            // only looked at when the lot names the currency itself.
            if (!c[C::MonId].empty() && !c[C::MonCotiz].empty() && importe(c[C::MonCotiz]) != 10000)
                r.rechazar("está en pesos y su cotización (MON_COTIZ) es " + c[C::MonCotiz] + " en lugar de 1.");
        } else {
            if (!cotizacion(c[C::MonCotiz]))
                r.rechazar("está en " + d.monId +
                           " y su cotización (MON_COTIZ) debe ser un número mayor que cero, con "
                           "punto decimal y hasta seis decimales, y es \"" +
                           c[C::MonCotiz] + "\".");
            d.monCotiz = c[C::MonCotiz];
            d.canMisMonExt = c[C::CanMisMonExt].empty() ? "N" : c[C::CanMisMonExt];
            if (d.canMisMonExt != "S" && d.canMisMonExt != "N")
                r.rechazar("CAN_MIS_MON_EXT debe ser S (se cancela en la misma moneda) o N y es \"" + d.canMisMonExt +
                           "\".");
        }
        // Only 1, 2, 3, 6, 7 and 8 get this far, so up to 3 is class A and the rest class B.
        d.condicionIvaReceptorId = r.condicionReceptor(tipo <= 3);
        if (tipo == 2 || tipo == 3 || tipo == 7 || tipo == 8) {
            // A note refers to the operations of its period: the service period, else its month.
            const std::string dia = d.cbteFch.empty() ? yyyymmdd(std::time(nullptr)) : d.cbteFch;
            // Dates as yyyymmdd sort as text in calendar order. A note of 20240315 without service
            // dates covers 20240301 to 20240315; with a service from 20240301 to 20240331 it ends
            // at the note's own date, 20240315.
            d.periodoHasta = !servHasta.empty() && servHasta < dia ? servHasta : dia;
            d.periodoDesde = !servDesde.empty() ? servDesde : dia.substr(0, 6) + "01";
            // A service that starts after the note's date would give a reversed period, so it
            // shrinks to the single closing day.
            if (d.periodoDesde > d.periodoHasta)
                d.periodoDesde = d.periodoHasta;
        }
        p.detalles.push_back(std::move(d));
    }
    return p;
}

void aplicarRespuesta(Lote& lote, const wsfe::Respuesta& r)
{
    // An answer without a result counts as a refusal.
    lote[Lote::Resultado] = r.resultado.empty() ? "R" : r.resultado;
    lote[Lote::FechaCae] = r.fchProceso.substr(0, 8);
    // Set before the loop, because vouchers without a result of their own take this text as their
    // reason.
    lote[Lote::Motivo] = unir(r.errores);
    for (C& c : lote.comprobantes) {
        // Matches on the first number of the voucher's range, as text, which works because
        // armarPedido wrote it in the form std::to_string gives.
        const auto it = std::find_if(r.detalles.begin(), r.detalles.end(), [&](const wsfe::DetalleRespuesta& x) {
            return std::to_string(x.cbteDesde) == c[C::CbtDesde];
        });
        const wsfe::DetalleRespuesta* d = it == r.detalles.end() ? nullptr : &*it;
        if (!d) {
            c[C::Resultado] = "R";
            c[C::Motivo] = lote[Lote::Motivo].empty() ? "La A.F.I.P. no informó un resultado para este comprobante."
                                                      : lote[Lote::Motivo];
            continue;
        }
        c[C::Resultado] = d->resultado;
        c[C::Cae] = d->cae;
        c[C::FechaVto] = d->caeFchVto;
        c[C::Motivo] = unir(d->observaciones);
        c[C::MotivoNoCredito] = d->observaciones.empty() ? "" : std::to_string(d->observaciones.front().codigo);
    }
}

bool mismoComprobante(const wsfe::Detalle& e, const wsfe::Detalle& g)
{
    // The authority answers amounts as doubles: compare to the cent.
    auto igual = [](const std::string& enviado, const std::string& guardado) {
        // Both sides are rounded to whole cents: "100.5" is 1005000 / 100 = 10050, and a stored
        // 100.5 * 100 is 10050 as well. Text that cannot be read in full on either side counts as
        // different.
        const auto x = importe(enviado);
        double y = 0;
        auto [p, ec] = std::from_chars(guardado.data(), guardado.data() + guardado.size(), y);
        return x && ec == std::errc() && p == guardado.data() + guardado.size() &&
               std::llround(static_cast<double>(*x) / 100) == std::llround(y * 100);
    };
    // Two fields are lenient: a voucher sent without a date matches any stored date, and a stored
    // voucher without a currency is not compared on it.
    return e.concepto == g.concepto && e.docTipo == g.docTipo && e.docNro == g.docNro && e.cbteDesde == g.cbteDesde &&
           e.cbteHasta == g.cbteHasta && (e.cbteFch.empty() || e.cbteFch == g.cbteFch) &&
           igual(e.impTotal, g.impTotal) && igual(e.impTotConc, g.impTotConc) && igual(e.impNeto, g.impNeto) &&
           igual(e.impOpEx, g.impOpEx) && igual(e.impTrib, g.impTrib) && igual(e.impIva, g.impIva) &&
           (g.monId.empty() || e.monId == g.monId);
}

// Needed after single vouchers change their result, since the lot's own result was copied from the
// answer. The lot's errors are cleared only when all vouchers are approved; otherwise they still
// explain the rest.
void recalcularResultado(Lote& lote)
{
    size_t aprobados = 0;
    for (const C& c : lote.comprobantes)
        aprobados += c[C::Resultado] == "A";
    lote[Lote::Resultado] = aprobados == lote.comprobantes.size() ? "A" : aprobados == 0 ? "R" : "P";
    if (aprobados == lote.comprobantes.size())
        lote[Lote::Motivo].clear();
}

}  // namespace authlib
