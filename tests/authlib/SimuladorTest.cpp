// The simulator on its own: spoken to with hand-written SOAP, as a third-party client would.
#include "ValidadorWsdl.h"

#include "support/CertificadoPrueba.h"
#include "support/Entorno.h"
#include "support/SimuladorAfip.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace {

using authtest::hoy;

using authtest::SimuladorAfip;

const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kWsfe = "http://ar.gov.afip.dif.FEV1/";

// Formats the moment that lies the given number of seconds from now, so -600 is ten minutes ago
// and 600 ten minutes ahead.
std::string fechaXsd(long desplazamiento)
{
    const std::time_t t = std::time(nullptr) + desplazamiento;
    // The time is broken down in UTC because the format ends in a literal Z; local time here would
    // shift the ticket's validity by the zone's offset.
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Builds the login ticket request that login() and the refusal tests sign. The two offsets go to
// fechaXsd(), so the defaults give a request generated ten minutes ago that expires in ten
// minutes. The id is the clock modulo 100000, so two requests made in the same second share it.
// The service name is inserted without escaping.
std::string tra(const std::string& servicio, long gen = -600, long exp = 600)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><loginTicketRequest version=\"1.0\"><header>"
           "<destination>cn=wsaa,o=afip,c=ar,serialNumber=CUIT 33693450239</destination>"
           "<uniqueId>" +
           std::to_string(std::time(nullptr) % 100000) +
           "</uniqueId>"
           "<generationTime>" +
           fechaXsd(gen) + "</generationTime><expirationTime>" + fechaXsd(exp) + "</expirationTime></header><service>" +
           servicio + "</service></loginTicketRequest>";
}

// Wraps a CMS in the loginCms call. The text is pasted in as it is, so the caller must pass
// something that is valid as element content, as base64 is.
std::string loginCms(const std::string& cms)
{
    return "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 +
           "\" xmlns:wsaa=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><soapenv:Body><wsaa:loginCms><wsaa:in0>" +
           cms + "</wsaa:in0></wsaa:loginCms></soapenv:Body></soapenv:Envelope>";
}

// The operation element declares the ar prefix, so the fragments passed as interior must use that
// prefix and cannot be parsed on their own. Nothing is escaped or reordered, which lets a test
// send elements in a wrong order or number.
std::string sobreWsfe(const std::string& op, const std::string& interior)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap11 +
           "\"><soap:Body><ar:" + op + " xmlns:ar=\"" + kWsfe + "\">" + interior + "</ar:" + op +
           "></soap:Body></soap:Envelope>";
}

// One Tributo (99: "Otro") of an amount on a base of 100.
std::string tributo(const std::string& importe, const std::string& id = "99")
{
    // The base of 100 and the rate of 3 stay fixed while the amount varies, so tributo("3") agrees
    // with its rate and tributo("2") does not. The tests still expect lines of 1.5 and 2 to be
    // authorized, so their sum is what counts against ImpTrib.
    return "<ar:Tributo><ar:Id>" + id +
           "</ar:Id><ar:Desc>Percepciones</ar:Desc><ar:BaseImp>100</ar:BaseImp><ar:Alic>3</ar:Alic>"
           "<ar:Importe>" +
           importe + "</ar:Importe></ar:Tributo>";
}

// What ticket() takes out of a login answer and auth() sends back. Both halves must come from the
// same login for a call to be accepted.
struct Ticket {
    std::string token, sign;
};

// A voucher detail in the schema's element order.
struct Detalle {
    // The defaults describe a voucher the simulator authorizes as number 1 of type 1, so a test
    // changes just the fields it is about. A new default that breaks a rule would make nearly all
    // the tests fail at once.
    int concepto = 1, docTipo = 80;
    long long docNro = 30500010912LL;
    // Both ends of the number range. They are equal for a single voucher, so a test that moves one
    // must move the other: leaving hasta at 1 with desde at 2 would send a backward range.
    long long desde = 1, hasta = 1;
    std::string fecha = hoy();
    // Amounts are kept as text so that a test controls exactly what is sent, such as "124.5". The
    // total must equal the sum of the others: 0 + 100 + 0 + 0 + 21 = 121.
    std::string total = "121", conc = "0", neto = "100", opEx = "0", trib = "0", iva = "21";
    std::string serv;  // FchServDesde/Hasta/VtoPago when not empty
    std::string monId = "PES", monCotiz = "1";
    std::string mismaMoneda;      // CanMisMonExt when not empty
    std::string condicion = "1";  // CondicionIVAReceptorId, absent when empty
    std::string tributos;         // Tributos content
    // Must agree with neto and iva above: rate 5 is the 21% one, and 21% of 100 is 21. A test that
    // changes the VAT amount has to rewrite this fragment too.
    std::string alicuotas =
        "<ar:AlicIva><ar:Id>5</ar:Id><ar:BaseImp>100</ar:BaseImp><ar:Importe>21</ar:Importe></ar:AlicIva>";
    std::string periodo;  // PeriodoAsoc content

    // Writes the detail in the sequence the simulator enforces; moving an element here would turn
    // each request into a soap:Client fault. Optional elements whose text is empty are left out
    // entirely instead of being sent empty.
    std::string xml() const
    {
        auto e = [](const std::string& n, const std::string& v) { return "<ar:" + n + ">" + v + "</ar:" + n + ">"; };
        std::string s = e("Concepto", std::to_string(concepto)) + e("DocTipo", std::to_string(docTipo)) +
                        e("DocNro", std::to_string(docNro)) + e("CbteDesde", std::to_string(desde)) +
                        e("CbteHasta", std::to_string(hasta)) + e("CbteFch", fecha) + e("ImpTotal", total) +
                        e("ImpTotConc", conc) + e("ImpNeto", neto) + e("ImpOpEx", opEx) + e("ImpTrib", trib) +
                        e("ImpIVA", iva);
        // One date fills the three service fields, so they are either all present or all absent.
        if (!serv.empty())
            s += e("FchServDesde", serv) + e("FchServHasta", serv) + e("FchVtoPago", serv);
        s += e("MonId", monId) + e("MonCotiz", monCotiz);
        if (!mismaMoneda.empty())
            s += e("CanMisMonExt", mismaMoneda);
        if (!condicion.empty())
            s += e("CondicionIVAReceptorId", condicion);
        if (!tributos.empty())
            s += e("Tributos", tributos);
        // Clearing alicuotas drops the whole Iva element while ImpIVA stays, which is how the case
        // of a net amount without VAT detail is made.
        if (!alicuotas.empty())
            s += e("Iva", alicuotas);
        if (!periodo.empty())
            s += e("PeriodoAsoc", periodo);
        return "<ar:FECAEDetRequest>" + s + "</ar:FECAEDetRequest>";
    }
};

// Fixture for all the tests. The certificates are made once and shared by the suite, while each
// test gets its own environment, state file and running simulator. The helpers go from raw posts
// (wsaa, wsfe) to whole steps (ticket, solicitar, ultimo), then to readers that pull values out of
// the answers.
class SimuladorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come first: pki(), otraPki() and vencidaPki() build their paths from this directory
        // and would dereference a null pointer before it exists.
        pkis_ = new QTemporaryDir;
        authtest::crearPki(pki());
        authtest::crearPki(otraPki(), 20111111112LL);
        // The negative validity gives client certificates that have already expired although their
        // own authority signed them, as the expired-certificate test needs.
        authtest::crearPki(vencidaPki(), 20111111112LL, -30);
    }
    // Destroying the temporary directory removes the keys and certificates from disk. No fixture
    // object is alive by then, so no simulator of the suite still uses them.
    static void TearDownTestSuite() { delete pkis_; }
    static std::string pki() { return pkis_->filePath("pki").toStdString(); }
    static std::string otraPki() { return pkis_->filePath("otra").toStdString(); }
    static std::string vencidaPki() { return pkis_->filePath("vencida").toStdString(); }

    // Starts a simulator without extra options for every test. A test that needs options calls
    // iniciar() again, which replaces this one.
    void SetUp() override { iniciar(); }

    // Starts or restarts the simulator on the same certificates and state file, so tickets and
    // numbers given before the call are still known after it. The helpers ask sim_ for its URLs on
    // each call and so follow the new instance.
    void iniciar(const std::vector<std::string>& extra = {})
    {
        // The running simulator has to go before the next is built. Assigning the new pointer
        // directly would construct the second one first, and for a moment two processes would
        // share one state file.
        sim_.reset();
        sim_ = std::make_unique<SimuladorAfip>(pki(), estado(), extra);
    }
    // Lies in the test's own environment, so numbers and tickets do not leak between tests. The
    // journal that diario() reads is this path with ".comprobantes" added.
    std::string estado() const { return entorno_.raiz().toStdString() + "/estado.xml"; }

    // Posts to the fixture's simulator and trusts the authority in pki(). It needs a live sim_, so
    // a test that runs its own simulator has to post by hand.
    authtest::RespuestaHttp wsaa(const std::string& cms)
    {
        return authtest::post(sim_->urlWsaa(), loginCms(cms), pki() + "/ca.pem",
                              {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"\""});
    }
    // An empty accion stands for the action that matches op. Passing another one sends a header
    // that contradicts the body, which is how the SOAPAction check is tested.
    authtest::RespuestaHttp wsfe(const std::string& op, const std::string& interior, std::string accion = "")
    {
        if (accion.empty())
            accion = kWsfe + op;
        return authtest::post(sim_->urlWsfe(), sobreWsfe(op, interior), pki() + "/ca.pem",
                              {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + accion + "\""}, 5);
    }
    // A login signed with one of the client certificates of the test PKI ("client", "client2").
    authtest::RespuestaHttp login(const std::string& cliente = "client")
    {
        // A fresh request is signed each time, so its validity window starts from the current
        // clock. The name picks both the .pem and the .key, which must belong together.
        return wsaa(authtest::firmarCms(tra("wsfe"), pki() + "/" + cliente + ".pem", pki() + "/" + cliente + ".key"));
    }
    // Logs in and unpacks the ticket. A refused login is reported but does not stop the test: the
    // missing nodes read as empty strings, and the calls made with that ticket then fail as well.
    Ticket ticket(const std::string& cliente = "client")
    {
        const auto r = login(cliente);
        EXPECT_EQ(r.status, 200) << r.cuerpo;
        pugi::xml_document d, t;
        // Two parses are needed because the answer carries the ticket as escaped XML text inside
        // loginCmsReturn. Reading the text of that node undoes the escaping, and the result is a
        // document of its own with token and sign.
        d.load_string(r.cuerpo.c_str());
        t.load_string(d.select_node("//*[local-name()='loginCmsReturn']").node().child_value());
        return {t.select_node("//token").node().child_value(), t.select_node("//sign").node().child_value()};
    }
    // The default CUIT is the one the test certificates speak for. With another, a valid token and
    // sign are refused with code 601 instead of 600.
    static std::string auth(const Ticket& t, long long cuit = 20111111112LL)
    {
        return "<ar:Auth><ar:Token>" + t.token + "</ar:Token><ar:Sign>" + t.sign + "</ar:Sign><ar:Cuit>" +
               std::to_string(cuit) + "</ar:Cuit></ar:Auth>";
    }
    // The usual way to ask for a CAE: CantReg is taken from the number of details, so it agrees
    // with what is sent. The other overload does the posting.
    authtest::RespuestaHttp solicitar(const Ticket& t, const std::vector<Detalle>& dets, int tipo = 1, int pto = 1)
    {
        std::string det;
        for (const auto& d : dets)
            det += d.xml();
        return solicitar(t, det, dets.size(), tipo, pto);
    }
    // Takes the details as raw text and the count apart, so that a test can send a CantReg that
    // disagrees with the details, or details whose elements have been moved.
    authtest::RespuestaHttp solicitar(const Ticket& t, const std::string& det, size_t cantidad, int tipo = 1,
                                      int pto = 1)
    {
        return wsfe("FECAESolicitar", auth(t) + "<ar:FeCAEReq><ar:FeCabReq><ar:CantReg>" + std::to_string(cantidad) +
                                          "</ar:CantReg><ar:PtoVta>" + std::to_string(pto) +
                                          "</ar:PtoVta><ar:CbteTipo>" + std::to_string(tipo) +
                                          "</ar:CbteTipo></ar:FeCabReq><ar:FeDetReq>" + det +
                                          "</ar:FeDetReq></ar:FeCAEReq>");
    }
    // Returns the text of the first element with that local name in document order, whatever its
    // prefix. An absent element and an empty one both give "", so comparing with "" cannot tell
    // them apart.
    static std::string valor(const std::string& xml, const std::string& local)
    {
        pugi::xml_document d;
        d.load_string(xml.c_str());
        return d.select_node(("//*[local-name()='" + local + "']").c_str()).node().child_value();
    }
    // The texts of the Code children of every item of a list (Err, Evt, Obs).
    static std::vector<std::string> codigos(const std::string& xml, const std::string& item)
    {
        pugi::xml_document d;
        d.load_string(xml.c_str());
        std::vector<std::string> r;
        // Only Code elements directly under the item count, so codes of other lists in the same
        // answer stay out. No match gives an empty vector, which the tests compare to show that
        // there were no errors.
        for (const auto& n : d.select_nodes(("//*[local-name()='" + item + "']/*[local-name()='Code']").c_str()))
            r.push_back(n.node().child_value());
        return r;
    }
    // Checks an answer against the service's WSDL. Each violation is added as a separate non-fatal
    // failure, so one run shows all of them and the test goes on.
    static void conformeAlEsquema(const authtest::RespuestaHttp& r, const std::string& nombre)
    {
        EXPECT_EQ(r.status, 200) << nombre << ": " << r.error << r.cuerpo;
        for (const auto& e : authtest::validarSobre(authtest::wsdlWsfe(), r.cuerpo))
            ADD_FAILURE() << nombre << ": " << e << "\n" << r.cuerpo;
    }
    // Asks for the last authorized number of point of sale 1, which is 0 before the first voucher.
    // If the answer has no CbteNro, std::stoll gets an empty string and throws, which ends the
    // test.
    long long ultimo(const Ticket& t, int tipo = 1)
    {
        return std::stoll(valor(wsfe("FECompUltimoAutorizado", auth(t) + "<ar:PtoVta>1</ar:PtoVta><ar:CbteTipo>" +
                                                                   std::to_string(tipo) + "</ar:CbteTipo>")
                                    .cuerpo,
                                "CbteNro"));
    }

    // "NRO CAE" of each voucher of a point of sale and type in the journal of authorized vouchers.
    std::vector<std::string> diario(int pto, int tipo) const
    {
        // The journal holds one XML element per line, so each line is parsed as a document of its
        // own. It is read while the simulator runs, which relies on a voucher being written before
        // its answer is sent.
        std::ifstream in(estado() + ".comprobantes");
        std::vector<std::string> r;
        std::string linea;
        while (std::getline(in, linea)) {
            pugi::xml_document d;
            d.load_string(linea.c_str());
            const pugi::xml_node c = d.child("comprobante");
            if (c.attribute("ptoVta").as_int() == pto && c.attribute("cbteTipo").as_int() == tipo)
                r.push_back(std::string(c.attribute("nro").value()) + " " + c.attribute("cae").value());
        }
        return r;
    }
    // "CbteDesde Resultado code code..." of each detail of an answer.
    static std::vector<std::string> detallesDe(const std::string& xml)
    {
        pugi::xml_document d;
        d.load_string(xml.c_str());
        std::vector<std::string> r;
        for (const auto& x : d.select_nodes("//*[local-name()='FECAEDetResponse']")) {
            // Looks the children up by their exact names, so this works as long as the answer's
            // elements carry no prefix. A rejected voucher 2 gives for example "2 R 10048", and an
            // authorized one without observations "1 A".
            std::string linea =
                std::string(x.node().child_value("CbteDesde")) + " " + x.node().child_value("Resultado");
            // The path is relative to this detail; starting it with // would collect the
            // observations of every detail in the answer.
            for (const auto& o : x.node().select_nodes("*[local-name()='Observaciones']/*/*[local-name()='Code']"))
                linea += " " + std::string(o.node().child_value());
            r.push_back(linea);
        }
        return r;
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. It is a
    // pointer because the directory must not be created during static initialization.
    static QTemporaryDir* pkis_;
    // Declared before sim_ on purpose of order: members are destroyed in reverse, so the simulator
    // stops before the environment that holds its state file goes away.
    testsupport::EntornoAislado entorno_;
    std::unique_ptr<SimuladorAfip> sim_;
};

QTemporaryDir* SimuladorTest::pkis_ = nullptr;

// The lock belongs to a certificate and a service, not to a CUIT: two certificates of one company
// each get a ticket, and a second login with either is refused while its first is recent.
TEST_F(SimuladorTest, IssuesOneTicketAtATimePerCertificateAndService)
{
    const Ticket t = ticket();
    EXPECT_FALSE(t.token.empty());
    EXPECT_FALSE(t.sign.empty());
    // The second computer of the same company, with its own certificate, is not locked out.
    const Ticket otro = ticket("client2");
    EXPECT_FALSE(otro.token.empty());
    EXPECT_NE(otro.token, t.token);
    for (const char* cliente : {"client", "client2"}) {
        const auto segunda = login(cliente);
        EXPECT_EQ(segunda.status, 500) << cliente;
        EXPECT_EQ(valor(segunda.cuerpo, "faultcode"), "ns1:coe.alreadyAuthenticated") << cliente;
        EXPECT_EQ(valor(segunda.cuerpo, "faultstring"),
                  "El CEE ya posee un TA valido para el acceso al WSN solicitado");
    }
    // Four logins were made but two tickets issued; the refused ones must not be counted.
    EXPECT_EQ(sim_->contador("tickets"), 2);

    // Either ticket speaks for the CUIT.
    const auto r = solicitar(otro, {Detalle{}});
    // The voucher is authorized with the second computer's ticket and then seen through the first
    // one's, so the numbers belong to the CUIT and not to the ticket.
    EXPECT_EQ(valor(r.cuerpo, "Resultado"), "A") << r.cuerpo;
    EXPECT_EQ(ultimo(t), 1);
}

// Starts the simulator from a hand-written state whose ticket names no certificate. Such a ticket
// must stay usable for calls, yet cannot block a login, since there is no certificate to match it
// with.
TEST_F(SimuladorTest, KeepsServingTicketsOfAStateWithoutCertificates)
{
    // The simulator is stopped before its state file is written by hand, so that the next one
    // starts from exactly this content.
    sim_.reset();
    // The ticket is one minute old and lasts another hour. Being well inside the default login
    // window of 600 seconds, it would block the login below if it were matched to the certificate.
    const std::string viejo =
        "<afipSim><ticket cuit=\"20111111112\" service=\"wsfe\" token=\"dG9rZW4=\" sign=\"c2lnbg==\" "
        "generado=\"" +
        std::to_string(std::time(nullptr) - 60) + "\" vence=\"" + std::to_string(std::time(nullptr) + 3600) +
        "\"/></afipSim>";
    FILE* f = std::fopen(estado().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(viejo.c_str(), f);
    std::fclose(f);
    iniciar();
    const auto r = wsfe("FECompUltimoAutorizado",
                        auth({"dG9rZW4=", "c2lnbg=="}) + "<ar:PtoVta>1</ar:PtoVta><ar:CbteTipo>1</ar:CbteTipo>");
    EXPECT_EQ(codigos(r.cuerpo, "Err"), std::vector<std::string>{}) << "the old ticket still authorizes calls";
    EXPECT_EQ(valor(r.cuerpo, "CbteTipo"), "1");
    EXPECT_EQ(login().status, 200) << "but it does not lock a certificate out";
}

// Each request breaks one thing and must be answered with its own fault code and HTTP status 500.
TEST_F(SimuladorTest, RefusesBadLoginRequests)
{
    struct Caso {
        const char* nombre;
        std::string cms;
        const char* falla;
    };
    const std::string cert = pki() + "/client.pem", key = pki() + "/client.key";
    // The windows are offsets in seconds: -1200 to -600 ended ten minutes ago, and 900 to 1800
    // begins a quarter of an hour from now. The first case signs a good request with a certificate
    // of another authority; the last signs well a document that is not a login request.
    const Caso casos[] = {
        {"otra CA", authtest::firmarCms(tra("wsfe"), otraPki() + "/client.pem", otraPki() + "/client.key"),
         "ns1:cms.sign.invalid"},
        {"no es CMS", "bm8gZXMgdW4gQ01T", "ns1:cms.bad"},
        {"servicio desconocido", authtest::firmarCms(tra("wsmtxca"), cert, key), "ns1:coe.notAuthorized"},
        {"vencido", authtest::firmarCms(tra("wsfe", -1200, -600), cert, key), "ns1:xml.expirationTime.invalid"},
        {"generado en el futuro", authtest::firmarCms(tra("wsfe", 900, 1800), cert, key),
         "ns1:xml.generationTime.invalid"},
        {"TRA ilegible", authtest::firmarCms("<otro/>", cert, key), "ns1:xml.bad"},
    };
    for (const auto& c : casos) {
        const auto r = wsaa(c.cms);
        EXPECT_EQ(r.status, 500) << c.nombre;
        EXPECT_EQ(valor(r.cuerpo, "faultcode"), c.falla) << c.nombre;
    }
    EXPECT_EQ(sim_->contador("tickets"), 0);
}

// Tells two refusals apart: an expired certificate of the simulator's own authority gets
// cms.cert.expired, while one from elsewhere gets cms.sign.invalid even though it has expired too.
TEST_F(SimuladorTest, RefusesALoginSignedWithAnExpiredCertificateOfItsAuthority)
{
    // The local simulator below uses the same state file, so the fixture's one has to stop first.
    // From here on wsaa() and login() cannot be used, because sim_ is null.
    sim_.reset();
    // This simulator takes the expired PKI as its own, so the client certificates chain to its
    // authority and their dates are the only thing wrong with them.
    SimuladorAfip sim(vencidaPki(), estado());
    const std::string ajena = entorno_.raiz().toStdString() + "/ajena";
    // The offsets are seconds: the certificate ran from 400 days ago until 30 days ago. It is not
    // signed by the simulator's authority.
    testsupport::escribirCertificado(ajena + ".pem", ajena + ".key", -400L * 24 * 3600, -30L * 24 * 3600);
    struct Caso {
        const char* nombre;
        std::string cert, key;
        const char* falla;
        const char* texto;
    };
    // The last case fixes the order of the checks: the certificate is both foreign and expired,
    // and the signature fault must win.
    const Caso casos[] = {
        {"vencido de la CA", vencidaPki() + "/client.pem", vencidaPki() + "/client.key", "ns1:cms.cert.expired",
         "Certificado expirado"},
        {"el segundo, vencido de la CA", vencidaPki() + "/client2.pem", vencidaPki() + "/client2.key",
         "ns1:cms.cert.expired", "Certificado expirado"},
        {"vencido de otra CA", ajena + ".pem", ajena + ".key", "ns1:cms.sign.invalid",
         "Firma inválida o algoritmo no soportado"},
    };
    for (const auto& c : casos) {
        // Posted by hand because the address is that of the local simulator and the authority to
        // trust for the connection is the one in vencidaPki().
        const auto r =
            authtest::post(sim.urlWsaa(), loginCms(authtest::firmarCms(tra("wsfe"), c.cert, c.key)),
                           vencidaPki() + "/ca.pem", {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"\""});
        EXPECT_EQ(r.status, 500) << c.nombre;
        EXPECT_EQ(valor(r.cuerpo, "faultcode"), c.falla) << c.nombre;
        EXPECT_EQ(valor(r.cuerpo, "faultstring"), c.texto) << c.nombre;
    }
    EXPECT_EQ(sim.contador("tickets"), 0);
}

TEST_F(SimuladorTest, AnswersDummyAndChecksTheSoapAction)
{
    const auto r = wsfe("FEDummy", "");
    ASSERT_EQ(r.status, 200) << r.error;
    EXPECT_EQ(valor(r.cuerpo, "AppServer"), "OK");
    EXPECT_EQ(valor(r.cuerpo, "DbServer"), "OK");
    EXPECT_EQ(valor(r.cuerpo, "AuthServer"), "OK");

    // Bodies in chunks, after asking to continue, as other SOAP clients send them.
    const auto troceada =
        authtest::post(sim_->urlWsfe(), sobreWsfe("FEDummy", ""), pki() + "/ca.pem",
                       {"SOAPAction: \"" + kWsfe + "FEDummy\"", "Transfer-Encoding: chunked", "Expect: 100-continue"});
    EXPECT_EQ(troceada.status, 200) << troceada.error;
    EXPECT_EQ(valor(troceada.cuerpo, "AuthServer"), "OK");

    // The body still asks for FEDummy and only the header names another operation, so the fault
    // can come from nothing but the mismatch between the two.
    const auto mala = wsfe("FEDummy", "", kWsfe + "FEDummyX");
    EXPECT_EQ(mala.status, 500);
    EXPECT_NE(valor(mala.cuerpo, "faultstring").find("SOAPAction"), std::string::npos);
}

// Starts from a valid call, which must carry no Code, and then spoils one part at a time: the
// sign, the token, the CUIT and finally the whole Auth element.
TEST_F(SimuladorTest, ChecksTokenSignAndCuitOnEveryCall)
{
    const Ticket t = ticket();
    const std::string pedido = "<ar:PtoVta>1</ar:PtoVta><ar:CbteTipo>1</ar:CbteTipo>";
    EXPECT_EQ(valor(wsfe("FECompUltimoAutorizado", auth(t) + pedido).cuerpo, "Code"), "");
    EXPECT_EQ(valor(wsfe("FECompUltimoAutorizado", auth({t.token, "otra"}) + pedido).cuerpo, "Code"), "600");
    EXPECT_EQ(valor(wsfe("FECompUltimoAutorizado", auth({"otro", t.sign}) + pedido).cuerpo, "Code"), "600");
    // Token and sign are a valid pair here but belong to another CUIT, which is code 601. The
    // calls around it fail on the ticket itself, code 600, and a missing Auth counts as such.
    EXPECT_EQ(valor(wsfe("FECompUltimoAutorizado", auth(t, 30500010912LL) + pedido).cuerpo, "Code"), "601");
    EXPECT_EQ(valor(wsfe("FECompUltimoAutorizado", pedido).cuerpo, "Code"), "600");
}

// Walks one numbering from empty to 2, with refused attempts in between, and then looks the
// vouchers up. A refusal must leave the last number where it was.
TEST_F(SimuladorTest, AuthorizesConsecutiveNumbersOnly)
{
    const Ticket t = ticket();
    EXPECT_EQ(ultimo(t), 0);
    const auto primero = solicitar(t, {Detalle{}});
    ASSERT_EQ(primero.status, 200) << primero.cuerpo;
    EXPECT_EQ(valor(primero.cuerpo, "Resultado"), "A");
    const std::string cae = valor(primero.cuerpo, "CAE");
    // A CAE is fourteen digits, the first not zero, so it keeps its length if a client handles it
    // as a number.
    EXPECT_TRUE(std::regex_match(cae, std::regex("[1-9][0-9]{13}"))) << cae;
    EXPECT_EQ(valor(primero.cuerpo, "CAEFchVto").size(), 8u);
    EXPECT_EQ(ultimo(t), 1);

    Detalle repetido;
    Detalle salteado;
    // The last authorized number is 1, so sending 1 again repeats and sending 3 skips. Both get
    // 10016, because 2 is the one number that follows.
    salteado.desde = salteado.hasta = 3;
    for (const Detalle& d : {repetido, salteado}) {
        const auto r = solicitar(t, {d});
        EXPECT_EQ(valor(r.cuerpo, "Resultado"), "R");
        EXPECT_EQ(valor(r.cuerpo, "Code"), "10016");
    }
    Detalle siguiente;
    siguiente.desde = siguiente.hasta = 2;
    EXPECT_EQ(valor(solicitar(t, {siguiente}).cuerpo, "Resultado"), "A");
    EXPECT_EQ(ultimo(t), 2);
    EXPECT_EQ(ultimo(t, 6), 0) << "each voucher type keeps its own numbers";
    EXPECT_EQ(sim_->contador("authorized"), 2);

    const auto consulta =
        wsfe("FECompConsultar", auth(t) + "<ar:FeCompConsReq><ar:CbteTipo>1</ar:CbteTipo><ar:CbteNro>1"
                                          "</ar:CbteNro><ar:PtoVta>1</ar:PtoVta></ar:FeCompConsReq>");
    // The lookup must give back the very CAE of the first answer and the total as it was sent,
    // although two requests for the same type were refused meanwhile.
    EXPECT_EQ(valor(consulta.cuerpo, "CodAutorizacion"), cae);
    EXPECT_EQ(valor(consulta.cuerpo, "ImpTotal"), "121");
    EXPECT_EQ(valor(consulta.cuerpo, "EmisionTipo"), "CAE");
    const auto noExiste =
        wsfe("FECompConsultar", auth(t) + "<ar:FeCompConsReq><ar:CbteTipo>1</ar:CbteTipo><ar:CbteNro>9"
                                          "</ar:CbteNro><ar:PtoVta>1</ar:PtoVta></ar:FeCompConsReq>");
    EXPECT_EQ(valor(noExiste.cuerpo, "Code"), "602");
}

// Each case spoils a valid detail in one respect and must be rejected with that rule's code. The
// vouchers after the loop are the valid counterparts, and show that the rejected ones used up no
// number.
TEST_F(SimuladorTest, EnforcesAmountVatAndVoucherRules)
{
    const Ticket t = ticket();
    struct Caso {
        const char* nombre;
        Detalle det;
        int tipo;
        const char* codigo;
    };
    std::vector<Caso> casos;
    // Builds a case from a fresh default detail and lets the callable change it, so cases cannot
    // affect each other. The parameter is auto because each lambda has its own type.
    auto agregar = [&](const char* n, int tipo, const char* codigo, auto cambio) {
        Detalle d;
        cambio(d);
        casos.push_back({n, d, tipo, codigo});
    };
    agregar("total que no suma", 1, "10048", [](Detalle& d) { d.total = "122"; });
    // VAT of 20 on 100 does not match the 21% rate. The total is lowered to 120 and the detail to
    // 20 as well, so the sums agree and the rate is the one rule broken.
    agregar("IVA que no es la alícuota", 1, "10051", [](Detalle& d) {
        d.iva = "20";
        d.total = "120";
        d.alicuotas =
            "<ar:AlicIva><ar:Id>5</ar:Id><ar:BaseImp>100</ar:BaseImp><ar:Importe>20</ar:Importe></ar:AlicIva>";
    });
    agregar("neto sin IVA", 1, "10070", [](Detalle& d) { d.alicuotas.clear(); });
    agregar("clase A a DNI", 1, "10013", [](Detalle& d) {
        d.docTipo = 96;
        d.docNro = 12345678;
    });
    // The last digit of a CUIT is its check digit. For 3050001091 the weighted sum is 64, 64
    // modulo 11 is 9, and 11 - 9 = 2, so a CUIT ending in 2 is valid and this one, ending in 1, is
    // not.
    agregar("CUIT inválida", 1, "10015", [](Detalle& d) { d.docNro = 30500010911LL; });
    agregar("servicios sin fechas", 1, "10036", [](Detalle& d) { d.concepto = 2; });
    agregar("productos con fechas", 1, "10035", [](Detalle& d) { d.serv = hoy(); });
    agregar("moneda desconocida", 1, "10038", [](Detalle& d) { d.monId = "XYZ"; });
    agregar("pesos a otra cotización", 1, "10039", [](Detalle& d) { d.monCotiz = "2"; });
    // The rate stays at the default 1 while the simulator quotes the dollar at 1050. CanMisMonExt
    // is given so that its absence does not add another reason to reject.
    agregar("dólares a cotización irrazonable", 1, "10119", [](Detalle& d) {
        d.monId = "DOL";
        d.mismaMoneda = "N";
    });
    // The reverse of the case above: the rate is the quoted one and the field is what is missing.
    agregar("dólares sin CanMisMonExt", 1, "10241", [](Detalle& d) {
        d.monId = "DOL";
        d.monCotiz = "1050";
    });
    agregar("nota sin comprobante asociado", 3, "10197", [](Detalle&) {});
    // A date thirty days back is refused with 10016, the same code as a number that does not
    // follow, so the code alone does not tell which of the two was wrong.
    agregar("fecha lejana", 1, "10016", [](Detalle& d) { d.fecha = hoy(-30); });
    // The total is raised to 100 + 21 + 3 = 124 so that it adds up, here and in the tribute cases
    // below that set ImpTrib. Otherwise 10048 would come along with the code under test.
    agregar("otros tributos sin detalle", 1, "10050", [](Detalle& d) {
        d.total = "124";
        d.trib = "3";
    });
    agregar("tributos que no suman", 1, "10049", [](Detalle& d) {
        d.total = "124";
        d.trib = "3";
        d.tributos = tributo("2");
    });
    // ImpTrib stays at 0 while the detail lists 3: the two must agree in both directions, not just
    // when the total of tributes is positive.
    agregar("tributo sin ImpTrib", 1, "10049", [](Detalle& d) { d.tributos = tributo("3"); });
    agregar("tributo ilegible", 1, "10054", [](Detalle& d) {
        d.total = "124";
        d.trib = "3";
        d.tributos = tributo("tres");
    });
    agregar("tributo de tipo desconocido", 1, "10054", [](Detalle& d) {
        d.total = "124";
        d.trib = "3";
        d.tributos = tributo("3", "50");
    });
    for (const auto& c : casos) {
        const auto r = solicitar(t, {c.det}, c.tipo);
        EXPECT_EQ(valor(r.cuerpo, "Resultado"), "R") << c.nombre;
        // Looks for the code anywhere in the answer, since a rejected voucher may carry others as
        // well.
        EXPECT_NE(r.cuerpo.find("<Code>" + std::string(c.codigo) + "</Code>"), std::string::npos)
            << c.nombre << r.cuerpo;
    }
    // The same type 3 that was refused above for lack of an associated voucher is accepted once it
    // gives an associated period.
    Detalle nota;
    nota.periodo = "<ar:FchDesde>" + hoy(-1) + "</ar:FchDesde><ar:FchHasta>" + hoy() + "</ar:FchHasta>";
    EXPECT_EQ(valor(solicitar(t, {nota}, 3).cuerpo, "Resultado"), "A");
    Detalle servicio;
    servicio.concepto = 2;
    servicio.serv = hoy();
    EXPECT_EQ(valor(solicitar(t, {servicio}).cuerpo, "Resultado"), "A");
    // The totals work out as 1.5 + 2 = 3.5 of tributes and 100 + 21 + 3.5 = 124.5. Number 2
    // follows the service voucher, which took number 1 of this type.
    Detalle percepcion;
    percepcion.desde = percepcion.hasta = 2;
    percepcion.total = "124.5";
    percepcion.trib = "3.5";
    percepcion.tributos = tributo("1.5") + tributo("2");
    const auto conTributos = solicitar(t, {percepcion});
    EXPECT_EQ(valor(conTributos.cuerpo, "Resultado"), "A") << conTributos.cuerpo;
    // A rate of 1048.5 is near the quoted 1050 without being equal to it, so the check must allow
    // some difference.
    Detalle dolares;
    dolares.desde = dolares.hasta = 3;
    dolares.monId = "DOL";
    dolares.monCotiz = "1048.5";
    dolares.mismaMoneda = "S";
    const auto enDolares = solicitar(t, {dolares});
    EXPECT_EQ(valor(enDolares.cuerpo, "Resultado"), "A") << enDolares.cuerpo;
    // One credit note and three invoices were authorized; none of the rejected cases may have been
    // counted.
    EXPECT_EQ(sim_->contador("authorized"), 4);
}

TEST_F(SimuladorTest, RequiresTheReceiversVatConditionOfTheVouchersClass)
{
    const Ticket t = ticket();
    // Both messages are compared letter by letter with the simulator's, spelling included, so a
    // change on either side must be made on the other.
    const std::string falta =
        "Campo Condicion Frente al IVA del receptor es obligatorio conforme a lo reglamentado por la "
        "Resolucion General Nro 5616. Para mas informacion consular metodo "
        "FEParamGetCondicionIvaReceptor";
    const std::string invalida = "El campo Condicion IVA receptor no es un valor valido. Consular metodo "
                                 "FEParamGetCondicionIvaReceptor";
    struct Caso {
        std::string nombre;
        int tipo;
        std::string condicion;
        std::string codigo;  // empty: authorized
    };
    // Type 1 stands for class A and type 6 for class B. An absent condition and a 0 both count as
    // missing, 10246; an unknown one, one that is not a number and one of the other class are
    // invalid, 10242.
    std::vector<Caso> casos = {
        {"sin condición, clase A", 1, "", "10246"},
        {"sin condición, clase B", 6, "", "10246"},
        {"condición 0", 6, "0", "10246"},
        {"condición que no existe", 1, "2", "10242"},
        {"condición que no existe, clase B", 6, "99", "10242"},
        {"condición que no es un número", 6, "CF", "10242"},
        {"Responsable Inscripto en clase B", 6, "1", "10242"},
        {"Monotributo en clase B", 6, "6", "10242"},
        {"Consumidor Final en clase A", 1, "5", "10242"},
        {"Exento en clase A", 1, "4", "10242"},
    };
    // RG 5616's classes.
    for (const char* c : {"1", "6", "13", "16"})
        casos.push_back({std::string("condición ") + c + " en clase A", 1, c, ""});
    for (const char* c : {"4", "5", "7", "8", "9", "10", "15"})
        casos.push_back({std::string("condición ") + c + " en clase B", 6, c, ""});

    // Next number to send for each type. It moves on only after an authorization, because a
    // rejected voucher leaves its number free for the following case.
    std::map<int, long long> siguiente = {{1, 1}, {6, 1}};
    for (const Caso& c : casos) {
        Detalle d;
        d.condicion = c.condicion;
        d.desde = d.hasta = siguiente[c.tipo];
        const auto r = solicitar(t, {d}, c.tipo);
        // The refusal belongs to the voucher and not to the request, so the code must come among
        // the detail's observations and Errors must stay empty.
        EXPECT_TRUE(codigos(r.cuerpo, "Err").empty()) << c.nombre << r.cuerpo;
        if (c.codigo.empty()) {
            EXPECT_EQ(valor(r.cuerpo, "Resultado"), "A") << c.nombre << r.cuerpo;
            ++siguiente[c.tipo];
            continue;
        }
        EXPECT_EQ(valor(r.cuerpo, "Resultado"), "R") << c.nombre;
        EXPECT_EQ(codigos(r.cuerpo, "Obs"), std::vector<std::string>{c.codigo}) << c.nombre;
        EXPECT_EQ(valor(r.cuerpo, "Msg"), c.codigo == "10246" ? falta : invalida) << c.nombre;
    }
    // Four conditions of class A and seven of class B are authorized, 11 in all.
    EXPECT_EQ(sim_->contador("authorized"), 11);
}

// Each table answer is validated against the schema and then probed for one known row. The
// expected values repeat the simulator's tables, so a row changed there must be changed here too.
TEST_F(SimuladorTest, AnswersTheParameterTablesAsTheSchemaDescribes)
{
    const Ticket t = ticket();
    // Builds the path to one field of the row whose Id matches, for instance the Desc of the
    // CbteTipo with Id 6. Elements are matched by local name because the answers use a default
    // namespace.
    const auto fila = [](const std::string& item, const std::string& id, const std::string& campo) {
        return "//*[local-name()='" + item + "'][*[local-name()='Id']='" + id + "']/*[local-name()='" + campo + "']";
    };
    const auto cotizacion = [](const std::string& campo) {
        return "//*[local-name()='ResultGet']/*[local-name()='" + campo + "']";
    };
    // A quotation can be asked for a past day; the answer must then carry that day in FchCotiz and
    // not today's date.
    const std::string euroHaceTres = "<ar:MonId>060</ar:MonId><ar:FchCotiz>" + hoy(-3) + "</ar:FchCotiz>";
    struct Caso {
        std::string operacion, interior, ruta, esperado;
    };
    const Caso casos[] = {
        {"FEParamGetTiposCbte", "", fila("CbteTipo", "6", "Desc"), "Factura B"},
        {"FEParamGetTiposCbte", "", fila("CbteTipo", "3", "Desc"), "Nota de Crédito A"},
        {"FEParamGetTiposDoc", "", fila("DocTipo", "80", "Desc"), "CUIT"},
        {"FEParamGetTiposDoc", "", fila("DocTipo", "96", "Desc"), "DNI"},
        {"FEParamGetTiposIva", "", fila("IvaTipo", "4", "Desc"), "10.5%"},
        {"FEParamGetTiposIva", "", fila("IvaTipo", "5", "Desc"), "21%"},
        {"FEParamGetTiposMonedas", "", fila("Moneda", "DOL", "Desc"), "Dólar Estadounidense"},
        {"FEParamGetTiposMonedas", "", fila("Moneda", "PES", "FchDesde"), "20100917"},
        {"FEParamGetTiposTributos", "", fila("TributoTipo", "99", "Desc"), "Otro"},
        {"FEParamGetTiposConcepto", "", fila("ConceptoTipo", "2", "Desc"), "Servicios"},
        {"FEParamGetTiposOpcional", "", fila("OpcionalTipo", "27", "FchHasta"), "NULL"},
        {"FEParamGetCotizacion", "<ar:MonId>DOL</ar:MonId>", cotizacion("MonCotiz"), "1050"},
        {"FEParamGetCotizacion", "<ar:MonId>DOL</ar:MonId>", cotizacion("FchCotiz"), hoy()},
        {"FEParamGetCotizacion", euroHaceTres, cotizacion("MonCotiz"), "1130"},
        {"FEParamGetCotizacion", euroHaceTres, cotizacion("FchCotiz"), hoy(-3)},
        {"FEParamGetCotizacion", "<ar:MonId>012</ar:MonId>", cotizacion("MonId"), "012"},
        {"FEParamGetCotizacion", "<ar:MonId>012</ar:MonId>", cotizacion("MonCotiz"), "190"},
        {"FEParamGetCondicionIvaReceptor", "<ar:ClaseCmp>A</ar:ClaseCmp>", fila("CondicionIvaReceptor", "6", "Desc"),
         "Responsable Monotributo"},
        {"FEParamGetCondicionIvaReceptor", "", fila("CondicionIvaReceptor", "5", "Cmp_Clase"), "B/C"},
        {"FEParamGetCondicionIvaReceptor", "", fila("CondicionIvaReceptor", "16", "Cmp_Clase"), "A/C"},
    };
    for (const Caso& c : casos) {
        const std::string nombre = c.operacion + " " + c.interior;
        const auto r = wsfe(c.operacion, auth(t) + c.interior);
        conformeAlEsquema(r, nombre);
        EXPECT_TRUE(codigos(r.cuerpo, "Err").empty()) << nombre << r.cuerpo;
        pugi::xml_document d;
        d.load_string(r.cuerpo.c_str());
        EXPECT_EQ(d.select_node(c.ruta.c_str()).node().child_value(), c.esperado) << nombre;
    }

    // What has no rows is answered 602, as FECompConsultar answers a voucher that is not there.
    const std::pair<std::string, std::string> vacios[] = {
        {"FEParamGetCotizacion", "<ar:MonId>XYZ</ar:MonId>"},
        {"FEParamGetCotizacion", "<ar:MonId>DOL</ar:MonId><ar:FchCotiz>" + hoy(2) + "</ar:FchCotiz>"},
        {"FEParamGetCotizacion", "<ar:MonId>DOL</ar:MonId><ar:FchCotiz>ayer</ar:FchCotiz>"},
        {"FEParamGetCondicionIvaReceptor", "<ar:ClaseCmp>X</ar:ClaseCmp>"},
        {"FEParamGetPtosVenta", ""},
    };
    // Runs before any voucher is authorized in this test, which is why the list of points of sale
    // is still empty. An empty result is a well-formed answer with an error in it, not a SOAP
    // fault.
    for (const auto& [operacion, interior] : vacios) {
        const auto r = wsfe(operacion, auth(t) + interior);
        conformeAlEsquema(r, operacion + " " + interior);
        EXPECT_EQ(codigos(r.cuerpo, "Err"), std::vector<std::string>{"602"}) << operacion << " " << interior;
        EXPECT_EQ(valor(r.cuerpo, "ResultGet"), "") << operacion;
    }
    // The points of sale are those that have authorized vouchers.
    ASSERT_EQ(valor(solicitar(t, {Detalle{}}, 1, 3).cuerpo, "Resultado"), "A");
    // Point of sale 3 exists for the simulator from the moment a voucher was authorized there. Its
    // numbering starts at 1 whatever other points have done.
    const auto puntos = wsfe("FEParamGetPtosVenta", auth(t));
    conformeAlEsquema(puntos, "FEParamGetPtosVenta");
    EXPECT_EQ(valor(puntos.cuerpo, "Nro"), "3");
    EXPECT_EQ(valor(puntos.cuerpo, "Bloqueado"), "N");

    // Auth is checked as for the voucher operations.
    for (const char* operacion :
         {"FEParamGetTiposCbte", "FEParamGetTiposDoc", "FEParamGetTiposIva", "FEParamGetTiposMonedas",
          "FEParamGetCotizacion", "FEParamGetCondicionIvaReceptor", "FEParamGetPtosVenta", "FEParamGetTiposTributos",
          "FEParamGetTiposConcepto", "FEParamGetTiposOpcional", "FECompTotXRequest"}) {
        const auto r = wsfe(operacion, auth({"otro", t.sign}));
        conformeAlEsquema(r, operacion);
        EXPECT_EQ(codigos(r.cuerpo, "Err"), std::vector<std::string>{"600"}) << operacion;
        EXPECT_EQ(valor(r.cuerpo, "ResultGet"), "") << operacion;
        // These calls send Auth alone, without the parameters some operations take, so the ticket
        // and the CUIT must be checked before anything else in the request.
        EXPECT_EQ(valor(wsfe(operacion, auth(t, 30500010912LL)).cuerpo, "Code"), "601") << operacion;
    }
}

// Compares the full set of conditions listed for each class, so a missing or an extra one fails.
// The sets are the same that the authorization test accepts in classes A and B.
TEST_F(SimuladorTest, ListsTheReceiverVatConditionsOfEachVoucherClass)
{
    const Ticket t = ticket();
    const std::set<std::string> a = {"1", "6", "13", "16"};
    const std::set<std::string> b = {"4", "5", "7", "8", "9", "10", "15"};
    std::set<std::string> todas = a;
    todas.insert(b.begin(), b.end());
    // Class C admits the conditions of both other classes, and asking for no class must list them
    // all too.
    const std::pair<std::string, std::set<std::string>> casos[] = {{"A", a}, {"B", b}, {"C", todas}, {"", todas}};
    for (const auto& [clase, ids] : casos) {
        // For no class the element is left out altogether, which is not the same as sending an
        // empty ClaseCmp.
        const auto r = wsfe("FEParamGetCondicionIvaReceptor",
                            auth(t) + (clase.empty() ? "" : "<ar:ClaseCmp>" + clase + "</ar:ClaseCmp>"));
        conformeAlEsquema(r, "clase " + clase);
        pugi::xml_document d;
        d.load_string(r.cuerpo.c_str());
        std::set<std::string> respondidas;
        for (const auto& n : d.select_nodes("//*[local-name()='CondicionIvaReceptor']")) {
            respondidas.insert(n.node().select_node("*[local-name()='Id']").node().child_value());
            const std::string cmpClase = n.node().select_node("*[local-name()='Cmp_Clase']").node().child_value();
            // Each listed row must also name the class asked for, as "B/C" does for B. The check
            // is skipped for C and for no class.
            if (clase == "A" || clase == "B") {
                EXPECT_NE(cmpClase.find(clase), std::string::npos) << "clase " << clase << ": " << cmpClase;
            }
        }
        EXPECT_EQ(respondidas, ids) << "clase " << clase;
    }
}

// The advertised limit of 250 must be the one that is enforced, so the test reads it first and
// then sends one voucher more.
TEST_F(SimuladorTest, AnswersHowManyVouchersARequestMayCarry)
{
    const Ticket t = ticket();
    const auto r = wsfe("FECompTotXRequest", auth(t));
    conformeAlEsquema(r, "FECompTotXRequest");
    ASSERT_EQ(valor(r.cuerpo, "RegXReq"), "250");

    std::vector<Detalle> demasiados(251);
    // Numbers the vouchers 1 to 251 without gaps, so that the count is the only thing wrong with
    // the request.
    for (size_t i = 0; i < demasiados.size(); ++i)
        demasiados[i].desde = demasiados[i].hasta = static_cast<long long>(i + 1);
    const auto lote = solicitar(t, demasiados);
    // The whole request is refused with a single error: not even the first 250 vouchers are
    // authorized, as the last number of 0 shows. The answer is cut short in the failure message.
    EXPECT_EQ(codigos(lote.cuerpo, "Err"), std::vector<std::string>{"10003"}) << lote.cuerpo.substr(0, 2000);
    EXPECT_EQ(valor(lote.cuerpo, "Resultado"), "R");
    EXPECT_EQ(ultimo(t), 0);
}

// A request holds vouchers of one point of sale and type, with consecutive numbers: each is
// checked in order, and one rejected rejects the later ones, whose numbers no longer follow.
TEST_F(SimuladorTest, ChecksABatchVoucherByVoucherInOrder)
{
    const Ticket t = ticket();
    // A hasta of 0 stands for a single voucher, so numero(4) covers 4 to 4 and numero(1, 3) covers
    // 1 to 3.
    const auto numero = [](long long desde, long long hasta = 0) {
        Detalle d;
        d.desde = desde;
        d.hasta = hasta ? hasta : desde;
        return d;
    };
    // Works on a copy, so the change can be applied inside the table of cases without touching the
    // detail passed in.
    const auto con = [](Detalle d, auto cambio) {
        cambio(d);
        return d;
    };
    const auto totalQueNoSuma = [](Detalle& d) { d.total = "122"; };
    const auto cuitInvalida = [](Detalle& d) { d.docNro = 30500010911LL; };
    // An unidentified final consumer: document type 99 with number 0, and condition 5, which class
    // B accepts and class A does not.
    const auto consumidorFinal = [](Detalle& d) {
        d.docTipo = 99;
        d.docNro = 0;
        d.condicion = "5";
    };
    struct Caso {
        const char* nombre;
        int tipo;
        std::vector<Detalle> detalles;
        int cantReg;                        // -1: as many as the details
        std::vector<std::string> errores;   // Errors of the request
        std::vector<std::string> esperado;  // "CbteDesde Resultado codes" of each detail
        const char* lote;
        long long ultimo;
    };
    // clang-format off
    const Caso casos[] = {
        {"tres consecutivos", 1, {numero(1), numero(2), numero(3)}, -1, {}, {"1 A", "2 A", "3 A"}, "A", 3},
        {"el del medio rechazado", 1, {numero(1), con(numero(2), totalQueNoSuma), numero(3), numero(4)}, -1, {},
         {"1 A", "2 R 10048", "3 R 10016", "4 R 10016"}, "P", 1},
        {"el primero rechazado", 1, {con(numero(1), cuitInvalida), numero(2)}, -1, {}, {"1 R 10015", "2 R 10016"}, "R", 0},
        {"números salteados", 1, {numero(1), numero(3), numero(4)}, -1, {}, {"1 A", "3 R 10016", "4 R 10016"}, "P", 1},
        {"número repetido", 1, {numero(1), numero(1)}, -1, {}, {"1 A", "1 R 10016"}, "P", 1},
        {"rango en clase A", 1, {numero(1, 2), numero(3)}, -1, {}, {"1 R 10011", "3 R 10016"}, "R", 0},
        {"rango en clase B", 6, {con(numero(1, 3), consumidorFinal), con(numero(4), consumidorFinal)}, -1, {},
         {"1 A", "4 A"}, "A", 4},
        {"CantReg mayor que los detalles", 1, {numero(1), numero(2)}, 3, {"10002"}, {}, "R", 0},
        {"CantReg menor que los detalles", 1, {numero(1), numero(2)}, 1, {"10002"}, {}, "R", 0},
    };
    // clang-format on
    int pto = 0;
    // Each case checks the same request from four sides that must agree: the answer's details, its
    // header, the last number kept and the journal.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++pto;  // each case starts its own numbers
        // Joined by hand because the overload that takes details would derive CantReg from them,
        // and two cases need a count that is wrong.
        std::string det;
        for (const auto& d : c.detalles)
            det += d.xml();
        const auto r =
            solicitar(t, det, c.cantReg < 0 ? c.detalles.size() : static_cast<size_t>(c.cantReg), c.tipo, pto);
        conformeAlEsquema(r, c.nombre);
        EXPECT_EQ(codigos(r.cuerpo, "Err"), c.errores) << r.cuerpo;
        EXPECT_EQ(detallesDe(r.cuerpo), c.esperado) << r.cuerpo;
        pugi::xml_document doc;
        doc.load_string(r.cuerpo.c_str());
        // The header's result is read by its own path, since each detail has a Resultado too. It
        // is A when all passed, R when none did and P for a mix.
        EXPECT_STREQ(doc.select_node("//*[local-name()='FeCabResp']/*[local-name()='Resultado']").node().child_value(),
                     c.lote);
        // ultimo() asks about point of sale 1, so this query is written out with the case's own
        // point. After a range of 1 to 3 and a voucher 4 the last number must be 4.
        EXPECT_EQ(std::stoll(valor(wsfe("FECompUltimoAutorizado", auth(t) + "<ar:PtoVta>" + std::to_string(pto) +
                                                                      "</ar:PtoVta><ar:CbteTipo>" +
                                                                      std::to_string(c.tipo) + "</ar:CbteTipo>")
                                       .cuerpo,
                                   "CbteNro")),
                  c.ultimo);

        // Each authorized voucher is in the journal with the CAE of its answer, each number of a range too.
        std::vector<std::string> autorizados;
        std::set<std::string> caes;
        for (const auto& x :
             doc.select_nodes("//*[local-name()='FECAEDetResponse'][*[local-name()='Resultado']='A']")) {
            const pugi::xml_node n = x.node();
            caes.insert(n.child_value("CAE"));
            // A range is authorized under one CAE but takes a journal line for each of its
            // numbers, so 1 to 3 yields three entries with the same CAE.
            for (long long nro = n.child("CbteDesde").text().as_llong(); nro <= n.child("CbteHasta").text().as_llong();
                 ++nro)
                autorizados.push_back(std::to_string(nro) + " " + n.child_value("CAE"));
        }
        // Counts the expected vouchers with an A, as in "1 A". Comparing with the set of CAEs
        // shows that no two vouchers of the answer share one.
        const auto aprobados = std::count_if(c.esperado.begin(), c.esperado.end(),
                                             [](const std::string& e) { return e.find(" A") != std::string::npos; });
        EXPECT_EQ(caes.size(), static_cast<size_t>(aprobados)) << "one CAE per voucher";
        EXPECT_EQ(diario(pto, c.tipo), autorizados);
    }

    // The later vouchers say which one rejected them.
    Detalle malo = numero(1);
    totalQueNoSuma(malo);
    // Point of sale 99 is not used by the cases above, so number 1 is what it expects and the
    // wrong total is the first voucher's only problem.
    const auto r = solicitar(t, {malo, numero(2)}, 1, 99);
    pugi::xml_document doc;
    doc.load_string(r.cuerpo.c_str());
    // The parentheses matter: they pick the second detail of the whole answer, whereas [2] inside
    // the path would count among the children of each parent.
    const std::string segundo =
        doc.select_node("(//*[local-name()='FECAEDetResponse'])[2]//*[local-name()='Msg']").node().child_value();
    EXPECT_NE(segundo.find("el comprobante 1 de esta solicitud fue rechazado"), std::string::npos) << segundo;
}

// One header per request: a second point of sale or type has no place in it.
TEST_F(SimuladorTest, TakesOnePointOfSaleAndTypePerRequest)
{
    const Ticket t = ticket();
    // Header and details are kept as separate pieces so that the cases can duplicate or swap them.
    const std::string cab =
        "<ar:FeCabReq><ar:CantReg>1</ar:CantReg><ar:PtoVta>1</ar:PtoVta><ar:CbteTipo>1</ar:CbteTipo>"
        "</ar:FeCabReq>";
    const std::string det = "<ar:FeDetReq>" + Detalle{}.xml() + "</ar:FeDetReq>";
    struct Caso {
        const char* nombre;
        std::string pedido;
        const char* fuera;
    };
    // The replacements put the matched element back and add a second one after it with another
    // value. The fault must name the element that is out of place, which for a late header is
    // FeCabReq itself.
    const Caso casos[] = {
        {"dos puntos de venta",
         std::regex_replace(cab, std::regex("(<ar:PtoVta>1</ar:PtoVta>)"), "$1<ar:PtoVta>2</ar:PtoVta>") + det,
         "PtoVta"},
        {"dos tipos",
         std::regex_replace(cab, std::regex("</ar:CbteTipo>"), "</ar:CbteTipo><ar:CbteTipo>6</ar:CbteTipo>") + det,
         "CbteTipo"},
        {"dos cabeceras", cab + cab + det, "FeCabReq"},
        {"cabecera después de los detalles", det + cab, "FeCabReq"},
    };
    for (const Caso& c : casos) {
        const auto r = wsfe("FECAESolicitar", auth(t) + "<ar:FeCAEReq>" + c.pedido + "</ar:FeCAEReq>");
        EXPECT_EQ(r.status, 500) << c.nombre;
        EXPECT_EQ(valor(r.cuerpo, "faultcode"), "soap:Client") << c.nombre;
        EXPECT_NE(
            valor(r.cuerpo, "faultstring").find("El elemento " + std::string(c.fuera) + " no corresponde en ese lugar"),
            std::string::npos)
            << c.nombre << ": " << r.cuerpo;
    }
    EXPECT_EQ(ultimo(t), 0);
    // The same two pieces, once each and in order, are authorized as number 1. This shows that the
    // refusals came from the arrangement and that they used up no number.
    EXPECT_EQ(
        valor(wsfe("FECAESolicitar", auth(t) + "<ar:FeCAEReq>" + cab + det + "</ar:FeCAEReq>").cuerpo, "Resultado"),
        "A");
}

// The authority refuses a second ticket to a certificate only for a while after the first; the
// first stays valid until it expires.
TEST_F(SimuladorTest, RefusesASecondTicketOnlyDuringTheLoginWindow)
{
    struct Caso {
        const char* nombre;
        std::vector<std::string> opciones;
        const char* ventana;
    };
    // Without options the window is 600 seconds, --production shortens it to 120, and an explicit
    // --login-window wins over both.
    const Caso casos[] = {
        {"homologación", {}, "login-window=600"},
        {"producción", {"--production"}, "login-window=120"},
        {"dada", {"--production", "--login-window", "45"}, "login-window=45"},
    };
    for (const Caso& c : casos) {
        iniciar(c.opciones);
        EXPECT_NE(sim_->control().find(c.ventana), std::string::npos) << c.nombre << "\n" << sim_->control();
    }
    iniciar();
    const Ticket primero = ticket();
    const auto negado = login();
    EXPECT_EQ(valor(negado.cuerpo, "faultcode"), "ns1:coe.alreadyAuthenticated");

    // Shortens the window while the simulator runs. The reset that follows clears injected faults
    // but must leave this value, and the line end in the check keeps 1 from matching a longer
    // number.
    sim_->control("login-window=1");
    sim_->control("reset=1");
    EXPECT_NE(sim_->control().find("login-window=1\n"), std::string::npos) << "a setting, not a fault";
    // A little over two seconds is past a window of one second even if the times are kept in whole
    // seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const Ticket segundo = ticket();
    EXPECT_FALSE(segundo.token.empty());
    EXPECT_NE(segundo.token, primero.token);
    EXPECT_EQ(sim_->contador("tickets"), 2);
    for (const Ticket& t : {primero, segundo}) {
        const auto r = wsfe("FECompUltimoAutorizado", auth(t) + "<ar:PtoVta>1</ar:PtoVta><ar:CbteTipo>1</ar:CbteTipo>");
        EXPECT_EQ(codigos(r.cuerpo, "Err"), std::vector<std::string>{}) << "both tickets authorize calls";
    }
    // With the long window back, the refusal no longer depends on how fast the lines above ran:
    // the ticket just issued is far younger than 600 seconds.
    sim_->control("login-window=600");
    EXPECT_EQ(valor(login().cuerpo, "faultcode"), "ns1:coe.alreadyAuthenticated");
}

// The authority's records of the receiver: an inactive CUIT is refused but for credit notes; an
// unreliable or deceased receiver is told, and the voucher authorized.
TEST_F(SimuladorTest, ReportsTheReceiversStandingWithTheAuthority)
{
    // The list maps a CUIT to its standing, here the default receiver's to inactive, before the
    // first request is made.
    iniciar({"--receptor", "30500010912:inactivo"});
    const Ticket t = ticket();
    struct Caso {
        const char* nombre;
        const char* control;  // nullptr: as it is
        int tipo;
        long long docNro;
        const char* esperado;  // Resultado and observation codes
    };
    // clang-format off
    const Caso casos[] = {
        {"inactivo, factura A", nullptr, 1, 30500010912LL, "R 10247"},
        {"inactivo, nota de débito A", nullptr, 2, 30500010912LL, "R 10247"},
        {"inactivo, factura B", nullptr, 6, 30500010912LL, "R 10247"},
        {"inactivo, nota de crédito A", nullptr, 3, 30500010912LL, "A"},
        {"inactivo, nota de crédito B", nullptr, 8, 30500010912LL, "A"},
        {"otro receptor", nullptr, 1, 20111111112LL, "A"},
        {"no confiable", "receptor=30500010912%3Ano_confiable", 1, 30500010912LL, "A 10248"},
        {"fallecido", "receptor=30500010912:fallecido,20111111112:inactivo", 1, 30500010912LL, "A 10249"},
        {"inactivo en la misma lista", nullptr, 1, 20111111112LL, "R 10247"},
        {"sin registros", "receptor=", 1, 20111111112LL, "A"},
    };
    // clang-format on
    std::map<int, long long> siguiente;
    // Last number used for each type, starting from the map's 0. It is raised before sending and
    // lowered again when the voucher is rejected. The cases run in order on one simulator, so a
    // row without a control depends on the standing set by an earlier row.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A control replaces the whole list, so a CUIT it does not name goes back to having no
        // record, and an empty value clears them all. The value may come percent-encoded, as %3A
        // for the colon.
        if (c.control)
            sim_->control(c.control);
        Detalle d;
        d.docNro = c.docNro;
        d.desde = d.hasta = ++siguiente[c.tipo];
        // Types 6 and 8 are class B and need a condition of that class; the default 1 would be
        // rejected for another reason than the standing.
        if (c.tipo == 6 || c.tipo == 8)
            d.condicion = "4";
        // Debit and credit notes must refer to something, and the associated period meets that
        // rule so that the receiver's standing alone decides.
        if (c.tipo == 2 || c.tipo == 3 || c.tipo == 8)
            d.periodo = "<ar:FchDesde>" + hoy(-1) + "</ar:FchDesde><ar:FchHasta>" + hoy() + "</ar:FchHasta>";
        const auto r = solicitar(t, {d}, c.tipo);
        conformeAlEsquema(r, c.nombre);
        const std::vector<std::string> detalles = detallesDe(r.cuerpo);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(detalles.size(), 1u) << r.cuerpo;
        EXPECT_EQ(detalles[0], std::to_string(d.desde) + " " + c.esperado) << r.cuerpo;
        // A voucher with an observation such as "A 10248" is still authorized and must carry a
        // CAE.
        if (c.esperado[0] == 'A') {
            EXPECT_TRUE(std::regex_match(valor(r.cuerpo, "CAE"), std::regex("[0-9]{14}"))) << r.cuerpo;
        } else {
            --siguiente[c.tipo];
        }
    }
    sim_->control("receptor=30500010912:fallecido");
    // The lambda runs on the spot and builds a list with the next free type 1 number, which is
    // right because rejected attempts were taken back above.
    const auto fallecido = solicitar(t, [&] {
        Detalle d;
        d.desde = d.hasta = ++siguiente[1];
        return std::vector<Detalle>{d};
    }());
    EXPECT_EQ(valor(fallecido.cuerpo, "Msg"), "El receptor del comprobante se encuentra registrado como fallecido.");
    // Posted directly because the point is the HTTP status of the control call itself.
    const auto malo = authtest::post(sim_->base() + "/control", "receptor=30500010912:moroso", pki() + "/ca.pem");
    EXPECT_NE(malo.status, 200) << "an unknown standing is refused";
}

TEST_F(SimuladorTest, SendsEventsInEveryAnswerThatHasThem)
{
    // The option takes a list separated by commas: 41 comes with its text, while 39 is a bare code
    // for which the simulator makes up a message.
    iniciar({"--events", "41:Desde el 01/07 se rechazaran los comprobantes sin condicion,39"});
    const Ticket t = ticket();
    // Raised at each round of calls: every round authorizes a voucher, so reusing a number would
    // have the next round's request rejected.
    long long numero = 0;
    // Every kind of WSFEv1 answer: with and without Errors, before and after Auth.
    const auto llamadas = [&] {
        Detalle d;
        d.desde = d.hasta = ++numero;
        const std::string consulta = "<ar:FeCompConsReq><ar:CbteTipo>1</ar:CbteTipo><ar:CbteNro>1</ar:CbteNro>"
                                     "<ar:PtoVta>1</ar:PtoVta></ar:FeCompConsReq>";
        const std::string pedido = "<ar:PtoVta>1</ar:PtoVta><ar:CbteTipo>1</ar:CbteTipo>";
        // Braced lists are evaluated from left to right, so the first request has been authorized
        // before the later calls look for voucher 1 and for the points of sale. The two other
        // FECAESolicitar calls reuse the number and are expected to fail at an earlier check.
        return std::vector<std::pair<std::string, authtest::RespuestaHttp>>{
            {"FECAESolicitar", solicitar(t, {d})},
            {"FECAESolicitar de un tipo desconocido", solicitar(t, {d}, 4)},
            {"FECAESolicitar sin ticket", solicitar({"otro", t.sign}, {d})},
            {"FECompUltimoAutorizado", wsfe("FECompUltimoAutorizado", auth(t) + pedido)},
            {"FECompUltimoAutorizado sin ticket", wsfe("FECompUltimoAutorizado", pedido)},
            {"FECompConsultar", wsfe("FECompConsultar", auth(t) + consulta)},
            {"FECompTotXRequest", wsfe("FECompTotXRequest", auth(t))},
            {"FEParamGetTiposCbte", wsfe("FEParamGetTiposCbte", auth(t))},
            {"FEParamGetPtosVenta", wsfe("FEParamGetPtosVenta", auth(t))},
        };
    };
    // Gives each event as "code:message" in the order of the answer, so the comparisons also cover
    // the order in which events were announced.
    const auto eventos = [](const std::string& xml) {
        pugi::xml_document d;
        d.load_string(xml.c_str());
        std::vector<std::string> r;
        for (const auto& n : d.select_nodes("//*[local-name()='Evt']"))
            r.push_back(std::string(n.node().child_value("Code")) + ":" + n.node().child_value("Msg"));
        return r;
    };
    const std::vector<std::string> anunciados = {"41:Desde el 01/07 se rechazaran los comprobantes sin condicion",
                                                 "39:Evento simulado con el codigo 39."};
    for (const auto& [nombre, r] : llamadas()) {
        conformeAlEsquema(r, nombre);
        EXPECT_EQ(eventos(r.cuerpo), anunciados) << nombre;
    }
    // Makes another full round of calls and looks at its first answer, which authorizes the next
    // number.
    EXPECT_EQ(valor(llamadas()[0].second.cuerpo, "Resultado"), "A") << "events do not reject";
    EXPECT_TRUE(eventos(wsfe("FEDummy", "").cuerpo).empty()) << "FEDummy's answer has no Events";

    sim_->control("events=");
    for (const auto& [nombre, r] : llamadas())
        EXPECT_TRUE(eventos(r.cuerpo).empty()) << nombre << " after clearing";

    // The list is replaced and not extended: just the new event may appear. The value is
    // percent-encoded, and the message must come out with its spaces.
    sim_->control("events=7%3AMantenimiento%20el%20domingo");
    for (const auto& [nombre, r] : llamadas()) {
        conformeAlEsquema(r, nombre);
        EXPECT_EQ(eventos(r.cuerpo), std::vector<std::string>{"7:Mantenimiento el domingo"}) << nombre;
    }
    sim_->control("reset=1");
    EXPECT_TRUE(eventos(wsfe("FECompTotXRequest", auth(t)).cuerpo).empty()) << "reset clears the events";
}

TEST_F(SimuladorTest, RefusesADetailOutOfTheSchemasOrder)
{
    const Ticket t = ticket();
    // A valid detail with a tribute, 100 + 21 + 3 = 124, so that all the elements the cases move
    // are present.
    Detalle d;
    d.total = "124";
    d.trib = "3";
    d.tributos = tributo("3");
    struct Caso {
        const char* nombre;
        const char* patron;
        const char* reemplazo;
        const char* fuera;
    };
    // Each pattern captures neighbouring elements, and the replacement swaps them or writes one
    // twice. The last column is the element the simulator must name, which is the one that arrives
    // after its place has passed.
    const Caso casos[] = {
        {"Tributos después de Iva", "(<ar:Tributos>.*</ar:Tributos>)(<ar:Iva>.*</ar:Iva>)", "$2$1", "Tributos"},
        {"ImpIVA antes de ImpTrib", "(<ar:ImpTrib>[^<]*</ar:ImpTrib>)(<ar:ImpIVA>[^<]*</ar:ImpIVA>)", "$2$1",
         "ImpTrib"},
        {"Importe antes de Alic", "(<ar:Alic>[^<]*</ar:Alic>)(<ar:Importe>[^<]*</ar:Importe>)", "$2$1", "Alic"},
        {"ImpTotal repetido", "(<ar:ImpTotal>[^<]*</ar:ImpTotal>)", "$1$1", "ImpTotal"},
    };
    for (const Caso& c : casos) {
        const std::string det = std::regex_replace(d.xml(), std::regex(c.patron), c.reemplazo);
        // Guards the test itself: if xml() changed and a pattern stopped matching, the detail
        // would go out untouched and the case would prove nothing.
        ASSERT_NE(det, d.xml()) << c.nombre;
        const auto r = solicitar(t, det, 1);
        EXPECT_EQ(r.status, 500) << c.nombre;
        EXPECT_EQ(valor(r.cuerpo, "faultcode"), "soap:Client") << c.nombre;
        EXPECT_NE(
            valor(r.cuerpo, "faultstring").find("El elemento " + std::string(c.fuera) + " no corresponde en ese lugar"),
            std::string::npos)
            << c.nombre << ": " << r.cuerpo;
    }
    EXPECT_EQ(ultimo(t), 0);
    // The unaltered detail gets number 1, so order was the only objection to the others.
    EXPECT_EQ(valor(solicitar(t, {d}).cuerpo, "Resultado"), "A") << "the same detail in order";
}

TEST_F(SimuladorTest, KeepsLastNumbersAndVouchersAcrossRestarts)
{
    Ticket t = ticket();
    const std::string cae = valor(solicitar(t, {Detalle{}}).cuerpo, "CAE");
    // A new process on the same state file. The ticket from before the restart is used again
    // below, so it has to survive along with the numbers and the CAE.
    iniciar();
    EXPECT_EQ(ultimo(t), 1) << "the ticket and the numbers are in the state file";
    const auto consulta =
        wsfe("FECompConsultar", auth(t) + "<ar:FeCompConsReq><ar:CbteTipo>1</ar:CbteTipo><ar:CbteNro>1"
                                          "</ar:CbteNro><ar:PtoVta>1</ar:PtoVta></ar:FeCompConsReq>");
    EXPECT_EQ(valor(consulta.cuerpo, "CodAutorizacion"), cae);
}

TEST_F(SimuladorTest, InjectsFaultsOnRequest)
{
    const Ticket t = ticket();
    // The value is how many calls will fail. The failure is a bare HTTP error without a SOAP
    // envelope, as from a broken server, and not a fault.
    sim_->control("http500=1");
    auto r = wsfe("FEDummy", "");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.cuerpo.find("Envelope"), std::string::npos);
    EXPECT_EQ(wsfe("FEDummy", "").status, 200) << "one call only";

    sim_->control("malformed=1");
    r = wsfe("FEDummy", "");
    pugi::xml_document d;
    // The parse result converts to false when the text is not well-formed XML.
    EXPECT_FALSE(d.load_string(r.cuerpo.c_str()));

    // A valid voucher is rejected with all the codes listed. The empty list sent afterwards turns
    // this off, so that the voucher below can be authorized.
    sim_->control("reject=10015,10048");
    r = solicitar(t, {Detalle{}});
    EXPECT_EQ(valor(r.cuerpo, "Resultado"), "R");
    EXPECT_NE(r.cuerpo.find("<Code>10015</Code>"), std::string::npos);
    EXPECT_NE(r.cuerpo.find("<Code>10048</Code>"), std::string::npos);
    sim_->control("reject=");

    sim_->control("drop=1");
    // The outcome of this empty request is not checked. The complete one further down still
    // expects to find the drop pending, so neither this call nor FEDummy may use it up.
    r = authtest::post(sim_->urlWsfe(), sobreWsfe("FECAESolicitar", ""), pki() + "/ca.pem", {}, 1);
    r = wsfe("FEDummy", "");
    EXPECT_EQ(r.status, 200) << "a dropped answer is only for FECAESolicitar";
    std::string det = Detalle{}.xml();
    // Sent by hand to give a smaller last argument than wsfe() does, since no answer is going to
    // arrive.
    r = authtest::post(sim_->urlWsfe(),
                       sobreWsfe("FECAESolicitar", auth(t) +
                                                       "<ar:FeCAEReq><ar:FeCabReq><ar:CantReg>1</ar:CantReg><ar:PtoVta>"
                                                       "1</ar:PtoVta><ar:CbteTipo>1</ar:CbteTipo></ar:FeCabReq>"
                                                       "<ar:FeDetReq>" +
                                                       det + "</ar:FeDetReq></ar:FeCAEReq>"),
                       pki() + "/ca.pem", {"SOAPAction: \"" + kWsfe + "FECAESolicitar\""}, 2);
    // The case a client has to cope with: the connection fails, yet the voucher exists. Asking for
    // the last number is how it can find out.
    EXPECT_FALSE(r.error.empty()) << "no answer comes back";
    EXPECT_EQ(ultimo(t), 1) << "but the voucher was authorized";
    EXPECT_EQ(sim_->contador("authorized"), 1);
}

// Answers no client should believe: the vouchers are authorized and kept with their own CAE,
// and the answer says otherwise.
TEST_F(SimuladorTest, AltersTheDetailsOfAnAuthorizedAnswerOnRequest)
{
    // The first alteration comes from the command line and the others from control calls, so both
    // ways of setting them are covered.
    iniciar({"--doubled", "1"});
    const Ticket t = ticket();
    struct Caso {
        const char* nombre;
        std::vector<std::string> controles;  // none: as the command line left it
        std::vector<std::string> detalles;   // CbteDesde, Resultado and CAE of each; "real": the one kept
    };
    // Each case sends one voucher. "doubled" repeats its detail with another CAE, "unsent" adds a
    // detail for the next number, "missing" leaves the details out, and "reset" must cancel a
    // pending alteration so that the answer is true again.
    const Caso casos[] = {
        {"doubled", {}, {"1 A real", "1 A 11111111111111"}},
        {"unsent", {"unsent=1"}, {"2 A real", "3 A 11111111111111"}},
        {"missing", {"missing=1"}, {}},
        {"reset", {"doubled=2", "reset=1"}, {"4 A real"}},
    };
    long long numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const std::string& control : c.controles)
            sim_->control(control);
        Detalle d;
        d.desde = d.hasta = ++numero;
        const auto r = solicitar(t, {d});
        EXPECT_EQ(r.status, 200) << r.cuerpo;
        // Asks the simulator which CAE it kept, because the answer under test cannot be relied on
        // for that.
        const std::string real =
            valor(wsfe("FECompConsultar", auth(t) + "<ar:FeCompConsReq><ar:CbteTipo>1</ar:CbteTipo><ar:CbteNro>" +
                                              std::to_string(numero) +
                                              "</ar:CbteNro><ar:PtoVta>1</ar:PtoVta></ar:FeCompConsReq>")
                      .cuerpo,
                  "CodAutorizacion");
        EXPECT_TRUE(std::regex_match(real, std::regex("[0-9]{14}"))) << real;
        EXPECT_NE(real, "11111111111111");
        pugi::xml_document doc;
        doc.load_string(r.cuerpo.c_str());
        std::vector<std::string> detalles;
        for (const auto& x : doc.select_nodes("//*[local-name()='FECAEDetResponse']")) {
            const pugi::xml_node n = x.node();
            const std::string cae = n.child_value("CAE");
            detalles.push_back(std::string(n.child_value("CbteDesde")) + " " + n.child_value("Resultado") + " " +
                               (cae == real ? "real" : cae));
        }
        EXPECT_EQ(detalles, c.detalles) << r.cuerpo;
        // For "unsent" the answer claims numbers 2 and 3, but 2 must remain the last one; the next
        // case then uses 3 and would be rejected otherwise.
        EXPECT_EQ(ultimo(t), numero) << "authorized, and only the number sent";
    }
    EXPECT_EQ(sim_->contador("authorized"), 4);
}

TEST_F(SimuladorTest, FaultsFromTheCommandLine)
{
    // The count works as with the control call: two failures, then normal answers. The reset
    // afterwards comes when no failures remain and must leave the service working.
    iniciar({"--http500", "2", "--delay", "50"});
    EXPECT_EQ(wsfe("FEDummy", "").status, 500);
    EXPECT_EQ(wsfe("FEDummy", "").status, 500);
    EXPECT_EQ(wsfe("FEDummy", "").status, 200);
    sim_->control("reset=1");
    EXPECT_EQ(wsfe("FEDummy", "").status, 200);
}

TEST_F(SimuladorTest, StopsByItselfWhenIdle)
{
    sim_.reset();
    // Runs on its own with an idle limit of one second, after the fixture's simulator has released
    // the state file. Nothing is sent to it, so it has to end unasked.
    SimuladorAfip corto(pki(), estado(), {"--idle-timeout", "1"});
    int st = 0;
    pid_t fin = 0;
    // Polls up to 100 times at 100 ms, ten seconds in all. With WNOHANG, waitpid returns 0 while
    // the process runs, its pid once it has ended and -1 on error; either of the last two ends the
    // loop.
    for (int i = 0; i < 100 && fin == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fin = ::waitpid(corto.pid(), &st, WNOHANG);
    }
    ASSERT_EQ(fin, corto.pid()) << "still running after 10 s";
    // The process must have ended by exiting with status 0; one killed by a signal would not count
    // as stopping by itself.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

}  // namespace
