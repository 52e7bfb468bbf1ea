/*
 * Answers the three voucher operations from two stores: the tree in Estado, which holds the last
 * number and date per point of sale and type, and a journal file mirrored in comprobantes_.
 * solicitar validates a request against the last number, then writes each approved voucher through
 * registrar before it advances that number and saves the state. consultar and ultimoAutorizado
 * only read what solicitar left behind. Request fields are read by helpers that report trouble
 * through the shared flag bien, and failures go into the answer as error elements rather than
 * exceptions, except when a disk write fails.
 */
#include "Comprobantes.h"

#include "Parametros.h"
#include "Reglas.h"
#include "SoapXml.h"
#include "XsdTime.h"

#include <openssl/rand.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace afipsim {

using authlib::xml::localName;

// Replays the journal into memory, so vouchers from earlier runs can be queried. The wrapper
// element has to exist first, because every later lookup and append goes through it. A line that
// does not parse as XML is skipped and the rest still loads.
Comprobantes::Comprobantes(Estado& estado) : estado_(estado), diario_(estado.archivo() + ".comprobantes")
{
    comprobantes_.append_child("comprobantes");
    std::ifstream journal(diario_);
    std::string linea;
    while (std::getline(journal, linea)) {
        pugi::xml_document d;
        if (d.load_string(linea.c_str()))
            comprobantes_.child("comprobantes").append_copy(d.document_element());
    }
    RAND_bytes(reinterpret_cast<unsigned char*>(&caeSecuencia_), sizeof caeSecuencia_);
    // The sign is dropped because % would keep it, and the modulus fits the value to the nine
    // digits that nuevoCae prints.
    caeSecuencia_ = (caeSecuencia_ < 0 ? -caeSecuencia_ : caeSecuencia_) % 1000000000LL;
}

void Comprobantes::registrar(const pugi::xml_node& c)
{
    std::ostringstream linea;
    // format_raw adds no indentation or line breaks of its own, which the constructor's line by
    // line reading relies on.
    c.print(linea, "", pugi::format_raw);
    std::ofstream journal(diario_, std::ios::app);
    journal << linea.str() << '\n';
    journal.flush();
    // Checked after the flush, so a failed open, write or flush all end here, before the voucher
    // enters memory. Memory therefore never holds a voucher whose write was reported as failed.
    if (!journal)
        throw std::runtime_error("no se pudo registrar el comprobante");
    // A copy is needed because c belongs to a document that solicitar destroys at the end of each
    // loop pass.
    comprobantes_.child("comprobantes").append_copy(c);
}

// The returned node is a handle into the state tree: setting its attributes changes the state, but
// only guardar puts that on disk. With crear false an unknown pair gives a null node and the tree
// stays untouched, so queries leave no entries behind.
pugi::xml_node Comprobantes::ultimo(int ptoVta, int cbteTipo, bool crear)
{
    pugi::xml_node root = estado_.raiz();
    for (auto u : root.children("ultimo"))
        if (u.attribute("ptoVta").as_int() == ptoVta && u.attribute("cbteTipo").as_int() == cbteTipo)
            return u;
    if (!crear)
        return {};
    auto u = root.append_child("ultimo");
    u.append_attribute("ptoVta") = ptoVta;
    u.append_attribute("cbteTipo") = cbteTipo;
    u.append_attribute("nro") = 0;
    u.append_attribute("fecha") = "";
    return u;
}

std::vector<int> Comprobantes::puntosDeVenta()
{
    // The state has one entry per point of sale and type, so the same point can occur several
    // times; the set removes repeats and sorts ascending.
    std::set<int> puntos;
    for (auto u : estado_.raiz().children("ultimo"))
        puntos.insert(u.attribute("ptoVta").as_int());
    return {puntos.begin(), puntos.end()};
}

pugi::xml_node Comprobantes::comprobante(int ptoVta, int cbteTipo, int64_t nro)
{
    for (auto c : comprobantes_.child("comprobantes").children("comprobante"))
        if (c.attribute("ptoVta").as_int() == ptoVta && c.attribute("cbteTipo").as_int() == cbteTipo &&
            c.attribute("nro").as_llong() == nro)
            return c;
    return {};
}

// Builds 14 digits: a 7, two for the year, two for the month and nine from the sequence. In March
// 2025 with the sequence at 42 the result is 72503000000042. The sequence advances on every call
// and wraps to zero after 999999999.
std::string Comprobantes::nuevoCae()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "7%02d%02d%09lld", tm.tm_year % 100, tm.tm_mon + 1,
                  (caeSecuencia_++) % 1000000000LL);
    return buf;
}

void Comprobantes::ultimoAutorizado(const pugi::xml_node& op, pugi::xml_node result)
{
    bool bien = true;
    const int64_t pto = entero(op, "PtoVta", bien);
    const int64_t tipo = entero(op, "CbteTipo", bien);
    pugi::xml_node u = bien ? ultimo(static_cast<int>(pto), static_cast<int>(tipo), false) : pugi::xml_node();
    result.append_child("PtoVta").text() = static_cast<long long>(pto);
    result.append_child("CbteTipo").text() = static_cast<long long>(tipo);
    // A pair with no entry answers 0, so its first voucher is number 1. The three fields are
    // written even when an error is appended after them.
    result.append_child("CbteNro").text() = u ? u.attribute("nro").as_llong() : 0LL;
    if (const auto [code, msg] = errorTipoYPunto(bien, tipo, pto); code != 0)
        agregarError(result, code, msg);
}

void Comprobantes::consultar(const pugi::xml_node& op, pugi::xml_node result)
{
    const pugi::xml_node req = campo(op, "FeCompConsReq");
    bool bien = true;
    const int64_t tipo = entero(req, "CbteTipo", bien);
    const int64_t nro = entero(req, "CbteNro", bien);
    const int64_t pto = entero(req, "PtoVta", bien);
    const pugi::xml_node c = bien ? comprobante(static_cast<int>(pto), static_cast<int>(tipo), nro) : pugi::xml_node();
    // Unreadable numbers and an unknown voucher both end here with the same 602.
    if (!c) {
        agregarError(result, 602, "Sin Resultados: - en la tabla de comprobantes");
        return;
    }
    auto get = result.append_child("ResultGet");
    // The stored request fields come first, then the values assigned at authorization, which
    // registrar kept as attributes of the voucher.
    for (auto campoDet : c.child("FECAEDetRequest").children())
        get.append_copy(campoDet);
    get.append_child("Resultado").text() = "A";
    get.append_child("CodAutorizacion").text() = c.attribute("cae").value();
    get.append_child("EmisionTipo").text() = "CAE";
    get.append_child("FchVto").text() = c.attribute("caeVto").value();
    get.append_child("FchProceso").text() = c.attribute("fchProceso").value();
    get.append_child("PtoVta").text() = static_cast<long long>(pto);
    get.append_child("CbteTipo").text() = static_cast<long long>(tipo);
}

void Comprobantes::solicitar(const pugi::xml_node& op, pugi::xml_node result, int64_t cuit, const Fallas& fallas)
{
    const pugi::xml_node req = campo(op, "FeCAEReq");
    const pugi::xml_node cabReq = campo(req, "FeCabReq");
    std::vector<pugi::xml_node> detalles;
    // Matching on the local name accepts any namespace prefix. Other children are not counted when
    // CantReg is compared below.
    for (auto n : campo(req, "FeDetReq").children())
        if (localName(n) == "FECAEDetRequest")
            detalles.push_back(n);
    bool bien = true;
    const int64_t cant = entero(cabReq, "CantReg", bien);
    const int64_t pto = entero(cabReq, "PtoVta", bien);
    const int64_t tipo = entero(cabReq, "CbteTipo", bien);
    const std::string proceso = ahoraProceso();

    auto cab = result.append_child("FeCabResp");
    cab.append_child("Cuit").text() = static_cast<long long>(cuit);
    cab.append_child("PtoVta").text() = static_cast<long long>(pto);
    cab.append_child("CbteTipo").text() = static_cast<long long>(tipo);
    cab.append_child("FchProceso").text() = proceso.c_str();
    cab.append_child("CantReg").text() = static_cast<long long>(cant);
    // Created now to hold its place before Reproceso; the value is known only once the vouchers
    // have been judged.
    auto resultadoLote = cab.append_child("Resultado");
    cab.append_child("Reproceso").text() = "N";

    // Only the first failing check is reported. CantReg 3 with two details gives 10002, as does
    // CantReg 0 with none.
    if (const auto [code, msg] = errorTipoYPunto(bien, tipo, pto); code != 0)
        agregarError(result, code, msg);
    else if (cant < 1 || cant != static_cast<int64_t>(detalles.size()))
        agregarError(result, 10002, "El campo CantReg debe coincidir con la cantidad de comprobantes informados.");
    else if (cant > kRegistrosPorPedido)
        agregarError(result, 10003,
                     "El campo CantReg supera la cantidad de comprobantes por pedido. Consultar metodo "
                     "FECompTotXRequest.");
    // An error here rejects the whole request before any FeDetResp is created, so no voucher is
    // examined or stored.
    if (result.child("Errors")) {
        resultadoLote.text() = "R";
        return;
    }

    auto detResp = result.insert_child_after("FeDetResp", cab);
    int aprobados = 0;
    const std::string hoy = authlib::yyyymmdd(std::time(nullptr));
    // The dereference needs a known type, which is why this comes after the return for requests
    // with errors.
    const TipoComprobante& tipoCbte = *tipoComprobante(tipo);
    std::optional<int64_t> rechazado;  // the first voucher of the request rejected
    for (const pugi::xml_node& det : detalles) {
        const Detalle d = leerDetalle(det, hoy);
        // Read again on each pass, since an approval moves it. With 7 as the last number and a
        // request for 8 and 9, the second pass must see 8.
        pugi::xml_node u = ultimo(static_cast<int>(pto), static_cast<int>(tipo), false);
        const Anterior anterior =
            u ? Anterior{u.attribute("nro").as_llong(), u.attribute("fecha").value()} : Anterior{};
        // Any simulated rejection makes obs non-empty and so rejects every voucher. The list is
        // const here and is not used up.
        Mensajes obs = fallas.rechazos;
        if (rechazado)
            obs.emplace_back(10016, "El numero o fecha del comprobante no se corresponde con el proximo a autorizar: "
                                    "el comprobante " +
                                        std::to_string(*rechazado) +
                                        " de esta solicitud fue rechazado y los siguientes tambien.");
        // Once an earlier voucher was rejected, the 10016 added above already explains the
        // numbering, so the one found by the ordinary checks is dropped to avoid repeating the
        // code.
        for (auto& o : observaciones(det, d, tipoCbte, anterior, hoy))
            if (!rechazado || o.first != 10016)
                obs.push_back(std::move(o));
        ObservacionesReceptor receptor = observacionesReceptor(d, tipoCbte, fallas.receptores);
        for (auto& o : receptor.rechazos)
            obs.push_back(std::move(o));
        if (!obs.empty() && !rechazado)
            rechazado = d.desde;

        auto r = detResp.append_child("FECAEDetResponse");
        r.append_child("Concepto").text() = static_cast<long long>(d.concepto);
        r.append_child("DocTipo").text() = static_cast<long long>(d.docTipo);
        r.append_child("DocNro").text() = static_cast<long long>(d.docNro);
        r.append_child("CbteDesde").text() = static_cast<long long>(d.desde);
        r.append_child("CbteHasta").text() = static_cast<long long>(d.hasta);
        r.append_child("CbteFch").text() = d.fecha.c_str();
        r.append_child("Resultado").text() = obs.empty() ? "A" : "R";
        if (!obs.empty()) {
            for (const auto& [c, m] : obs)
                agregarError(r, c, m, "Observaciones", "Obs");
            // A rejected voucher still carries both elements, empty; alterarDetalles relies on
            // finding them when it fills in a copy. Nothing is stored and the last number stays
            // where it was.
            r.append_child("CAE");
            r.append_child("CAEFchVto");
            continue;
        }
        // Warnings use the same Observaciones element as rejections, but the voucher keeps its A;
        // only Resultado tells the two apart.
        for (const auto& [c, m] : receptor.avisos)
            agregarError(r, c, m, "Observaciones", "Obs");
        const std::string cae = nuevoCae();
        const std::string vto = masDias(d.fecha, 10);
        // A detail may cover a range. For 5 to 7 three vouchers are stored under one CAE, so
        // autorizados_ grows by 3 while aprobados grows by 1.
        for (int64_t nro = d.desde; nro <= d.hasta; ++nro) {
            pugi::xml_document c;
            auto n = c.append_child("comprobante");
            n.append_attribute("ptoVta") = static_cast<long long>(pto);
            n.append_attribute("cbteTipo") = static_cast<long long>(tipo);
            n.append_attribute("nro") = static_cast<long long>(nro);
            n.append_attribute("cae") = cae.c_str();
            n.append_attribute("caeVto") = vto.c_str();
            n.append_attribute("fchProceso") = proceso.c_str();
            auto copia = n.append_child("FECAEDetRequest");
            for (auto f : det.children())
                sinPrefijos(copia.append_copy(f));
            // The date may have been omitted from the request; the one taken by leerDetalle is
            // then stored, so that consultar returns it.
            if (!campo(det, "CbteFch"))
                copia.insert_child_after("CbteFch", copia.child("CbteHasta")).text() = d.fecha.c_str();
            registrar(n);
            ++autorizados_;
        }
        // The number moves only after all vouchers of the detail are in the journal; if registrar
        // throws, it is not advanced. The entry is created on the pair's first approval.
        u = ultimo(static_cast<int>(pto), static_cast<int>(tipo), true);
        u.attribute("nro") = static_cast<long long>(d.hasta);
        u.attribute("fecha") = d.fecha.c_str();
        estado_.guardar();
        r.append_child("CAE").text() = cae.c_str();
        r.append_child("CAEFchVto").text() = vto.c_str();
        ++aprobados;
    }
    // Counts details, not vouchers: all approved gives A, none gives R, and 2 of 3 gives P.
    resultadoLote.text() = aprobados == static_cast<int>(detalles.size()) ? "A" : aprobados == 0 ? "R" : "P";
}

}  // namespace afipsim
