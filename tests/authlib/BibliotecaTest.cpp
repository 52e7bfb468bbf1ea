// The library as the program uses it: loaded from a directory by file name, against the
// simulator over real HTTPS.
#include "Lotes.h"
#include "ValidadorWsdl.h"

#include "support/Biblioteca.h"
#include "support/CertificadoPrueba.h"
#include "support/Entorno.h"
#include "support/SimuladorAfip.h"

#include "platform/CifradoCadenas.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <openssl/pem.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {

using authtest::hoy;

namespace fs = std::filesystem;
using authtest::Biblioteca;
using authtest::SimuladorAfip;

// The child clients and the ticket's file name use the same number. The lock-out message test
// spells these digits out in its expected text, so a change here must reach that text too.
constexpr long long kCuit = 20111111112LL;

using authtest::con;
using authtest::factura;
using authtest::Item;
using authtest::kCampos;
using authtest::lote;

// The n-th value of an element in an answer lot (0: the lot's own RESULTADO and MOTIVO).
std::string valor(const std::string& xml, const std::string& elemento, size_t n = 0)
{
    // Matches elements that hold plain text and have no attributes or children. The result is the
    // raw text, entities still escaped. In a lot's answer RESULTADO 0 is the lot's and RESULTADO 1
    // the first voucher's, while CAE has no entry for the lot, so CAE 0 is already the first
    // voucher's.
    const std::regex re("<" + elemento + ">([^<]*)</" + elemento + ">");
    auto it = std::sregex_iterator(xml.begin(), xml.end(), re);
    for (size_t i = 0; it != std::sregex_iterator(); ++it, ++i)
        if (i == n)
            return (*it)[1];
    // Cannot be confused with a real value, because a captured text never contains "<". It tells a
    // missing element from an empty one.
    return "<ausente>";
}

// A file that cannot be opened reads as an empty string, without an error. Tests that compare
// contents or parse a number therefore check first that the file exists or is not empty.
std::string leer(const std::string& archivo)
{
    std::ifstream in(archivo, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The common shape of the wrappers' answers below, so that one set of checks serves the four
// library calls.
struct Resultado {
    bool ok = false;
    // The lot after the call for autorizar; for the other wrappers their outputs as text, joined
    // with "|" when there are several.
    std::string xml;
    std::string error;
};

// Runs the loaded library against a simulator of its own for each test. The library works in the
// directory of the last inicializar call, which is state of the whole process, while the
// configuration file is read again by later calls. A test can thus change settings with configurar
// alone, but must call inicializar to move to another directory or to come back.
class BibliotecaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created first, because the three folder names below are resolved inside it.
        pkis_ = new QTemporaryDir;
        authtest::crearPki(pki());
        // A second, unrelated authority: its certificates are well formed, but neither the
        // simulator nor the usual configuration trusts them.
        authtest::crearPki(otraPki());
        // The last argument puts the end of the client certificate's validity 30 days in the past,
        // the date the validity test expects in the message.
        authtest::crearPki(vencidaPki(), kCuit, -30);
        // Loaded once for the suite; the fixture keeps a pointer to the returned object and does
        // not free it.
        lib_ = &Biblioteca::cargar(authtest::carpetaBiblioteca());
    }
    // QTemporaryDir removes its folder on destruction, and the keys and certificates with it.
    static void TearDownTestSuite() { delete pkis_; }
    static std::string pki() { return pkis_->filePath("pki").toStdString(); }
    static std::string otraPki() { return pkis_->filePath("otra").toStdString(); }
    static std::string vencidaPki() { return pkis_->filePath("vencida").toStdString(); }

    void SetUp() override
    {
        // The simulator comes first, since configurar writes its addresses into the file; the
        // library is initialized last, on a directory that is already configured. No ticket is
        // requested here, so tests start with an empty cache and zero counters.
        sim_ = std::make_unique<SimuladorAfip>(pki(), raiz() + "/estado.xml");
        trabajo_ = carpeta("trabajo");
        configurar(trabajo_, *sim_);
        inicializar(trabajo_);
    }

    std::string raiz() const { return entorno_.raiz().toStdString(); }
    std::string carpeta(const std::string& nombre) const
    {
        // Creates missing parents too, so "servidor/tickets" works, and an existing folder is no
        // error.
        fs::create_directories(raiz() + "/" + nombre);
        return raiz() + "/" + nombre;
    }

    // `ca` empty: the system's authorities only; absent: the simulator's test CA.
    static void configurar(const std::string& dir, const SimuladorAfip& sim, std::optional<std::string> ca = {},
                           const std::string& certificados = pki(), const std::string& ambiente = "homologacion",
                           const std::string& tlsWsfe = {}, std::string urlWsfe = {}, const std::string& extra = {})
    {
        // A default argument cannot refer to another parameter, so an empty address stands for the
        // simulator's own.
        if (urlWsfe.empty())
            urlWsfe = sim.urlWsfe();
        // Only an absent value is filled in. An empty string must reach the file as an empty
        // element, which is a case of its own.
        if (!ca)
            ca = pki() + "/ca.pem";
        // The file is written anew, so settings of an earlier call, `extra` included, are gone
        // unless passed again. The temporary stream closes at the end of the statement, before the
        // library can read the file. Both time limits are 3 seconds, which the delays of 4500 and
        // 5000 ms used below exceed on purpose.
        std::ofstream(dir + "/RaDavivaruriZaradOrEvezode.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuracion>\n"
            << "  <certificado>" << certificados << "/client.pem</certificado>\n"
            << "  <clavePrivada>" << certificados << "/client.key</clavePrivada>\n"
            << "  <origen></origen>\n  <ambiente>" << ambiente << "</ambiente>\n"
            << "  <urlWsaa>" << sim.urlWsaa() << "</urlWsaa>\n  <urlWsfe>" << urlWsfe << "</urlWsfe>\n"
            << "  <tlsWsfe>" << tlsWsfe << "</tlsWsfe>\n"
            << "  <autoridadCertificante>" << *ca << "</autoridadCertificante>\n"
            << "  <segundosConexion>3</segundosConexion>\n  <segundosTotal>3</segundosTotal>\n"
            << extra << "</configuracion>\n";
    }

    // Moves the library to `dir` for the calls that follow in this process. A failed ASSERT leaves
    // just this function, not the test that called it, which goes on with the previous directory.
    static void inicializar(const std::string& dir)
    {
        char error[NV_AUTH_TEXT_CAPACITY] = {};
        ASSERT_EQ(
            lib_->InicializarWSAAGateway("/usr/lib", dir.c_str(), kCuit, "Empresa de prueba", error, sizeof error), 1)
            << error;
    }

    // One buffer carries the lot in and the answer out. The lot must fit in NV_AUTH_XML_CAPACITY
    // together with its final NUL, as the copy does not check it. After a refusal `xml` holds what
    // the library left in the buffer, which lets tests prove that the lot was not touched.
    static Resultado autorizar(const std::string& texto)
    {
        Resultado r;
        std::vector<char> xml(NV_AUTH_XML_CAPACITY);
        std::memcpy(xml.data(), texto.c_str(), texto.size() + 1);
        // Filled beforehand so that a success has to clear it: the first test expects an empty
        // text, which an untouched buffer would not give.
        char error[NV_AUTH_TEXT_CAPACITY] = "sin tocar";
        r.ok = lib_->FEAutRequest(xml.data(), xml.size(), error, sizeof error) == 1;
        r.xml = xml.data();
        r.error = error;
        return r;
    }

    // Forces a login or the use of the cached ticket without asking the invoicing service
    // anything. The result is the ticket's generation and expiry times as "generated|expires".
    static Resultado autenticar()
    {
        char gen[64] = {}, exp[64] = {}, error[NV_AUTH_TEXT_CAPACITY] = {};
        Resultado r;
        r.ok = lib_->GetAuthentication(gen, sizeof gen, exp, sizeof exp, error, sizeof error) == 1;
        r.xml = std::string(gen) + "|" + exp;
        r.error = error;
        return r;
    }

    // The simplest call that needs a ticket, which is why many tests use it to provoke a login. A
    // point of sale and type with nothing authorized gives "0".
    static Resultado ultimo(int pto = 1, int tipo = 1)
    {
        // Starts at -1, so a failed query that writes nothing is not mistaken for the valid answer
        // 0.
        int64_t n = -1;
        char error[NV_AUTH_TEXT_CAPACITY] = {};
        Resultado r;
        r.ok = lib_->FERecuperaLastCMPRequest(pto, tipo, &n, error, sizeof error) == 1;
        r.xml = std::to_string(n);
        r.error = error;
        return r;
    }

    // Needs no ticket: it succeeds in the short-group test while the login service refuses the
    // connection. Tests about TLS use it to try the invoicing address alone.
    static Resultado dummy()
    {
        char app[32] = {}, db[32] = {}, auth[32] = {}, error[NV_AUTH_TEXT_CAPACITY] = {};
        Resultado r;
        // The error buffer sits between the second and third outputs in the library's signature,
        // unlike the other calls, where it comes last.
        r.ok = lib_->FEDummy(app, sizeof app, db, sizeof db, error, sizeof error, auth, sizeof auth) == 1;
        r.xml = std::string(app) + "|" + db + "|" + auth;
        r.error = error;
        return r;
    }

    // The CUIT, the service and the environment are part of the name, so this finds homologation
    // tickets alone. `dir` is the working directory, or the shared folder when <carpetaTickets> is
    // set.
    std::string cache(const std::string& dir) const
    {
        return dir + "/TA-" + std::to_string(kCuit) + "-wsfe-homologacion.xml";
    }

    // The error texts must never carry the ticket's secrets.
    void sinSecretos(const std::string& texto) const
    {
        // The ticket compared is the one in the test's main directory, even if another
        // installation made the call. Without a ticket there is nothing to look for.
        pugi::xml_document d;
        if (!d.load_file(cache(trabajo_).c_str()))
            return;
        const std::string token = d.child("ticketAcceso").child_value("token");
        const std::string sign = d.child("ticketAcceso").child_value("sign");
        // The first 40 characters are enough to catch a secret that was cut short in the message.
        // An empty token would be found at position 0 and fail the check, so it cannot pass for
        // lack of a value.
        EXPECT_EQ(texto.find(token.substr(0, 40)), std::string::npos) << texto;
        EXPECT_EQ(texto.find(sign.substr(0, 40)), std::string::npos) << texto;
    }

    // The CAE the simulator stored for a voucher, asked directly with the cached ticket.
    std::string caeGuardado(int tipo, long long numero, int pto = 1) const
    {
        // Bypasses the library, so the expected CAE does not depend on the code under test. It
        // needs a ticket in the main directory, and it adds one FECompConsultar to the simulator's
        // count: tests that count those requests read the counter before calling this.
        pugi::xml_document d;
        d.load_file(cache(trabajo_).c_str());
        const std::string sobre =
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><FECompConsultar "
            "xmlns=\"http://ar.gov.afip.dif.FEV1/\"><Auth><Token>" +
            std::string(d.child("ticketAcceso").child_value("token")) + "</Token><Sign>" +
            d.child("ticketAcceso").child_value("sign") + "</Sign><Cuit>" + std::to_string(kCuit) +
            "</Cuit></Auth><FeCompConsReq><CbteTipo>" + std::to_string(tipo) + "</CbteTipo><CbteNro>" +
            std::to_string(numero) + "</CbteNro><PtoVta>" + std::to_string(pto) +
            "</PtoVta></FeCompConsReq></FECompConsultar></s:Body></s:Envelope>";
        const auto r = authtest::post(sim_->urlWsfe(), sobre, pki() + "/ca.pem",
                                      {"SOAPAction: \"http://ar.gov.afip.dif.FEV1/FECompConsultar\""});
        // Without that element the result is "<ausente>", which no CAE in an answer equals.
        return valor(r.cuerpo, "CodAutorizacion");
    }

    // How many requests of an operation the simulator handled.
    static int pedidos(const SimuladorAfip& sim, const std::string& operacion)
    {
        // The control text holds entries such as "requests.loginCms=2". An operation not requested
        // so far has no entry and counts as 0. The "=" in the key keeps one operation from
        // matching another whose name merely begins the same, and stoi stops at the end of the
        // digits.
        const std::string t = sim.control();
        const std::string clave = "requests." + operacion + "=";
        const auto p = t.find(clave);
        return p == std::string::npos ? 0 : std::stoi(t.substr(p + clave.size()));
    }

    // The texts that give `desde` to `hasta`, plus some seconds, as the latest end of a refusal.
    static std::vector<std::string> finesPosibles(std::time_t desde, std::time_t hasta, long segundos)
    {
        // The library reads the clock somewhere between the two instants, so one text is built per
        // second of that interval. With 10:00:00 to 10:00:02 and 60 seconds the candidates end in
        // 10:01:00, 10:01:01 and 10:01:02. The times are local, like those in the message.
        std::vector<std::string> r;
        for (std::time_t t = desde; t <= hasta; ++t) {
            const std::time_t libre = t + segundos;
            std::tm local{};
            localtime_r(&libre, &local);
            char texto[96];
            std::strftime(texto, sizeof texto, "se resuelve solo, a más tardar el %d/%m/%Y a las %H:%M:%S.", &local);
            r.push_back(texto);
        }
        return r;
    }
    // True as soon as one candidate appears in the text; an empty list gives false.
    static bool nombraAlguno(const std::string& texto, const std::vector<std::string>& partes)
    {
        for (const auto& p : partes)
            if (texto.find(p) != std::string::npos)
                return true;
        return false;
    }

    // A login whose answer never arrives: the client is killed once the simulator has issued the ticket.
    void perderIngreso(const std::string& dir, const SimuladorAfip& sim)
    {
        // Counted before the launch, so the wait below ends with this client's login and not with
        // an earlier one.
        const int antes = pedidos(sim, "loginCms");
        // The ticket is issued but its answer is held back for 5 seconds, which leaves time to
        // kill the client while it waits.
        sim.control("delay=5000");
        authtest::Proceso p = authtest::lanzar(
            {CLIENTE_PATH, authtest::carpetaBiblioteca(), dir, std::to_string(kCuit), "ultimo", "1", "1"});
        // Polls for about 5 seconds at most, 200 turns of 25 ms, and stops as soon as the login
        // has reached the simulator.
        for (int i = 0; i < 200 && pedidos(sim, "loginCms") == antes; ++i)
            ::usleep(25000);
        // A failure here leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(pedidos(sim, "loginCms"), antes + 1) << sim.control();
        ::kill(p.pid, SIGKILL);
        // -1 is the result for a process ended by a signal; a client that finished by itself would
        // give its exit status and show that the kill came too late.
        EXPECT_EQ(authtest::esperar(p), -1);
        // The delay holds until it is changed, and would slow the requests of the rest of the
        // test.
        sim.control("delay=0");
    }

    // Makes a refused login fail at once. With the retry on, the call would wait for the end of
    // the refusal window, which can be 10 minutes in homologation.
    static constexpr const char* kSinReintento = "  <reintentarIngreso>0</reintentarIngreso>\n";

    // A pointer rather than an object, so the folder is created and removed with the suite and not
    // with the program's static data.
    static QTemporaryDir* pkis_;
    static const Biblioteca* lib_;
    // Declared before sim_ and so destroyed after it: the simulator's state file lies under this
    // root and must outlast the simulator.
    testsupport::EntornoAislado entorno_;
    std::unique_ptr<SimuladorAfip> sim_;
    std::string trabajo_;
};

QTemporaryDir* BibliotecaTest::pkis_ = nullptr;
const Biblioteca* BibliotecaTest::lib_ = nullptr;

// Fixes the exact layout of an answer, line by line, because the program's reader depends on it,
// and then checks that the CAE is the one the authority stored.
TEST_F(BibliotecaTest, AuthorizesALotAndAnswersInTheLotsOwnForm)
{
    const Resultado r = autorizar(lote(77, {factura(1)}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, "");

    std::vector<std::string> lineas;
    // Cuts at each CRLF. Text after the last one would not be collected, so the check that the
    // answer ends in CRLF is needed as well.
    for (size_t p = 0, q; (q = r.xml.find("\r\n", p)) != std::string::npos; p = q + 2)
        lineas.push_back(r.xml.substr(p, q - p));
    // The 31 lines are the lot's opening tag and five fields (0 to 5), the voucher's opening tag
    // (6), its original fields from 7 to 27, the later property (28) and the two closing tags.
    ASSERT_EQ(lineas.size(), 31u) << r.xml;
    EXPECT_EQ(r.xml.substr(r.xml.size() - 2), "\r\n");
    EXPECT_EQ(lineas[0], "<NvLotProof TYPE=\"TNvLotProof\">");
    EXPECT_EQ(lineas[1], " <PRESTA_SERV>0</PRESTA_SERV>");
    EXPECT_EQ(lineas[2], " <RESULTADO>A</RESULTADO>");
    EXPECT_EQ(lineas[3], " <FECHACAE>" + hoy() + "</FECHACAE>");
    EXPECT_EQ(lineas[4], " <MOTIVO></MOTIVO>");
    EXPECT_EQ(lineas[5], " <IDLOT>77</IDLOT>");
    EXPECT_EQ(lineas[6], "<NvProof TYPE=\"TNvProof\">");
    // rfind with position 0 is a test for a prefix: the order and names of the fields are fixed
    // here, their values further down.
    for (size_t i = 0; i < kCampos.size(); ++i)
        EXPECT_EQ(lineas[7 + i].rfind(std::string(" <") + kCampos[i] + ">", 0), 0u) << lineas[7 + i];
    // A later property the lot carried comes back after the original ones.
    EXPECT_EQ(lineas[28], " <COND_IVA_RECEPTOR>1</COND_IVA_RECEPTOR>");
    EXPECT_EQ(lineas[29], "</NvProof>");
    EXPECT_EQ(lineas[30], "</NvLotProof>");

    EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "A");
    EXPECT_TRUE(std::regex_match(valor(r.xml, "CAE"), std::regex("[0-9]{14}"))) << r.xml;
    EXPECT_EQ(valor(r.xml, "CAE"), caeGuardado(1, 1));
    EXPECT_EQ(valor(r.xml, "FECHA_VTO").size(), 8u);
    EXPECT_EQ(valor(r.xml, "MOTIVO", 1), "");
    EXPECT_EQ(valor(r.xml, "NRO_DOC"), "30500010912");
    EXPECT_EQ(valor(r.xml, "IMP_TOTAL"), "121");
    EXPECT_EQ(sim_->contador("authorized"), 1);

    // The authority's own count agrees: voucher 1 is now the last of its point of sale and type.
    const Resultado u = ultimo();
    ASSERT_TRUE(u.ok) << u.error;
    EXPECT_EQ(u.xml, "1");
}

// Sends one voucher of each accepted kind, and checks that the receiver's VAT condition reaches
// the authority for each.
TEST_F(BibliotecaTest, AuthorizesServicesNotesAndConsumerVouchers)
{
    struct Caso {
        const char* nombre;
        Item item;
        int prestaServ;
    };
    const std::string ayer = hoy(-1);
    // The order matters, since numbers must be consecutive per voucher type: type 1 uses 1 to 5
    // along the list, type 6 uses 1 and 2, and type 3 uses 1. The amounts add up to the total:
    // 123.45 at 21 % is 25.9245, which gives 149.3745; 50 at 21 % plus 110 at 10.5 % is 10.5 +
    // 11.55 = 22.05, which gives 182.05.
    const Caso casos[] = {
        {"servicios",
         con(factura(1), {{"FECHA_SERV_DESDE", ayer}, {"FECHA_SERV_HASTA", hoy()}, {"FECHA_VENC_PAGO", hoy(10)}}), 1},
        {"nota de crédito A", con(factura(1), {{"TIPO_CBTE", "3"}}), 0},
        {"factura B a consumidor final",
         con(factura(1), {{"TIPO_CBTE", "6"}, {"TIPO_DOC", "99"}, {"NRO_DOC", "0"}, {"COND_IVA_RECEPTOR", "5"}}), 0},
        {"factura B exenta de IVA",
         con(factura(2), {{"TIPO_CBTE", "6"},
                          {"TIPO_DOC", "96"},
                          {"NRO_DOC", "12345678"},
                          {"COND_IVA_RECEPTOR", "5"},
                          {"IMP_TOTAL", "150.25"},
                          {"IMP_TOT_CONC", "50.25"},
                          {"IMPTO_LIQ", "0"}}),
         0},
        {"factura A al 10,5 %", con(factura(2), {{"IMP_TOTAL", "221"}, {"IMP_NETO", "200"}, {"IMPTO_LIQ", "21"}}), 0},
        {"factura A con centavos",
         con(factura(3), {{"IMP_TOTAL", "149.3745"}, {"IMP_NETO", "123.45"}, {"IMPTO_LIQ", "25.9245"}}), 0},
        {"factura A a un monotributista", con(factura(4), {{"COND_IVA_RECEPTOR", "6"}}), 0},
        {"factura A al 21 % y al 10,5 %",
         con(factura(5), {{"IMP_TOTAL", "182.05"},
                          {"IMP_NETO", "160"},
                          {"IMPTO_LIQ", "22.05"},
                          {"ALICUOTAS_IVA", "5:50:10.5;4:110:11.55"}}),
         0},
    };
    for (const Caso& c : casos) {
        const Resultado r = autorizar(lote(5, {c.item}, c.prestaServ));
        ASSERT_TRUE(r.ok) << c.nombre << ": " << r.error;
        EXPECT_EQ(valor(r.xml, "RESULTADO"), "A") << c.nombre << "\n" << r.xml;
        EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "A") << c.nombre;
        // The simulator keeps the last request of each operation, so it has to be read before the
        // next case replaces it.
        const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", pki() + "/ca.pem");
        EXPECT_EQ(valor(pedido.cuerpo, "CondicionIVAReceptorId"), c.item.at("COND_IVA_RECEPTOR")) << c.nombre;
    }
    EXPECT_EQ(sim_->contador("authorized"), 8);
    // Still the request of the last case, the one with two rates, so that case must stay at the
    // end of the list. Its "5:50:10.5;4:110:11.55" becomes one AlicIva per rate, in the same
    // order.
    const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", pki() + "/ca.pem");
    EXPECT_NE(pedido.cuerpo.find("<Iva><AlicIva><Id>5</Id><BaseImp>50</BaseImp><Importe>10.5</Importe></AlicIva>"
                                 "<AlicIva><Id>4</Id><BaseImp>110</BaseImp><Importe>11.55</Importe></AlicIva></Iva>"),
              std::string::npos)
        << pedido.cuerpo;
}

// What the total holds beyond the other amounts must go out as other taxes, with a base and a rate
// that the schema and the authority accept.
TEST_F(BibliotecaTest, AuthorizesVouchersWithPerceptionsAsOtherTaxes)
{
    struct Caso {
        const char* nombre;
        Item item;
        const char* impTrib;
        const char* tributo;  // Tributos as sent, nullptr: none
    };
    // The tax is what remains of the total. 124 - 100 - 21 leaves 3, which is 3.00 % of the net
    // 100. 136.5 - 121 leaves 15.5, of which 10.5 is the IMPTO_LIQ_RNI. With no net amount the
    // base is the total: 51.5 - 50 leaves 1.5, and 1.5 / 51.5 is 2.91 %. An invoice of 121 leaves
    // 0 and sends no Tributos element.
    const Caso casos[] = {
        {"percepción", con(factura(1), {{"IMP_TOTAL", "124"}}), "3",
         "<Tributo><Id>99</Id><Desc>Percepciones</Desc><BaseImp>100</BaseImp><Alic>3.00</Alic><Importe>3</Importe></"
         "Tributo>"},
        {"IVA a no inscriptos y percepción", con(factura(2), {{"IMP_TOTAL", "136.5"}, {"IMPTO_LIQ_RNI", "10.5"}}),
         "15.5",
         "<Tributo><Id>99</Id><Desc>Percepciones</Desc><BaseImp>100</BaseImp><Alic>15.50</Alic><Importe>15.5</"
         "Importe></Tributo>"},
        {"sin neto gravado",
         con(factura(1), {{"TIPO_CBTE", "6"},
                          {"TIPO_DOC", "96"},
                          {"NRO_DOC", "12345678"},
                          {"COND_IVA_RECEPTOR", "4"},
                          {"IMP_TOTAL", "51.5"},
                          {"IMP_TOT_CONC", "50"},
                          {"IMP_NETO", "0"},
                          {"IMPTO_LIQ", "0"}}),
         "1.5",
         "<Tributo><Id>99</Id><Desc>Percepciones</Desc><BaseImp>51.5</BaseImp><Alic>2.91</Alic><Importe>1.5</Importe></"
         "Tributo>"},
        {"sin otros tributos", factura(3), "0", nullptr},
    };
    // The schema check further down needs the service description on disk, so its absence stops
    // the test with the path in the message.
    ASSERT_TRUE(fs::exists(authtest::wsdlWsfe())) << authtest::wsdlWsfe();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Resultado r = autorizar(lote(20, {c.item}));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "A") << r.xml;
        // Type and number come from the case itself, because the third one is of type 6 and the
        // rest are of type 1.
        EXPECT_EQ(valor(r.xml, "CAE"),
                  caeGuardado(std::stoi(c.item.at("TIPO_CBTE")), std::stoll(c.item.at("CBT_DESDE"))));

        const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", pki() + "/ca.pem");
        EXPECT_EQ(valor(pedido.cuerpo, "ImpTrib"), c.impTrib);
        const std::regex tributos("<Tributos>(.*)</Tributos>");
        std::smatch m;
        if (c.tributo) {
            ASSERT_TRUE(std::regex_search(pedido.cuerpo, m, tributos)) << pedido.cuerpo;
            EXPECT_EQ(m[1], c.tributo);
        } else {
            EXPECT_FALSE(std::regex_search(pedido.cuerpo, m, tributos)) << pedido.cuerpo;
        }
        // Each mismatch with the schema is reported as a separate failure, so one run shows them
        // together.
        for (const auto& e : authtest::validarSobre(authtest::wsdlWsfe(), pedido.cuerpo))
            ADD_FAILURE() << e;
    }
    EXPECT_EQ(sim_->contador("authorized"), 4);

    // A perception survives a lost answer: the stored voucher is recognized as the one sent.
    sim_->control("drop=1");
    // The fourth number of type 1, after the three authorized in the cases above.
    const std::string enviado = lote(21, {con(factura(4), {{"IMP_TOTAL", "124"}})});
    EXPECT_FALSE(autorizar(enviado).ok);
    const Resultado reenvio = autorizar(enviado);
    ASSERT_TRUE(reenvio.ok) << reenvio.error;
    EXPECT_EQ(valor(reenvio.xml, "RESULTADO", 1), "A") << reenvio.xml;
    EXPECT_EQ(valor(reenvio.xml, "CAE"), caeGuardado(1, 4));
    // One more than the four cases, although the lot was sent twice: the resend recovered the
    // stored voucher.
    EXPECT_EQ(sim_->contador("authorized"), 5);
}

// A voucher in foreign currency goes with the authority's currency id, its rate and whether it
// is paid in that currency; a lot without them is in pesos. What cannot be expressed is refused
// before sending, and a rate far from the official one is the authority's to refuse.
TEST_F(BibliotecaTest, SendsTheVoucherCurrencyAndItsRate)
{
    struct Caso {
        const char* nombre;
        Item item;
        std::string monId, cotiz, mismaMoneda;  // sent; mismaMoneda "<ausente>" for pesos
        std::string error;                      // a local refusal, or the authority's observation
    };
    // Number 5 appears in four cases because none of them uses it up: three are refused before
    // sending and the last is rejected by the authority. A new case that is authorized has to take
    // the next free number.
    const Caso casos[] = {
        {"sin moneda", factura(1), "PES", "1", "<ausente>", ""},
        {"pesos", con(factura(2), {{"MON_ID", "PES"}, {"MON_COTIZ", "1"}}), "PES", "1", "<ausente>", ""},
        {"dólares", con(factura(3), {{"MON_ID", "DOL"}, {"MON_COTIZ", "1052.25"}}), "DOL", "1052.25", "N", ""},
        {"euros cobrados en euros",
         con(factura(4), {{"MON_ID", "060"}, {"MON_COTIZ", "1130.505"}, {"CAN_MIS_MON_EXT", "S"}}), "060", "1130.505",
         "S", ""},
        {"dólares sin cotización", con(factura(5), {{"MON_ID", "DOL"}}), "", "", "", "MON_COTIZ"},
        {"pesos a otra cotización", con(factura(5), {{"MON_ID", "PES"}, {"MON_COTIZ", "2"}}), "", "", "",
         "en lugar de 1"},
        {"moneda inválida", con(factura(5), {{"MON_ID", "DOLAR"}}), "", "", "", "MON_ID debe ser"},
        {"cotización irrazonable", con(factura(5), {{"MON_ID", "DOL"}, {"MON_COTIZ", "1"}}), "DOL", "1", "N", "10119"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const int antes = sim_->contador("requests");
        const Resultado r = autorizar(lote(30, {c.item}));
        // An empty monId marks the cases the library itself refuses. The unchanged request count
        // proves that the refusal came before any call.
        if (c.monId.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_EQ(sim_->contador("requests"), antes) << "refused before sending";
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        // For vouchers that were sent, a non-empty error is the authority's: the call succeeds and
        // the voucher comes back rejected with that code in its MOTIVO.
        EXPECT_EQ(valor(r.xml, "RESULTADO", 1), c.error.empty() ? "A" : "R") << r.xml;
        EXPECT_NE(valor(r.xml, "MOTIVO", 1).find(c.error), std::string::npos) << r.xml;
        const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", pki() + "/ca.pem");
        EXPECT_EQ(valor(pedido.cuerpo, "MonId"), c.monId);
        EXPECT_EQ(valor(pedido.cuerpo, "MonCotiz"), c.cotiz);
        EXPECT_EQ(valor(pedido.cuerpo, "CanMisMonExt"), c.mismaMoneda);
    }
    // The two in pesos, the dollars and the euros.
    EXPECT_EQ(sim_->contador("authorized"), 4);
}

// The authority's announcements reach the program in the next lot's answer, each once, also
// those of the calls made between lots.
TEST_F(BibliotecaTest, ReportsTheAuthoritysEventsInTheLotsAnswer)
{
    const Resultado sin = autorizar(lote(30, {factura(1)}));
    ASSERT_TRUE(sin.ok) << sin.error;
    EXPECT_EQ(sin.xml.find("EVENTOS"), std::string::npos) << sin.xml;

    // The control value is URL-encoded, and %2C separates the two events.
    sim_->control("events=39%3AA%20partir%20del%2001%2F07%2F2025%20sera%20obligatorio%2C41%3AOtro%20%3Caviso%3E");
    // This query receives the events first but has no place to report them, so the library has to
    // keep them for the next lot. That lot's own requests bring them again, and each must still
    // appear once.
    ASSERT_TRUE(ultimo().ok);
    const Resultado r = autorizar(lote(31, {factura(2)}));
    ASSERT_TRUE(r.ok) << r.error;
    // Events are joined with a line feed and escaped, as the raw text returned here shows.
    EXPECT_EQ(valor(r.xml, "EVENTOS"), "39: A partir del 01/07/2025 sera obligatorio\n41: Otro &lt;aviso&gt;") << r.xml;
    EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "A");

    // With the authority silent again, an event in the next answer could only be a leftover of
    // those already reported.
    sim_->control("events=");
    const Resultado despues = autorizar(lote(32, {factura(3)}));
    ASSERT_TRUE(despues.ok) << despues.error;
    EXPECT_EQ(despues.xml.find("EVENTOS"), std::string::npos) << despues.xml;
}

TEST_F(BibliotecaTest, ReportsRejectionsWithTheirObservations)
{
    // Number 5 when nothing has been authorized and the next one is 1: the authority rejects it
    // with 10016. A rejection is still a successful call; the refusal is in the lot.
    Resultado r = autorizar(lote(3, {factura(5)}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(valor(r.xml, "RESULTADO"), "R");
    EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "R");
    EXPECT_EQ(valor(r.xml, "CAE"), "");
    EXPECT_EQ(valor(r.xml, "MOTIVO", 1).rfind("10016: El numero o fecha", 0), 0u) << r.xml;
    // The program gets the bare code here, and the code with its text in MOTIVO.
    EXPECT_EQ(valor(r.xml, "MOTIVO_NO_CREDITO"), "10016");
    EXPECT_EQ(valor(r.xml, "IDLOT"), "3");

    // Observations are written back escaped, as the program's reader expects them.
    sim_->control("reject=10015:DocNro%20%3C%3E%20CUIT%20%26%20otros,10048");
    r = autorizar(lote(4, {factura(1)}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "R");
    EXPECT_NE(r.xml.find(" <MOTIVO>10015: DocNro &lt;&gt; CUIT &amp; otros; 10048: Rechazo simulado"),
              std::string::npos)
        << r.xml;
    // With several observations this field takes the code of the first, while MOTIVO joins them
    // with "; ".
    EXPECT_EQ(valor(r.xml, "MOTIVO_NO_CREDITO"), "10015");
    EXPECT_EQ(sim_->contador("authorized"), 0);
}

// The ticket lives in a file of the working directory, so later calls and other processes on that
// directory need no login of their own.
TEST_F(BibliotecaTest, ReusesTheCachedTicketAcrossProcesses)
{
    const Resultado a = autenticar();
    ASSERT_TRUE(a.ok) << a.error;
    // The two times of the ticket, in ISO form and separated by "|".
    EXPECT_TRUE(std::regex_match(a.xml, std::regex("\\d{4}-\\d\\d-\\d\\dT[^|]+\\|\\d{4}-\\d\\d-\\d\\dT.+"))) << a.xml;
    EXPECT_EQ(sim_->contador("tickets"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(cache(trabajo_).c_str(), &st), 0);
    // The ticket authorizes invoices in the company's name, so the file is readable and writable
    // by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The secrets must stay in the ticket's file and out of the configuration, whose permissions
    // are not checked here.
    EXPECT_EQ(leer(trabajo_ + "/RaDavivaruriZaradOrEvezode.xml").find("token"), std::string::npos);

    // The command-line mode: another process per voucher, same working directory.
    for (int i = 0; i < 2; ++i) {
        authtest::Proceso p = authtest::lanzar(
            {CLIENTE_PATH, authtest::carpetaBiblioteca(), trabajo_, std::to_string(kCuit), "ultimo", "1", "1"});
        std::string salida;
        EXPECT_EQ(authtest::esperar(p, &salida), 0);
        // The client prints the last number, which is 0 because nothing has been authorized.
        EXPECT_EQ(salida, "0\n");
    }
    // Both processes worked with the ticket on disk: the count has not moved since the first
    // login.
    EXPECT_EQ(sim_->contador("tickets"), 1);
    ASSERT_TRUE(autenticar().ok);
    EXPECT_EQ(sim_->contador("tickets"), 1);
}

TEST_F(BibliotecaTest, KeepsUsingATicketInsideTheSafetyMarginWhenRenewalIsRefused)
{
    // Tickets of five minutes are always inside the ten-minute renewal margin.
    sim_ = std::make_unique<SimuladorAfip>(pki(), raiz() + "/estado-corto.xml",
                                           std::vector<std::string>{"--ticket-seconds", "300"});
    // The new simulator listens on its own address, so the file has to be rewritten. The library
    // needs no new initialization for it.
    configurar(trabajo_, *sim_);
    // The first call logs in. The second tries to renew and is refused, and the third does not ask
    // again, which the total of 7 requests below confirms: 3 logins and 4 queries, counting the
    // other process's.
    for (int i = 0; i < 3; ++i) {
        const Resultado r = ultimo();
        EXPECT_TRUE(r.ok) << i << ": " << r.error;
    }
    authtest::Proceso p = authtest::lanzar(
        {CLIENTE_PATH, authtest::carpetaBiblioteca(), trabajo_, std::to_string(kCuit), "ultimo", "1", "1"});
    EXPECT_EQ(authtest::esperar(p), 0);
    EXPECT_EQ(sim_->contador("tickets"), 1);
    // The first ticket, one refused renewal here and one in the other process, and four queries.
    EXPECT_EQ(sim_->contador("requests"), 7);
}

// The authority answers 600 to valid tickets for its own hash errors: dropping the ticket then
// would lock the certificate out, since no other is given while it lasts.
TEST_F(BibliotecaTest, KeepsAValidTicketTheAuthorityRefused)
{
    ASSERT_TRUE(ultimo().ok);
    // Kept byte by byte, to prove later that the file was not replaced or rewritten.
    const std::string antes = leer(cache(trabajo_));
    // A missing file reads as empty, and two empty texts would make the later comparison pass.
    ASSERT_FALSE(antes.empty());
    // The next two requests are refused with code 600, one for each turn of the loop: first a
    // query and then a lot.
    sim_->control("token600=2");
    for (int i = 0; i < 2; ++i) {
        const Resultado r = i == 0 ? ultimo() : autorizar(lote(78, {factura(1)}));
        EXPECT_FALSE(r.ok) << i;
        EXPECT_NE(r.error.find("rechazó el ticket de acceso vigente (600: ValidacionDeToken: Error al verificar hash"),
                  std::string::npos)
            << r.error;
        EXPECT_NE(r.error.find("Se lo conserva hasta su vencimiento"), std::string::npos) << r.error;
        sinSecretos(r.error);
    }
    EXPECT_EQ(leer(cache(trabajo_)), antes);
    // Once the authority's error is gone the same ticket serves, with no new login.
    const Resultado r = ultimo();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(sim_->contador("tickets"), 1);
}

TEST_F(BibliotecaTest, KeepsUsingATicketWhenItsRenewalFails)
{
    // The new simulator is built before the old one is destroyed, so it needs a state file of its
    // own.
    sim_ = std::make_unique<SimuladorAfip>(pki(), raiz() + "/estado-corto.xml",
                                           std::vector<std::string>{"--ticket-seconds", "300"});
    configurar(trabajo_, *sim_);
    // Gets a five-minute ticket, which is inside the renewal margin from the start, so the next
    // call tries to renew it.
    ASSERT_TRUE(ultimo().ok);
    // The renewal inside the margin meets a server error; the ticket still valid serves.
    sim_->control("http500=1");
    // The single fault is spent on the renewal's login, so the query itself goes through with the
    // old ticket.
    const Resultado r = ultimo();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(sim_->contador("tickets"), 1);
}

// The authority keeps one ticket per certificate: a login whose answer is lost blocks that
// certificate for a while, and a second certificate of the CUIT gets in at once.
TEST_F(BibliotecaTest, ASecondCertificateAvoidsTheLockOutOfALoginKilledInFlight)
{
    // A directory of its own, so that its cache has no ticket before the login is cut.
    const std::string dir = carpeta("cortada");
    configurar(dir, *sim_, {}, pki(), "homologacion", {}, {}, kSinReintento);
    sim_->control("delay=5000");
    authtest::Proceso p =
        authtest::lanzar({CLIENTE_PATH, authtest::carpetaBiblioteca(), dir, std::to_string(kCuit), "ultimo", "1", "1"});
    // Waits, for about 5 seconds at most, until the login has reached the simulator; killing the
    // client earlier would leave no ticket issued.
    for (int i = 0; i < 200 && sim_->control().find("requests.loginCms=1") == std::string::npos; ++i)
        ::usleep(25000);
    ASSERT_NE(sim_->control().find("requests.loginCms=1"), std::string::npos) << sim_->control();
    ::kill(p.pid, SIGKILL);
    EXPECT_EQ(authtest::esperar(p), -1);
    sim_->control("delay=0");
    // The ticket exists at the authority although the client died before receiving it, and that is
    // what causes the refusal.
    EXPECT_EQ(sim_->contador("tickets"), 1);

    // Moves this process to the killed client's directory, to meet the refusal that client left
    // behind.
    inicializar(dir);
    const Resultado bloqueada = ultimo();
    EXPECT_FALSE(bloqueada.ok);
    // The message must tell the whole situation: whose ticket it is, why it is not here, when the
    // refusal ends and how to avoid it.
    for (const char* parte : {"ya entregó un ticket de acceso vigente para la CUIT 20111111112 y el certificado",
                              "se interrumpió un ingreso anterior", "se resuelve solo, a más tardar el ",
                              "configure un segundo certificado de la misma CUIT (<certificadoAlterno>"})
        EXPECT_NE(bloqueada.error.find(parte), std::string::npos) << parte << "\n" << bloqueada.error;

    // The same settings again plus the second pair, because configurar does not keep earlier
    // extras.
    configurar(dir, *sim_, {}, pki(), "homologacion", {}, {},
               std::string(kSinReintento) + "  <certificadoAlterno>" + pki() +
                   "/client2.pem</certificadoAlterno>\n"
                   "  <clavePrivadaAlterna>" +
                   pki() + "/client2.key</clavePrivadaAlterna>\n");
    // The first process logs in with the second certificate and the next one reuses that ticket
    // from disk.
    for (int i = 0; i < 2; ++i) {
        authtest::Proceso otro = authtest::lanzar(
            {CLIENTE_PATH, authtest::carpetaBiblioteca(), dir, std::to_string(kCuit), "ultimo", "1", "1"});
        std::string salida;
        EXPECT_EQ(authtest::esperar(otro, &salida), 0) << salida;
    }
    // The lost ticket and the one of the second certificate.
    EXPECT_EQ(sim_->contador("tickets"), 2);
}

// A refused login tells nothing was issued to it: the refusal a later lost login causes ends
// the refusal window after that lost login was sent, not after the refusal.
TEST_F(BibliotecaTest, TheRefusalIsDatedFromTheLostLoginNotFromAnEarlierRefusedRenewal)
{
    // The file beside the ticket that keeps when a login was sent, in seconds since the epoch.
    const std::string marca = cache(trabajo_) + ".pedido";
    // Without the retry the refusal is reported at once, and a window of 60 seconds makes its end
    // easy to compute.
    const std::string ventana = std::string(kSinReintento) + "  <segundosBloqueoIngreso>60</segundosBloqueoIngreso>\n";
    // Tickets of five minutes are inside the renewal margin: the second call's renewal is refused.
    sim_ = std::make_unique<SimuladorAfip>(pki(), raiz() + "/estado-corto.xml",
                                           std::vector<std::string>{"--ticket-seconds", "300"});
    configurar(trabajo_, *sim_, {}, pki(), "homologacion", {}, {}, ventana);
    for (int i = 0; i < 2; ++i) {
        const Resultado r = ultimo();
        ASSERT_TRUE(r.ok) << i << ": " << r.error;
    }
    // The first call's login and the second call's refused renewal.
    ASSERT_EQ(sim_->contador("requests.loginCms"), 2);

    // Two windows later: what the renewal left is that old, and its refusal is over.
    if (fs::exists(marca)) {
        // Moves the recorded time 120 seconds back, twice the window of 60, instead of waiting for
        // it. The old value is read before the file is truncated.
        const long long enviado = std::stoll(leer(marca));
        std::ofstream(marca, std::ios::trunc) << enviado - 120 << "\n";
    }
    // A simulator with a new state file knows no earlier ticket, so the next login is accepted,
    // and a second one is refused for 60 seconds.
    sim_ = std::make_unique<SimuladorAfip>(pki(), raiz() + "/estado-despues.xml",
                                           std::vector<std::string>{"--login-window", "60"});
    configurar(trabajo_, *sim_, {}, pki(), "homologacion", {}, {}, ventana);

    // A login whose answer comes after the client gave up: the authority issued its ticket.
    sim_->control("delay=4500");
    // The two readings enclose the moment the lost login was sent. The end announced later must
    // fall 60 seconds after some instant between them.
    const std::time_t antes = std::time(nullptr);
    const Resultado perdido = ultimo();
    const std::time_t despues = std::time(nullptr);
    sim_->control("delay=0");
    EXPECT_FALSE(perdido.ok);
    EXPECT_NE(perdido.error.find("no respondió"), std::string::npos) << perdido.error;
    // Counted by the new simulator: the login that timed out did produce a ticket.
    EXPECT_EQ(sim_->contador("tickets"), 1);

    const Resultado bloqueada = ultimo();
    EXPECT_FALSE(bloqueada.ok);
    EXPECT_NE(bloqueada.error.find("ya entregó un ticket de acceso vigente"), std::string::npos) << bloqueada.error;
    // Dating the refusal from the old renewal or from this refused login would give another time,
    // except within the same second.
    EXPECT_TRUE(nombraAlguno(bloqueada.error, finesPosibles(antes, despues, 60)))
        << finesPosibles(antes, despues, 60).front() << "\n"
        << bloqueada.error;
    // The refused login leaves the lost one's time for the next.
    ASSERT_TRUE(fs::exists(marca));
    // The time on file still lies between the two readings, so the refused login did not overwrite
    // it with its own.
    const long long enviado = std::stoll(leer(marca));
    EXPECT_GE(enviado, antes);
    EXPECT_LE(enviado, despues);
}

// The authority refuses a second ticket only for a while: a call that meets the refusal of a
// login it lost waits for its end and logs in again by itself.
TEST_F(BibliotecaTest, ALostLoginClearsByItselfAfterTheRefusalWindow)
{
    // The simulator refuses for 4 seconds, and the configuration below names the same length, so
    // the library's wait is enough to get past the refusal.
    sim_ = std::make_unique<SimuladorAfip>(pki(), raiz() + "/estado-ventana.xml",
                                           std::vector<std::string>{"--login-window", "4"});
    configurar(trabajo_, *sim_, {}, pki(), "homologacion", {}, {},
               "  <segundosBloqueoIngreso>4</segundosBloqueoIngreso>\n");
    // Stops the test if the login could not be cut, since the rest depends on the lost ticket.
    ASSERT_NO_FATAL_FAILURE(perderIngreso(trabajo_, *sim_));
    ASSERT_EQ(sim_->contador("tickets"), 1);
    ASSERT_TRUE(fs::exists(cache(trabajo_) + ".pedido")) << "the lost login's time";

    // This single call meets the refusal, waits out the window and logs in again, so it takes some
    // seconds.
    const Resultado r = ultimo();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.xml, "0");
    // The lost one and the one this call obtained.
    EXPECT_EQ(sim_->contador("tickets"), 2);
    EXPECT_EQ(pedidos(*sim_, "loginCms"), 3) << "the lost login, the refused one and one more after the window";
    // Once a login succeeds no lost one is pending, and its recorded time must go, or a later
    // refusal would be dated from it.
    EXPECT_FALSE(fs::exists(cache(trabajo_) + ".pedido"));
    EXPECT_TRUE(ultimo().ok);
    EXPECT_EQ(pedidos(*sim_, "loginCms"), 3) << "the ticket is kept";
}

// A refusal that outlasts the wait, or one not waited for, ends the call's logins: one login per
// certificate and one more round after the wait, whatever the lot holds.
TEST_F(BibliotecaTest, AnExportCallStopsLoggingInWhenTheRefusalStands)
{
    // Both certificates got tickets elsewhere, which this installation does not have.
    const std::string primero = carpeta("primero"), segundo = carpeta("segundo");
    configurar(primero, *sim_);
    inicializar(primero);
    ASSERT_TRUE(autenticar().ok);
    // configurar expects the files to be called client.pem and client.key, so the second pair is
    // copied under those names to act as the main certificate of the second installation.
    const std::string certificados2 = carpeta("certificados2");
    fs::copy_file(pki() + "/client2.pem", certificados2 + "/client.pem");
    fs::copy_file(pki() + "/client2.key", certificados2 + "/client.key");
    configurar(segundo, *sim_, {}, certificados2);
    inicializar(segundo);
    ASSERT_TRUE(autenticar().ok);
    // Both certificates now have a ticket out, so whichever one the library tries will be refused.
    ASSERT_EQ(sim_->contador("tickets"), 2);

    const std::string alterno = "  <certificadoAlterno>" + pki() + "/client2.pem</certificadoAlterno>\n" +
                                "  <clavePrivadaAlterna>" + pki() + "/client2.key</clavePrivadaAlterna>\n";
    struct Caso {
        const char* nombre;
        std::string extra;
        // Without waiting, one login per certificate makes 2. With the wait, both are tried again
        // afterwards and make 4. The lot's three vouchers must not multiply either number.
        int ingresos;
        // Whether the message must mention the second round.
        bool reintento;
    };
    const Caso casos[] = {
        {"sin esperar", std::string(kSinReintento) + alterno, 2, false},
        {"esperando el plazo", "  <segundosBloqueoIngreso>2</segundosBloqueoIngreso>\n" + alterno, 4, true},
    };
    // The library was last initialized on the second installation; this returns it to the
    // directory without tickets.
    inicializar(trabajo_);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        configurar(trabajo_, *sim_, {}, pki(), "homologacion", {}, {}, c.extra);
        // The counter runs on from the earlier logins, so each case is measured as a difference.
        const int ingresos = pedidos(*sim_, "loginCms");
        const Resultado r = autorizar(lote(50, {factura(1), factura(2), factura(3)}));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("ya entregó un ticket de acceso vigente"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("El segundo certificado"), std::string::npos) << r.error;
        // Compares two truth values: the sentence must be there in the waiting case and absent in
        // the other.
        EXPECT_EQ(r.error.find("Se volvió a pedir a las ") != std::string::npos, c.reintento) << r.error;
        EXPECT_EQ(pedidos(*sim_, "loginCms") - ingresos, c.ingresos);
        // Without a ticket the lot must not reach the invoicing service.
        EXPECT_EQ(pedidos(*sim_, "FECAESolicitar"), 0);
    }
    // None of the refused logins issued anything.
    EXPECT_EQ(sim_->contador("tickets"), 2);
}

// Stations that keep their tickets in one shared folder share one ticket: the lock on its file
// holds across installations, whatever their working directories.
TEST_F(BibliotecaTest, InstallationsSharingATicketFolderAskForOneTicket)
{
    SimuladorAfip nuevo(pki(), raiz() + "/estado-compartido.xml");
    const std::string compartida = carpeta("servidor/tickets");
    const std::string uno = carpeta("puesto1"), dos = carpeta("puesto2");
    configurar(uno, nuevo, {}, pki(), "homologacion", {}, {},
               std::string(kSinReintento) + "  <carpetaTickets>" + compartida + "</carpetaTickets>\n");
    // Relative to the working directory.
    configurar(dos, nuevo, {}, pki(), "homologacion", {}, {},
               std::string(kSinReintento) + "  <carpetaTickets>../servidor/tickets</carpetaTickets>\n");
    // Four clients start at once, two per installation, with the retry off: one that asked for its
    // own ticket would be refused and end with an error instead of waiting.
    std::vector<authtest::Proceso> ps;
    for (int i = 0; i < 4; ++i)
        ps.push_back(authtest::lanzar({CLIENTE_PATH, authtest::carpetaBiblioteca(), i % 2 ? uno : dos,
                                       std::to_string(kCuit), "ultimo", "1", "1"}));
    for (auto& p : ps) {
        std::string salida;
        EXPECT_EQ(authtest::esperar(p, &salida), 0);
        EXPECT_EQ(salida, "0\n");
    }
    // One ticket from one login: the other three processes waited for the file and read it.
    EXPECT_EQ(nuevo.contador("tickets"), 1);
    EXPECT_EQ(pedidos(nuevo, "loginCms"), 1);
    // The ticket is in the shared folder and in neither working directory.
    EXPECT_TRUE(fs::exists(cache(compartida)));
    EXPECT_FALSE(fs::exists(cache(uno)));
    EXPECT_FALSE(fs::exists(cache(dos)));

    const std::string tres = carpeta("puesto3");
    // A folder that does not exist is reported and not created, and the name is resolved against
    // the working directory, as the full path in the message shows.
    configurar(tres, nuevo, {}, pki(), "homologacion", {}, {}, "  <carpetaTickets>no-existe</carpetaTickets>\n");
    inicializar(tres);
    const Resultado r = ultimo();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("La carpeta de los tickets de acceso " + tres + "/no-existe (<carpetaTickets>"),
              std::string::npos)
        << r.error;
    // Still the login of the four clients: the missing folder was found before asking for a
    // ticket.
    EXPECT_EQ(pedidos(nuevo, "loginCms"), 1);
}

// The key's password is stored as the installation stores its connection strings.
TEST_F(BibliotecaTest, SignsWithAPasswordProtectedKey)
{
    const std::string dir = carpeta("con-contrasena");
    // The password is protected with the first key file. The second is just as valid but did not
    // protect it, which is one of the refused cases.
    const std::string archivoClave = dir + "/clave.bin", otraClave = dir + "/otra.bin";
    platform::CrearArchivoClave(QString::fromStdString(archivoClave));
    platform::CrearArchivoClave(QString::fromStdString(otraClave));
    const std::string contrasena = "contraseña de prueba";
    {
        // The inner block rewrites the test key encrypted with the password. Its end closes the
        // output file, so the key is complete on disk before the library reads it.
        std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen((pki() + "/client.key").c_str(), "r"), std::fclose);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr),
                                                              EVP_PKEY_free);
        std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen((dir + "/protegida.key").c_str(), "w"),
                                                          std::fclose);
        ASSERT_TRUE(k && out);
        ASSERT_EQ(PEM_write_PrivateKey(out.get(), k.get(), EVP_aes_256_cbc(),
                                       reinterpret_cast<const unsigned char*>(contrasena.data()),
                                       static_cast<int>(contrasena.size()), nullptr, nullptr),
                  1);
    }
    const auto proteger = [](const std::string& texto, const std::string& clave) {
        return platform::Proteger(QString::fromStdString(texto), QString::fromStdString(clave)).toStdString();
    };
    // Hides the lot helper of the same name inside this test. It writes a minimal configuration,
    // without environment or time limits, so the library's defaults apply.
    const auto con = [&](const std::string& protegida, const std::string& clave) {
        std::ofstream(dir + "/RaDavivaruriZaradOrEvezode.xml")
            << "<configuracion><certificado>" << pki() << "/client.pem</certificado><clavePrivada>" << dir
            << "/protegida.key</clavePrivada><contrasenaClave>" << protegida << "</contrasenaClave><archivoClave>"
            << clave << "</archivoClave><urlWsaa>" << sim_->urlWsaa() << "</urlWsaa><urlWsfe>" << sim_->urlWsfe()
            << "</urlWsfe><autoridadCertificante>" << pki() << "/ca.pem</autoridadCertificante></configuracion>";
    };
    inicializar(dir);
    const std::string buena = proteger(contrasena, archivoClave);
    struct Caso {
        std::string protegida, clave;
        const char* motivo;
    };
    // In turn: no password for an encrypted key, a well protected but wrong password, no key file
    // named, the wrong key file, and a protected text cut to 20 characters.
    const Caso casos[] = {
        {"", archivoClave, "no contiene una clave privada legible sin contraseña (PEM o DER); si está protegida"},
        {proteger("otra", archivoClave), archivoClave, "que se abra con la contraseña configurada"},
        {buena, "", "no indica el archivo de clave de la instalación (<archivoClave>)"},
        {buena, otraClave, "no corresponde al archivo de clave de la instalación"},
        {buena.substr(0, 20), archivoClave, "no es un texto protegido válido"},
    };
    for (const Caso& c : casos) {
        con(c.protegida, c.clave);
        const Resultado r = autenticar();
        EXPECT_FALSE(r.ok) << c.motivo;
        EXPECT_NE(r.error.find(c.motivo), std::string::npos) << r.error;
        // Even a message about the password must not quote it.
        EXPECT_EQ(r.error.find(contrasena), std::string::npos) << r.error;
    }
    ::chmod(archivoClave.c_str(), 0644);
    // The right password and the right key file, so the file's mode, readable by others, is the
    // one reason left to refuse.
    con(buena, archivoClave);
    EXPECT_NE(autenticar().error.find("no debe ser accesible por otros usuarios"), std::string::npos);
    ::chmod(archivoClave.c_str(), 0600);
    // The refusals happen while the key is being read, before any connection.
    EXPECT_EQ(sim_->contador("requests"), 0);

    // The configuration has not changed since the last refusal; with the mode back to 0600 it is
    // accepted.
    const Resultado r = autenticar();
    EXPECT_TRUE(r.ok) << r.error;
    // The configuration holds the protected form and not the password itself.
    EXPECT_EQ(leer(dir + "/RaDavivaruriZaradOrEvezode.xml").find(contrasena), std::string::npos);
    EXPECT_EQ(sim_->contador("tickets"), 1);
}

TEST_F(BibliotecaTest, TwoProcessesStartingTogetherAskForOneTicket)
{
    const std::string dir = carpeta("otra-instalacion");
    SimuladorAfip nuevo(pki(), raiz() + "/estado-nuevo.xml");
    configurar(dir, nuevo);
    // The three start with no ticket on disk. Without a lock around the login each would ask for
    // its own and those after the first would be refused.
    std::vector<authtest::Proceso> ps;
    for (int i = 0; i < 3; ++i)
        ps.push_back(authtest::lanzar(
            {CLIENTE_PATH, authtest::carpetaBiblioteca(), dir, std::to_string(kCuit), "ultimo", "1", "1"}));
    for (auto& p : ps)
        EXPECT_EQ(authtest::esperar(p), 0);
    EXPECT_EQ(nuevo.contador("tickets"), 1);
}

TEST_F(BibliotecaTest, SaysPlainlyWhenAValidTicketExistsElsewhere)
{
    ASSERT_TRUE(autenticar().ok);
    const std::string otra = carpeta("sin-cache");
    // The same certificate in a directory without the ticket, which from here looks like a ticket
    // obtained on another computer.
    configurar(otra, *sim_, {}, pki(), "homologacion", {}, {}, kSinReintento);
    inicializar(otra);
    const std::time_t antes = std::time(nullptr);
    const Resultado r = autenticar();
    const std::time_t despues = std::time(nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("ya entregó un ticket de acceso vigente"), std::string::npos) << r.error;
    // Its login is unknown here: the refusal ends at the latest the homologation's 10 minutes from now.
    EXPECT_TRUE(nombraAlguno(r.error, finesPosibles(antes, despues, 600))) << r.error;
    // Compares with the ticket of the main directory, the one the message talks about.
    sinSecretos(r.error);
    EXPECT_EQ(sim_->contador("tickets"), 1);
}

// A timeout does not tell whether the voucher was authorized. The same lot sent again must come
// back with the stored CAE and not with a second authorization.
TEST_F(BibliotecaTest, RecoversTheCaeOfALostAnswerWithoutAuthorizingTwice)
{
    // Logs in beforehand, so that the dropped answer is the authorization's and not the login's.
    ASSERT_TRUE(autenticar().ok);
    sim_->control("drop=1");
    const std::string enviado = lote(9, {factura(1)});
    const Resultado perdido = autorizar(enviado);
    EXPECT_FALSE(perdido.ok);
    EXPECT_NE(perdido.error.find("no respondió"), std::string::npos) << perdido.error;
    EXPECT_EQ(sim_->contador("authorized"), 1) << "the authority authorized it";

    // The program sends the same lot again.
    const Resultado reenvio = autorizar(enviado);
    // The authority rejects the used number, and the library turns that into an authorization by
    // finding the stored voucher equal to the one sent.
    ASSERT_TRUE(reenvio.ok) << reenvio.error;
    EXPECT_EQ(valor(reenvio.xml, "RESULTADO"), "A") << reenvio.xml;
    EXPECT_EQ(valor(reenvio.xml, "RESULTADO", 1), "A");
    EXPECT_EQ(valor(reenvio.xml, "MOTIVO", 1), "");
    EXPECT_EQ(valor(reenvio.xml, "CAE"), caeGuardado(1, 1));
    EXPECT_EQ(valor(reenvio.xml, "IDLOT"), "9");
    // Still one after two sends of the same lot.
    EXPECT_EQ(sim_->contador("authorized"), 1);

    // A different voucher under a number already used is not given that CAE.
    const Resultado otro =
        autorizar(lote(10, {con(factura(1), {{"IMP_TOTAL", "242"}, {"IMP_NETO", "200"}, {"IMPTO_LIQ", "42"}})}));
    // The number matches but the amounts do not (242 instead of 121), so the rejection stands with
    // a text that explains it, and no CAE is handed over.
    ASSERT_TRUE(otro.ok) << otro.error;
    EXPECT_EQ(valor(otro.xml, "RESULTADO", 1), "R");
    EXPECT_EQ(valor(otro.xml, "CAE"), "");
    EXPECT_NE(valor(otro.xml, "MOTIVO", 1).find("ya fue autorizado por la A.F.I.P. para un comprobante distinto"),
              std::string::npos);
    EXPECT_EQ(sim_->contador("authorized"), 1);
}

// An answer that does not bring one detail per voucher sent is not believed, whatever CAE it
// carries; the voucher was authorized all the same, and its resend gets the CAE the authority keeps.
TEST_F(BibliotecaTest, AnAnswerWithAVoucherTwiceOrNotSentIsRefusedAndTheResendGetsTheRealCae)
{
    ASSERT_TRUE(autenticar().ok);
    struct Caso {
        const char* control;
        const char* motivo;
    };
    // Each case authorizes one voucher, so the case's position is also its number. The second one
    // sends number 2, and the foreign detail in its answer is number 3.
    const Caso casos[] = {
        {"doubled=1", "trae dos veces el comprobante de tipo 1 0001-00000001"},
        {"unsent=1", "trae el comprobante de tipo 1 0001-00000003, que no se envió"},
        {"missing=1", "trae 0 resultados y se envió 1 comprobante (CantReg 1)"},
    };
    // Serves as the voucher's number, as part of the lot's identifier and as the count of
    // authorized vouchers expected so far.
    long long numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.control);
        ++numero;
        sim_->control(c.control);
        const std::string enviado = lote(20 + numero, {factura(numero)});
        const Resultado r = autorizar(enviado);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("a FECAESolicitar no es confiable: " + std::string(c.motivo)), std::string::npos)
            << r.error;
        EXPECT_NE(r.error.find("el próximo pedido recupera el C.A.E. si fue otorgado"), std::string::npos) << r.error;
        // The CAE of a doubtful answer must not reach the program, not even in a call that reports
        // failure.
        EXPECT_EQ(r.xml, enviado) << "nothing of that answer reaches the lot";
        EXPECT_EQ(sim_->contador("authorized"), numero) << "the authority authorized it";

        const Resultado reenvio = autorizar(enviado);
        ASSERT_TRUE(reenvio.ok) << reenvio.error;
        EXPECT_EQ(valor(reenvio.xml, "RESULTADO", 1), "A") << reenvio.xml;
        const std::string real = caeGuardado(1, numero);
        EXPECT_TRUE(std::regex_match(real, std::regex("[0-9]{14}"))) << real;
        // Fourteen ones would pass the pattern above as well, so they are ruled out separately.
        EXPECT_NE(real, "11111111111111");
        EXPECT_EQ(valor(reenvio.xml, "CAE"), real);
        EXPECT_EQ(sim_->contador("authorized"), numero);
    }
}

// A lot of several vouchers is one request of their point of sale and type: each voucher gets its
// own result and CAE, and one rejected rejects the later ones, which are not looked up.
TEST_F(BibliotecaTest, AnswersEachVoucherOfALotOfSeveral)
{
    ASSERT_TRUE(autenticar().ok);
    sim_->control("receptor=20111111112:inactivo");
    struct Caso {
        const char* nombre;
        // One map per voucher, holding the fields that differ from the standard invoice; an empty
        // map leaves it as it is.
        std::vector<std::map<std::string, std::string>> cambios;  // of each invoice, numbered from 1
        const char* lote;                                         // the lot's RESULTADO
        std::vector<std::string> motivos;                         // the start of each voucher's MOTIVO; "": authorized
        // 0 when nothing is rejected for its number. With a rejected voucher followed by others
        // the library asks for the last number once, however many follow.
        int ultimos;                                              // FECompUltimoAutorizado the answer costs
    };
    // The common start for the vouchers after a rejected one. The cases add the place of that
    // voucher in the request, for example "2 de esta", because the later ones fail on account of
    // it and not of their own data.
    const std::string siguiente = "10016: El numero o fecha del comprobante no se corresponde con el proximo a "
                                  "autorizar: el comprobante ";
    // clang-format off
    const Caso casos[] = {
        {"tres autorizados", {{}, {}, {}}, "A", {"", "", ""}, 0},
        {"el del medio con una CUIT inválida", {{}, {{"NRO_DOC", "30500010911"}}, {}}, "P",
         {"", "10015: ", siguiente + "2 de esta solicitud fue rechazado"}, 1},
        {"el del medio a un receptor inactivo", {{}, {{"NRO_DOC", "20111111112"}}, {}, {}}, "P",
         {"", "10247: ", siguiente + "2 de esta", siguiente + "2 de esta"}, 1},
        {"el primero rechazado", {{{"NRO_DOC", "30500010911"}}, {}}, "R", {"10015: ", siguiente + "1 de esta"}, 1},
    };
    // clang-format on
    int pto = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++pto;  // each case starts its own numbers
        std::vector<Item> items;
        // The number comes from the size before the insertion, so it runs from 1. The point of
        // sale is applied last, over the case's own changes.
        for (const auto& cambios : c.cambios)
            items.push_back(con(con(factura(static_cast<long long>(items.size() + 1)), cambios),
                                {{"PUNTO_VTA", std::to_string(pto)}}));
        const int ultimos = pedidos(*sim_, "FECompUltimoAutorizado");
        const int consultas = pedidos(*sim_, "FECompConsultar");
        const Resultado r = autorizar(lote(40 + pto, items));
        ASSERT_TRUE(r.ok) << r.error;
        // "A" when every voucher is authorized, "R" when none is and "P" when the lot is mixed.
        EXPECT_EQ(valor(r.xml, "RESULTADO"), c.lote) << r.xml;
        // Before looking the vouchers up here.
        EXPECT_EQ(pedidos(*sim_, "FECompUltimoAutorizado") - ultimos, c.ultimos);
        EXPECT_EQ(pedidos(*sim_, "FECompConsultar"), consultas) << "nothing of theirs was authorized";

        const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", pki() + "/ca.pem");
        EXPECT_EQ(valor(pedido.cuerpo, "CantReg"), std::to_string(items.size())) << "one request for the lot";
        EXPECT_EQ(valor(pedido.cuerpo, "PtoVta"), std::to_string(pto));
        std::set<std::string> caes;
        // RESULTADO and MOTIVO also exist for the lot, so voucher i is at i + 1 there, and at i
        // for CAE.
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const bool autorizado = c.motivos[i].empty();
            EXPECT_EQ(valor(r.xml, "RESULTADO", i + 1), autorizado ? "A" : "R");
            EXPECT_EQ(valor(r.xml, "MOTIVO", i + 1).rfind(c.motivos[i], 0), 0u) << valor(r.xml, "MOTIVO", i + 1);
            EXPECT_EQ(valor(r.xml, "CAE", i), autorizado ? caeGuardado(1, static_cast<long long>(i + 1), pto) : "");
            if (autorizado)
                caes.insert(valor(r.xml, "CAE", i));
        }
        // The set drops repeated values, so equal sizes prove that the authorized vouchers have
        // different CAEs.
        EXPECT_EQ(caes.size(), static_cast<size_t>(std::count(c.motivos.begin(), c.motivos.end(), "")));
    }
}

// The checks of an answer hold for a lot of several vouchers: one detail for each voucher sent,
// as many as CantReg. The resend recovers every CAE the authority kept.
TEST_F(BibliotecaTest, ABatchAnswerThatDoesNotMatchTheLotIsRefusedAndTheResendGetsEachRealCae)
{
    ASSERT_TRUE(autenticar().ok);
    struct Caso {
        const char* control;
        const char* motivo;
    };
    // Each case uses its own point of sale with numbers 1 to 3. The second case is therefore at
    // 0002, and the detail that was not sent is number 4.
    const Caso casos[] = {
        {"doubled=1", "trae dos veces el comprobante de tipo 1 0001-00000001"},
        {"unsent=1", "trae el comprobante de tipo 1 0002-00000004, que no se envió"},
        {"missing=1", "trae 2 resultados y se enviaron 3 comprobantes (CantReg 3)"},
    };
    int pto = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.control);
        ++pto;
        std::vector<Item> items;
        for (long long n = 1; n <= 3; ++n)
            items.push_back(con(factura(n), {{"PUNTO_VTA", std::to_string(pto)}}));
        const std::string enviado = lote(60 + pto, items);
        sim_->control(c.control);
        const Resultado r = autorizar(enviado);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("a FECAESolicitar no es confiable: " + std::string(c.motivo)), std::string::npos)
            << r.error;
        EXPECT_EQ(r.xml, enviado) << "nothing of that answer reaches the lot";
        // Accumulates over the cases: 3, 6 and 9.
        EXPECT_EQ(sim_->contador("authorized"), 3 * pto) << "the authority authorized them";

        // Read before the resend and before the direct lookups further down, which count as the
        // same operation.
        const int consultas = pedidos(*sim_, "FECompConsultar");
        const Resultado reenvio = autorizar(enviado);
        ASSERT_TRUE(reenvio.ok) << reenvio.error;
        // One lookup for each voucher of the lot, as all three had been authorized.
        EXPECT_EQ(pedidos(*sim_, "FECompConsultar") - consultas, 3);
        EXPECT_EQ(valor(reenvio.xml, "RESULTADO"), "A") << reenvio.xml;
        std::set<std::string> caes;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(valor(reenvio.xml, "RESULTADO", i + 1), "A");
            const std::string real = caeGuardado(1, static_cast<long long>(i + 1), pto);
            EXPECT_NE(real, "11111111111111");
            EXPECT_EQ(valor(reenvio.xml, "CAE", i), real);
            caes.insert(real);
        }
        EXPECT_EQ(caes.size(), 3u);
        // The resend added nothing to the authority's count.
        EXPECT_EQ(sim_->contador("authorized"), 3 * pto);
    }
}

// A lot of several vouchers whose answer is lost: its resend is refused number by number (10016),
// the library asks for the last number once and looks up each voucher the authority reached, and
// gets each CAE once.
TEST_F(BibliotecaTest, RecoversEachCaeOfALostBatchAnswerOnce)
{
    ASSERT_TRUE(autenticar().ok);
    struct Caso {
        const char* nombre;
        std::vector<std::map<std::string, std::string>> cambios;
        std::vector<std::string> resultados;
        // Lookups the resend costs. The last number tells how far the authority got: 3 in the
        // first case; in the second it stopped at 1, so vouchers 2 and 3 are known to be
        // unauthorized without asking.
        int consultas;
    };
    const Caso casos[] = {
        {"tres autorizados", {{}, {}, {}}, {"A", "A", "A"}, 3},
        {"el del medio rechazado", {{}, {{"NRO_DOC", "30500010911"}}, {}}, {"A", "R", "R"}, 1},
    };
    int pto = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++pto;
        std::vector<Item> items;
        for (const auto& cambios : c.cambios)
            items.push_back(con(con(factura(static_cast<long long>(items.size() + 1)), cambios),
                                {{"PUNTO_VTA", std::to_string(pto)}}));
        const std::string enviado = lote(70 + pto, items);
        const int autorizados = sim_->contador("authorized");
        // The vouchers the authority authorized before the answer was lost, taken from the results
        // expected after the resend.
        const int alcanzados = static_cast<int>(std::count(c.resultados.begin(), c.resultados.end(), "A"));
        sim_->control("drop=1");
        const Resultado perdido = autorizar(enviado);
        EXPECT_FALSE(perdido.ok);
        EXPECT_NE(perdido.error.find("no respondió"), std::string::npos) << perdido.error;
        EXPECT_EQ(sim_->contador("authorized") - autorizados, alcanzados);

        const int ultimos = pedidos(*sim_, "FECompUltimoAutorizado");
        const int consultas = pedidos(*sim_, "FECompConsultar");
        const Resultado reenvio = autorizar(enviado);
        ASSERT_TRUE(reenvio.ok) << reenvio.error;
        // Asked once for the lot, not once per voucher.
        EXPECT_EQ(pedidos(*sim_, "FECompUltimoAutorizado") - ultimos, 1);
        EXPECT_EQ(pedidos(*sim_, "FECompConsultar") - consultas, c.consultas);
        std::set<std::string> caes;
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // The rejected voucher and the one behind it stay rejected after the resend; recovery
            // touches those the authority had stored.
            EXPECT_EQ(valor(reenvio.xml, "RESULTADO", i + 1), c.resultados[i]) << reenvio.xml;
            if (c.resultados[i] == "A") {
                EXPECT_EQ(valor(reenvio.xml, "MOTIVO", i + 1), "");
                EXPECT_EQ(valor(reenvio.xml, "CAE", i), caeGuardado(1, static_cast<long long>(i + 1), pto));
                caes.insert(valor(reenvio.xml, "CAE", i));
            } else {
                EXPECT_EQ(valor(reenvio.xml, "CAE", i), "");
            }
        }
        EXPECT_EQ(caes.size(), static_cast<size_t>(alcanzados)) << "each CAE once";
        EXPECT_EQ(sim_->contador("authorized") - autorizados, alcanzados) << "nothing authorized twice";
    }
}

// What the authority knows of the receiver: an inactive CUIT rejects all but credit notes; an
// unreliable or deceased one is an observation of an authorized voucher.
TEST_F(BibliotecaTest, ReportsTheReceiversStandingWithTheVoucher)
{
    struct Caso {
        const char* nombre;
        const char* estado;
        Item item;
        const char* resultado;
        const char* motivo;  // its start
    };
    // Number 1 of type 1 appears twice because the first case is rejected and leaves it free; the
    // unreliable receiver then uses it and the deceased one takes 2. The credit note has numbers
    // of its own.
    const Caso casos[] = {
        {"inactivo", "inactivo", factura(1), "R", "10247: El CUIT del receptor no se encuentra activo"},
        {"inactivo, nota de crédito", "inactivo", con(factura(1), {{"TIPO_CBTE", "3"}}), "A", ""},
        {"no confiable", "no_confiable", factura(1), "A", "10248: El receptor del comprobante se encuentra registrado"},
        {"fallecido", "fallecido", factura(2), "A",
         "10249: El receptor del comprobante se encuentra registrado como fallecido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        sim_->control(std::string("receptor=30500010912:") + c.estado);
        const Resultado r = autorizar(lote(80, {c.item}));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(valor(r.xml, "RESULTADO", 1), c.resultado) << r.xml;
        EXPECT_EQ(valor(r.xml, "MOTIVO", 1).rfind(c.motivo, 0), 0u) << r.xml;
        // The code is what precedes the colon, "10247" in the first case. With an empty reason the
        // colon is not found, substr takes the whole empty text, and the field must be empty.
        EXPECT_EQ(valor(r.xml, "MOTIVO_NO_CREDITO"), std::string(c.motivo).substr(0, std::string(c.motivo).find(':')));
        EXPECT_EQ(valor(r.xml, "CAE"), *c.resultado == 'A' ? caeGuardado(std::stoi(c.item.at("TIPO_CBTE")),
                                                                         std::stoll(c.item.at("CBT_DESDE")))
                                                           : "");
    }
}

// The voucher is authorized before the library finds that the answer does not fit. The call must
// then fail without spoiling the lot, so that the program can send it again with more room.
TEST_F(BibliotecaTest, AnAnswerTooLargeForTheBufferIsRecoveredOnResend)
{
    const std::string texto = lote(11, {factura(1)});
    std::vector<char> xml(texto.begin(), texto.end());
    xml.push_back('\0');
    // Sixteen marked bytes after the capacity given to the library; a write past the end would
    // change them.
    xml.resize(xml.size() + 16, '#');
    const std::vector<char> antes = xml;
    char error[NV_AUTH_TEXT_CAPACITY] = {};
    // The capacity is just the lot and its NUL, and the answer, which adds the CAE and the
    // results, needs more.
    EXPECT_EQ(lib_->FEAutRequest(xml.data(), texto.size() + 1, error, sizeof error), 0);
    EXPECT_EQ(xml, antes) << "neither the text nor the bytes after its capacity change";
    EXPECT_NE(std::string(error).find("no cabe"), std::string::npos) << error;

    const Resultado r = autorizar(texto);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(valor(r.xml, "RESULTADO", 1), "A");
    EXPECT_EQ(valor(r.xml, "CAE"), caeGuardado(1, 1));
    // The second call recovered the voucher of the first instead of authorizing another.
    EXPECT_EQ(sim_->contador("authorized"), 1);
}

TEST_F(BibliotecaTest, SmallBuffersAreAnsweredFalseWithoutOverflow)
{
    // "OK" and its NUL need 3 bytes: they fit in 8 but not in the 2 of `db`. One output that is
    // too small must stop the others as well.
    char app[8], db[2], auth[8];
    std::memset(app, 'x', sizeof app);
    std::memset(db, 'x', sizeof db);
    std::memset(auth, 'x', sizeof auth);
    char error[NV_AUTH_TEXT_CAPACITY] = {};
    EXPECT_EQ(lib_->FEDummy(app, sizeof app, db, sizeof db, error, sizeof error, auth, sizeof auth), 0);
    EXPECT_NE(std::string(error).find("no cabe"), std::string::npos) << error;
    for (char c : app)
        EXPECT_EQ(c, 'x') << "no output is written when one does not fit";

    // An error text longer than its buffer is cut at a character boundary, NUL-terminated.
    char corto[12];
    std::memset(corto, '*', sizeof corto);
    // Only 8 of the 12 bytes are offered for the error, so the last four asterisks must survive.
    EXPECT_EQ(lib_->FEDummy(app, sizeof app, db, sizeof db, corto, 8, auth, sizeof auth), 0);
    EXPECT_LT(std::strlen(corto), 8u);
    EXPECT_EQ(std::string(corto + 8, 4), "****");

    // The four bytes hold "abc" and its NUL, far too few for a time. The old contents must remain.
    char gen[4] = "abc", exp[64] = {};
    EXPECT_EQ(lib_->GetAuthentication(gen, sizeof gen, exp, sizeof exp, error, sizeof error), 0);
    EXPECT_STREQ(gen, "abc");
    // A missing output pointer is answered with 0 like any other failure, not with a crash.
    EXPECT_EQ(lib_->FERecuperaLastCMPRequest(1, 1, nullptr, error, sizeof error), 0);

    char cert[4] = "ab", key[256] = {}, src[256] = {};
    // Stores a path longer than `cert`, so that reading the three values back fails for lack of
    // room.
    ASSERT_EQ(lib_->SetXMLConfigFile("/un/certificado/largo.pem", "clave.key", "origen"), 1);
    EXPECT_EQ(lib_->GetXmlConfigFile(cert, sizeof cert, key, sizeof key, src, sizeof src), 0);
    EXPECT_STREQ(cert, "ab");
    EXPECT_STREQ(key, "");
}

// Data that cannot be turned into a request is refused locally, naming the field, so that a bad
// lot costs neither a login nor a number.
TEST_F(BibliotecaTest, RefusesLotsItCannotExpressWithoutCallingTheAuthority)
{
    struct Caso {
        const char* nombre;
        std::string lote;
        const char* motivo;
    };
    // Each case spoils one thing. 31 of VAT on a net of 100 is no single rate; a total of 120 is
    // below 100 + 21; 124 leaves 3 beyond those parts, less than the 5 of IMPTO_LIQ_RNI; 20240231
    // is the 31st of February. The negative amount comes with a total of 120, which still adds up,
    // so the sign is the reason for the refusal.
    const Caso casos[] = {
        {"punto de venta no numérico", lote(1, {con(factura(1), {{"PUNTO_VTA", "0001A"}})}),
         "PUNTO_VTA debe ser un número entero y es \"0001A\""},
        {"importe no numérico", lote(1, {con(factura(1), {{"IMP_NETO", "cien"}})}), "IMP_NETO debe ser un importe"},
        {"lote no numérico", std::regex_replace(lote(1, {factura(1)}), std::regex("<IDLOT>1<"), "<IDLOT>uno<"),
         "IDLOT del lote debe ser un número entero"},
        {"puntos de venta mezclados", lote(1, {factura(1), con(factura(2), {{"PUNTO_VTA", "2"}})}),
         "mezcla puntos de venta"},
        {"varias alícuotas", lote(1, {con(factura(1), {{"IMP_TOTAL", "131"}, {"IMPTO_LIQ", "31"}})}),
         "no corresponde a una sola alícuota"},
        {"total menor que sus partes", lote(1, {con(factura(1), {{"IMP_TOTAL", "120"}})}), "es menor que la suma"},
        {"IVA a no inscriptos mayor que el resto",
         lote(1, {con(factura(1), {{"IMP_TOTAL", "124"}, {"IMPTO_LIQ_RNI", "5"}})}),
         "responsables no inscriptos (IMPTO_LIQ_RNI 5) por más"},
        {"tipo de comprobante", lote(1, {con(factura(1), {{"TIPO_CBTE", "11"}})}), "el tipo 11 no es"},
        {"servicios sin fechas", lote(1, {factura(1)}, 1), "le faltan las fechas del servicio"},
        {"fecha inválida", lote(1, {con(factura(1), {{"FECHA_CBTE", "20240231"}})}), "FECHA_CBTE debe ser una fecha"},
        {"importe negativo", lote(1, {con(factura(1), {{"IMP_TOT_CONC", "-1"}, {"IMP_TOTAL", "120"}})}),
         "no puede ser negativo"},
        {"número repetido", lote(1, {factura(1), factura(1)}), "el lote ya trae otro comprobante con ese número"},
        {"sin comprobantes", lote(1, {}), "no contiene comprobantes"},
        {"no es un lote", "esto no es XML", "no contiene un lote"},
    };
    // Nothing has logged in yet, so an unchanged count shows that not even a ticket was requested.
    const int antes = sim_->contador("requests");
    for (const Caso& c : casos) {
        const Resultado r = autorizar(c.lote);
        EXPECT_FALSE(r.ok) << c.nombre;
        EXPECT_NE(r.error.find(c.motivo), std::string::npos) << c.nombre << ": " << r.error;
        EXPECT_EQ(r.xml, c.lote) << c.nombre << ": the lot is left as it was";
    }
    EXPECT_EQ(sim_->contador("requests"), antes);
}

TEST_F(BibliotecaTest, InjectedFaultsAreFalseAnswersWithAClearText)
{
    // With the ticket at hand, the injected faults meet the invoicing service and not the login.
    ASSERT_TRUE(autenticar().ok);
    struct Caso {
        const char* control;
        const char* motivo;
    };
    // A count of 2 covers the two calls of the loop, a query and a lot. The delay is longer than
    // the configured 3 seconds and lasts until the reset.
    const Caso casos[] = {
        {"http500=2", "respondió con el error HTTP 500"},
        {"malformed=2", "no es un mensaje SOAP legible (XML mal formado)"},
        // Cut off at the cap, well before the 3 seconds of the configuration run out.
        {"oversize=2", "es demasiado grande (más de 8 MiB) y se descartó"},
        {"delay=4500", "no respondió dentro de los 3 segundos"},
    };
    for (const Caso& c : casos) {
        sim_->control(c.control);
        std::vector<Resultado> rs = {ultimo()};
        // A late answer may still authorize: only the faults that answer at once are tried with a lot.
        if (std::string(c.control) != "delay=4500")
            rs.push_back(autorizar(lote(1, {factura(1)})));
        for (const Resultado& r : rs) {
            EXPECT_FALSE(r.ok) << c.control;
            EXPECT_NE(r.error.find(c.motivo), std::string::npos) << c.control << ": " << r.error;
            sinSecretos(r.error);
        }
        // Clears whatever is left of the fault; the next call must then work with the same ticket,
        // which shows that the failure left nothing broken in the library.
        sim_->control("reset=1");
        const Resultado despues = ultimo();
        EXPECT_TRUE(despues.ok) << c.control << ": " << despues.error;
    }
    // The lots sent during the faults were not authorized, so number 1 is still free at this
    // point.
    EXPECT_EQ(sim_->contador("authorized"), 0);

    // A SOAP fault of the authority: a certificate it does not trust.
    const std::string dir = carpeta("certificado-ajeno");
    // The server is still trusted, since the authority's file keeps its default; it is the
    // client's certificate, issued by the other authority, that the service rejects.
    configurar(dir, *sim_, {}, otraPki());
    inicializar(dir);
    const Resultado r = autenticar();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("La A.F.I.P. informó una falla (ns1:cms.sign.invalid)"), std::string::npos) << r.error;
}

TEST_F(BibliotecaTest, RefusesAClientCertificateOutOfItsValidityWithoutCallingTheAuthority)
{
    constexpr long kDia = 24 * 3600;
    // The day, in local time, that lies that many seconds from now; a negative value goes back.
    // The messages name the date without the time.
    const auto fecha = [](long segundos) {
        return QDateTime::currentDateTime().addSecs(segundos).date().toString("dd/MM/yyyy").toStdString();
    };
    const std::string futura = carpeta("futura");
    // Valid from two days ahead until 400 days ahead.
    testsupport::escribirCertificado(futura + "/client.pem", futura + "/client.key", 2 * kDia, 400 * kDia);
    struct Caso {
        const char* nombre;
        std::string certificados;
        std::string error;  // its start
    };
    const Caso casos[] = {
        {"vencido", vencidaPki(),
         "El certificado " + vencidaPki() + "/client.pem venció el " + fecha(-30 * kDia) +
             ": la A.F.I.P. rechaza todo pedido firmado con él. Renuévelo ante la A.F.I.P. y configure el nuevo"},
        {"todavía no válido", futura,
         "El certificado " + futura + "/client.pem recién es válido desde el " + fecha(2 * kDia) +
             ": verifique la fecha y hora de esta computadora"},
    };
    for (const Caso& c : casos) {
        configurar(trabajo_, *sim_, {}, c.certificados);
        // The three entry points that need a ticket must give the same message, whichever the
        // program calls first.
        for (const Resultado& r : {autenticar(), ultimo(), autorizar(lote(77, {factura(1)}))}) {
            EXPECT_FALSE(r.ok) << c.nombre;
            EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.nombre << ": " << r.error;
        }
    }
    // The dates are read from the certificate on this computer, before any connection.
    EXPECT_EQ(sim_->contador("requests"), 0);
    EXPECT_EQ(sim_->contador("tickets"), 0);

    // The valid certificate works at once in the same directory, so the refusals left nothing that
    // blocks a login.
    configurar(trabajo_, *sim_);
    const Resultado r = autenticar();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(sim_->contador("tickets"), 1);
}

TEST_F(BibliotecaTest, RefusesAServerCertificateFromAnotherAuthority)
{
    // Another authority, and the system's authorities only.
    for (const std::string& ca : {otraPki() + "/ca.pem", std::string()}) {
        // The empty string gives an empty element, which means the system's authorities and not
        // the simulator's, unlike leaving the argument out.
        configurar(trabajo_, *sim_, ca);
        const Resultado r = dummy();
        EXPECT_FALSE(r.ok) << ca;
        EXPECT_NE(r.error.find("no presentó un certificado de confianza"), std::string::npos) << r.error;
    }
    // A file that cannot be read is an error with its own text. Falling back to the system's
    // authorities would hide a mistake in the path.
    configurar(trabajo_, *sim_, "/nonexistent/ca.pem");
    const Resultado sinArchivo = dummy();
    EXPECT_FALSE(sinArchivo.ok);
    EXPECT_NE(sinArchivo.error.find("No se puede leer la autoridad certificante /nonexistent/ca.pem"),
              std::string::npos)
        << sinArchivo.error;
    configurar(trabajo_, *sim_);
    const Resultado r = dummy();
    ASSERT_TRUE(r.ok) << r.error;
    // The three states the service reports, once its certificate is checked against the right
    // authority.
    EXPECT_EQ(r.xml, "OK|OK|OK");
}

// The production WSFEv1 server's TLS (DHE only, a 1024-bit group): refused at OpenSSL's
// default level with a reason that says why, accepted where the configuration says so (by
// default in production) and only for that address, always with a trusted certificate for
// the right host.
TEST_F(BibliotecaTest, ConnectsToAShortDiffieHellmanGroupOnlyWhereSaidAndStillVerifies)
{
    // Has its own state file, because the fixture's simulator is still running.
    SimuladorAfip dhe(pki(), raiz() + "/estado-dhe.xml", {"--tls", "dhe1024"});
    // An IPv4-mapped IPv6 address reaches the same server, but the certificate does not name it,
    // so a check of the host name has to fail.
    std::string mapeada = dhe.urlWsfe();
    // The same server under an address its certificate does not name.
    mapeada.replace(mapeada.find("127.0.0.1"), 9, "[::ffff:127.0.0.1]");
    const std::string corta = "más corta de lo que este sistema acepta";
    const std::string ajeno = "no presentó un certificado de confianza";
    // An empty `tls` leaves the choice to the environment: homologation refuses the short group
    // and production accepts it, while an explicit value wins over both. The last two cases show
    // that accepting the group does not relax the check of the authority or of the host name.
    const struct {
        const char* nombre;
        std::string ambiente, tls;
        std::optional<std::string> ca;
        std::string urlWsfe;
        std::string error;  // empty: connects
    } casos[] = {
        {"homologación", "homologacion", "", {}, "", corta},
        {"estándar en producción", "produccion", "estandar", {}, "", corta},
        {"producción", "produccion", "", {}, "", ""},
        {"compatible", "homologacion", "compatible", {}, "", ""},
        {"compatible, otra autoridad", "homologacion", "compatible", otraPki() + "/ca.pem", "", ajeno},
        {"compatible, otro nombre", "homologacion", "compatible", {}, mapeada, ajeno},
    };
    const std::string dir = carpeta("dhe");
    inicializar(dir);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        configurar(dir, dhe, c.ca, pki(), c.ambiente, c.tls, c.urlWsfe);
        const Resultado r = dummy();
        EXPECT_EQ(r.ok, c.error.empty()) << r.error;
        // An empty text is found in any message, so this line matters for the refusals; for the
        // others the result above decides.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        if (c.error == corta) {
            // The message has to name the setting that allows the connection.
            EXPECT_NE(r.error.find("<tlsWsfe>compatible</tlsWsfe>"), std::string::npos) << r.error;
        }
    }
    // The lower level is the WSFEv1 address's alone: the login service on the same server is refused.
    configurar(dir, dhe, {}, pki(), "produccion");
    // Production accepts the short group for the invoicing address by default, and the login goes
    // to the same server under its own address setting, so a refusal here proves that the
    // exception is not global.
    const Resultado login = autenticar();
    EXPECT_FALSE(login.ok);
    EXPECT_NE(login.error.find(corta), std::string::npos) << login.error;
}

TEST_F(BibliotecaTest, ConfigurationRoundTrip)
{
    const std::string dir = carpeta("nueva");
    // There is no configuration file in this directory yet, and reading it must still succeed.
    inicializar(dir);
    // Filled beforehand, so that the empty texts below prove that the library wrote them.
    char cert[512] = "x", key[512] = "x", src[512] = "x";
    ASSERT_EQ(lib_->GetXmlConfigFile(cert, sizeof cert, key, sizeof key, src, sizeof src), 1);
    EXPECT_STREQ(cert, "");
    EXPECT_STREQ(key, "");
    EXPECT_STREQ(src, "");

    // Accents, an ampersand and angle brackets: values that come back wrong unless they are
    // escaped in the XML and kept as UTF-8.
    ASSERT_EQ(lib_->SetXMLConfigFile("/certificados/facturación ñ.pem", "clave&privada.key",
                                     "SERIALNUMBER=CUIT 20111111112, CN=<facturación>"),
              1);
    ASSERT_EQ(lib_->GetXmlConfigFile(cert, sizeof cert, key, sizeof key, src, sizeof src), 1);
    EXPECT_STREQ(cert, "/certificados/facturación ñ.pem");
    EXPECT_STREQ(key, "clave&privada.key");
    EXPECT_STREQ(src, "SERIALNUMBER=CUIT 20111111112, CN=<facturación>");
    pugi::xml_document d;
    ASSERT_TRUE(d.load_file((dir + "/RaDavivaruriZaradOrEvezode.xml").c_str()));
    // A file created from nothing names homologation, so a new installation does not start on the
    // production service.
    EXPECT_STREQ(d.child("configuracion").child_value("ambiente"), "homologacion");

    // Storing the three values keeps the rest of an existing file.
    inicializar(trabajo_);
    ASSERT_EQ(lib_->SetXMLConfigFile((pki() + "/client.pem").c_str(), (pki() + "/client.key").c_str(),
                                     "serialNumber=CUIT 20111111112,CN=facturacion"),
              1);
    ASSERT_TRUE(d.load_file((trabajo_ + "/RaDavivaruriZaradOrEvezode.xml").c_str()));
    // The address and the time limit were not part of the call and must survive the rewriting of
    // the file.
    EXPECT_EQ(d.child("configuracion").child_value("urlWsfe"), sim_->urlWsfe());
    EXPECT_STREQ(d.child("configuracion").child_value("segundosTotal"), "3");
    EXPECT_STREQ(d.child("configuracion").child_value("origen"), "serialNumber=CUIT 20111111112,CN=facturacion");
    // The rewritten file is good for a real login, not just for reading back.
    const Resultado r = autenticar();
    EXPECT_TRUE(r.ok) << r.error;

    // An unknown environment is refused rather than replaced by one of the two.
    configurar(trabajo_, *sim_, {}, pki(), "pruebas");
    const Resultado malo = dummy();
    EXPECT_FALSE(malo.ok);
    EXPECT_NE(malo.error.find("debe ser homologacion o produccion"), std::string::npos) << malo.error;
}

// The ticket folder, the refusal's length and whether to wait for it are kept when the program
// stores the certificate, and a value the library cannot use stops before any request.
TEST_F(BibliotecaTest, KeepsTheLoginSettingsAndRefusesInvalidOnes)
{
    const std::string compartida = carpeta("tickets-compartidos");
    configurar(trabajo_, *sim_, {}, pki(), "homologacion", {}, {},
               "  <carpetaTickets>" + compartida +
                   "</carpetaTickets>\n  <segundosBloqueoIngreso>30</segundosBloqueoIngreso>\n" + kSinReintento);
    // Rewrites the file with the certificate's values; the settings checked below are not
    // arguments of this call.
    ASSERT_EQ(lib_->SetXMLConfigFile((pki() + "/client.pem").c_str(), (pki() + "/client.key").c_str(), ""), 1);
    pugi::xml_document d;
    ASSERT_TRUE(d.load_file((trabajo_ + "/RaDavivaruriZaradOrEvezode.xml").c_str()));
    EXPECT_EQ(d.child("configuracion").child_value("carpetaTickets"), compartida);
    EXPECT_STREQ(d.child("configuracion").child_value("segundosBloqueoIngreso"), "30");
    EXPECT_STREQ(d.child("configuracion").child_value("reintentarIngreso"), "0");
    ASSERT_TRUE(autenticar().ok);
    // The setting kept is also the one in use: the ticket lands in the shared folder and not in
    // the working directory.
    EXPECT_TRUE(fs::exists(cache(compartida)));
    EXPECT_FALSE(fs::exists(cache(trabajo_)));

    struct Caso {
        const char* extra;
        const char* motivo;
    };
    // A word where 1 or 0 is expected, a window of zero seconds and a window that is not a number.
    const Caso casos[] = {
        {"<reintentarIngreso>si</reintentarIngreso>", "<reintentarIngreso>: se espera 1 (sí) o 0 (no)"},
        {"<segundosBloqueoIngreso>0</segundosBloqueoIngreso>", "<segundosBloqueoIngreso>: se esperan segundos"},
        {"<segundosBloqueoIngreso>dos</segundosBloqueoIngreso>", "<segundosBloqueoIngreso>: se esperan segundos"},
    };
    const int antes = sim_->contador("requests");
    for (const Caso& c : casos) {
        // The file no longer names the shared folder, so the ticket stored there is out of reach.
        // The values are refused before the library tries to get another.
        configurar(trabajo_, *sim_, {}, pki(), "homologacion", {}, {}, c.extra);
        const Resultado r = ultimo();
        EXPECT_FALSE(r.ok) << c.extra;
        EXPECT_NE(r.error.find(c.motivo), std::string::npos) << r.error;
    }
    EXPECT_EQ(sim_->contador("requests"), antes);
}

// Checks the messages really sent against the service descriptions, since the simulator might
// accept what the authority would not.
TEST_F(BibliotecaTest, SendsSoapThatFollowsTheServiceSchema)
{
    // Without the description there is nothing to check against, so the test stops here.
    ASSERT_TRUE(fs::exists(authtest::wsdlWsfe())) << authtest::wsdlWsfe();
    ASSERT_TRUE(dummy().ok);
    ASSERT_TRUE(autorizar(lote(1,
                               {con(factura(1), {{"TIPO_CBTE", "3"},
                                                 {"FECHA_SERV_DESDE", hoy(-2)},
                                                 {"FECHA_SERV_HASTA", hoy()},
                                                 {"FECHA_VENC_PAGO", hoy(5)}})},
                               1))
                    .ok);
    // The lost answer and the resend make the library ask for the last number and look the voucher
    // up, which puts those two operations among the requests checked below.
    sim_->control("drop=1");
    // The result is ignored because this call is meant to lose its answer; the next one must
    // succeed.
    autorizar(lote(2, {con(factura(2), {{"TIPO_CBTE", "3"}})}));
    ASSERT_TRUE(autorizar(lote(2, {con(factura(2), {{"TIPO_CBTE", "3"}})})).ok);
    for (const char* op : {"FEDummy", "FECAESolicitar", "FECompUltimoAutorizado", "FECompConsultar"}) {
        const auto r = authtest::post(sim_->base() + "/control/last/" + op, "", pki() + "/ca.pem");
        // An operation that was not sent has no stored request, and without this check it would
        // pass unexamined.
        ASSERT_EQ(r.status, 200) << op << " was not sent";
        for (const auto& e : authtest::validarSobre(authtest::wsdlWsfe(), r.cuerpo))
            ADD_FAILURE() << op << ": " << e;
    }
    // The login belongs to another service and is checked against its own description.
    const auto login = authtest::post(sim_->base() + "/control/last/loginCms", "", pki() + "/ca.pem");
    for (const auto& e : authtest::validarSobre(authtest::wsdlWsaa(), login.cuerpo))
        ADD_FAILURE() << "loginCms: " << e;

    // The check itself sees order and missing elements.
    const auto pedido = authtest::post(sim_->base() + "/control/last/FECAESolicitar", "", pki() + "/ca.pem");
    // Swaps DocTipo and DocNro, so the content is the same and the order is wrong.
    const std::string desordenado =
        std::regex_replace(pedido.cuerpo, std::regex("(<DocTipo>[0-9]+</DocTipo>)(<DocNro>[0-9]+</DocNro>)"), "$2$1");
    // If the pattern had matched nothing, the text would be the valid request, and the next check
    // would blame the validator.
    ASSERT_NE(desordenado, pedido.cuerpo);
    EXPECT_FALSE(authtest::validarSobre(authtest::wsdlWsfe(), desordenado).empty());
    // Removes the element CantReg, to see that one missing element is enough for an error.
    const std::string incompleto = std::regex_replace(pedido.cuerpo, std::regex("<CantReg>[0-9]+</CantReg>"), "");
    EXPECT_FALSE(authtest::validarSobre(authtest::wsdlWsfe(), incompleto).empty());
}

}  // namespace
