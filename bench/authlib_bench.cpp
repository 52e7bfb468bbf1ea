// FEAutRequest round trips against the simulator on loopback, with the connection reused.
// Prints calls per second, the library's own CPU per call, and the shares spent in
// signing, XML and transport, against a bare HTTPS POST of the same size measured here.
#include "RaDavivaruriZaradOrEvezode.h"

#include "Firma.h"
#include "Lote.h"
#include "Lotes.h"
#include "Mapeo.h"
#include "SoapXml.h"
#include "Transporte.h"
#include "Wsfe.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Counts the CPU of all threads of this process, including the loaded library, but not that of the
// simulator, which runs as a process of its own.
double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User and system CPU of this process, in seconds.
std::pair<double, double> usoCpu()
{
    // RUSAGE_SELF leaves out child processes, so the simulator's work does not enter these figures
    // either.
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    auto seg = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seg(r.ru_utime), seg(r.ru_stime)};
}

// A steady clock, so a change of the system time cannot distort a measurement. Only differences
// between two readings mean anything.
double reloj() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Starts args[0], which must be a path because posix_spawn does not search PATH. With salida set,
// the child's standard output goes to a pipe whose read end is handed to the caller, who owns it.
// The caller also has to wait for the returned pid. A failed start ends the benchmark.
pid_t lanzar(std::vector<std::string> args, int* salida)
{
    // These pointers refer to the strings in args, taken by value so that they are writable and
    // live until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acc;
    posix_spawn_file_actions_init(&acc);
    int tubo[2];
    if (salida) {
        if (pipe(tubo) != 0)
            std::exit(1);
        posix_spawn_file_actions_adddup2(&acc, tubo[1], 1);
        posix_spawn_file_actions_addclose(&acc, tubo[0]);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &acc, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    posix_spawn_file_actions_destroy(&acc);
    if (salida) {
        // The parent gives up its copy of the write end; otherwise a reader would never see end of
        // file if the child died without writing.
        close(tubo[1]);
        *salida = tubo[0];
    }
    return pid;
}

// One invoice per lot, as the program writes it.
std::string lote(long long numero) { return authtest::lote(numero, {authtest::factura(numero)}); }

// Reports everything as consumed, since curl aborts a transfer when the count is smaller. Without
// a callback curl would print the answers to standard output.
size_t descartar(char*, size_t s, size_t n, void*) { return s * n; }

}  // namespace

int main(int argc, char** argv)
{
    const int llamadas = argc > 1 ? std::atoi(argv[1]) : 300;
    // Writing to a connection the other side has closed then returns an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // string literal.
    char plantilla[] = "/tmp/authlib-bench-XXXXXX";
    const std::string dir = mkdtemp(plantilla);
    const std::string pki = dir + "/pki";
    int st = 0;
    // Waits for the key files to be complete, because the server started next and the
    // configuration written below both use them.
    waitpid(lanzar({AFIP_SIM_PATH, "pki", pki}, nullptr), &st, 0);
    int fd = -1;
    // Port 0 lets the system choose a free port, which the simulator reports in its first line of
    // output.
    const pid_t sim = lanzar(
        {AFIP_SIM_PATH, "serve", "--pki", pki, "--state", dir + "/estado.xml", "--port", "0", "--idle-timeout", "60"},
        &fd);
    char linea[64] = {};
    int puerto = 0;
    FILE* f = fdopen(fd, "r");
    // The read blocks until the simulator has announced its port, so it also serves as the signal
    // to go on. A line "port=43210" gives 43210.
    if (!std::fgets(linea, sizeof linea, f) || std::sscanf(linea, "port=%d", &puerto) != 1)
        return 1;
    const std::string base = "https://127.0.0.1:" + std::to_string(puerto);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the library is initialized with its folder.
    std::ofstream(dir + "/RaDavivaruriZaradOrEvezode.xml")
        << "<configuracion><certificado>" << pki << "/client.pem</certificado><clavePrivada>" << pki
        << "/client.key</clavePrivada><urlWsaa>" << base << "/ws/services/LoginCms</urlWsaa><urlWsfe>" << base
        << "/wsfev1/service.asmx</urlWsfe><autoridadCertificante>" << pki
        << "/ca.pem</autoridadCertificante></configuracion>";

    // The full round trips go through the shared library's exported functions, as a calling
    // program would use them. The stages measured further down call the C++ functions directly.
    void* h = dlopen((std::string(AUTHLIB_DIR) + "/" + NV_AUTH_LIBRARY_FILE).c_str(), RTLD_NOW);
    if (!h)
        return 1;
    // Taking the pointer types from the header's declarations keeps these casts in step with the
    // exported signatures.
    auto inicializar = reinterpret_cast<decltype(&InicializarWSAAGateway)>(dlsym(h, "InicializarWSAAGateway"));
    auto autenticar = reinterpret_cast<decltype(&GetAuthentication)>(dlsym(h, "GetAuthentication"));
    auto pedir = reinterpret_cast<decltype(&FEAutRequest)>(dlsym(h, "FEAutRequest"));
    char error[NV_AUTH_TEXT_CAPACITY], g[64], e[64];
    inicializar("", dir.c_str(), 20111111112LL, "Bench", error, sizeof error);
    // Logging in before the clock starts keeps the ticket request and its signature out of the
    // time per call.
    if (!autenticar(g, sizeof g, e, sizeof e, error, sizeof error)) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }

    // The library: full round trips, one voucher per lot, consecutive numbers. The lots are
    // written beforehand, so that only the library's work is timed.
    std::vector<std::string> lotes;
    for (int i = 1; i <= llamadas; ++i)
        lotes.push_back(lote(i));
    const std::string uno = lote(1);
    std::vector<char> xml(NV_AUTH_XML_CAPACITY);
    size_t tamEnvio = 0;
    auto u0 = usoCpu();
    double c0 = cpu(), t0 = reloj();
    for (int i = 1; i <= llamadas; ++i) {
        const std::string& l = lotes[static_cast<size_t>(i - 1)];
        // The library writes its answer over the lot in the same buffer, so each turn has to copy
        // a fresh lot in. The extra byte is the terminating null.
        std::memcpy(xml.data(), l.c_str(), l.size() + 1);
        // The return value alone is not enough: the voucher must also be approved. The run stops
        // at the first failure, as the averages would otherwise mix in refused calls.
        if (!pedir(xml.data(), xml.size(), error, sizeof error) || !std::strstr(xml.data(), "<RESULTADO>A<")) {
            std::fprintf(stderr, "voucher %d: %s\n%s\n", i, error, xml.data());
            return 1;
        }
    }
    const double cpuLib = (cpu() - c0) / llamadas, tLib = (reloj() - t0) / llamadas;
    auto u1 = usoCpu();
    const double userLib = (u1.first - u0.first) / llamadas, sysLib = (u1.second - u0.second) / llamadas;
    {
        // One request is built outside the timed loop just to learn its length, which becomes the
        // body size of the baseline POST.
        authlib::wsfe::Pedido p;
        authlib::Lote lt = authlib::leerLote(uno);
        p = authlib::armarPedido(lt);
        tamEnvio =
            authlib::wsfe::sobreSolicitar({std::string(600, 'T'), std::string(172, 'S'), 20111111112LL}, p).size();
    }

    // Baseline: a bare HTTPS POST of the same size on a reused connection.
    CURL* c = curl_easy_init();
    // curl does not copy POSTFIELDS, so this string has to outlive the transfers.
    const std::string cuerpo(tamEnvio, 'x');
    curl_easy_setopt(c, CURLOPT_URL, (base + "/control").c_str());
    curl_easy_setopt(c, CURLOPT_CAINFO, (pki + "/ca.pem").c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, descartar);
    u0 = usoCpu();
    c0 = cpu();
    t0 = reloj();
    // Using one handle for all the transfers lets curl keep the connection open, so the TLS
    // handshake is spread over the calls and not paid in each.
    for (int i = 0; i < llamadas; ++i)
        curl_easy_perform(c);
    const double cpuBase = (cpu() - c0) / llamadas, tBase = (reloj() - t0) / llamadas;
    u1 = usoCpu();
    const double userBase = (u1.first - u0.first) / llamadas, sysBase = (u1.second - u0.second) / llamadas;
    curl_easy_cleanup(c);

    // XML: reading the lot, building the request, reading an answer, writing the lot back.
    const std::string respuesta =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><FECAESolicitarResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\"><FECAESolicitarResult><FeCabResp>"
        "<Cuit>20111111112</Cuit><PtoVta>1</PtoVta><CbteTipo>1</CbteTipo><FchProceso>20260101120000</FchProceso>"
        "<CantReg>1</CantReg><Resultado>A</Resultado><Reproceso>N</Reproceso></FeCabResp><FeDetResp><FECAEDetResponse>"
        "<Concepto>1</Concepto><DocTipo>80</DocTipo><DocNro>30500010912</DocNro><CbteDesde>1</CbteDesde><CbteHasta>1"
        "</CbteHasta><CbteFch>20260101</CbteFch><Resultado>A</Resultado><CAE>72601000000001</CAE><CAEFchVto>20260111"
        "</CAEFchVto></FECAEDetResponse></FeDetResp></FECAESolicitarResult></FECAESolicitarResponse></soap:Body>"
        "</soap:Envelope>";
    const int vueltas = 2000;
    c0 = cpu();
    // Adding up the sizes and printing a digit of the sum keeps the results in use, so the
    // measured work cannot be optimized away.
    size_t total = 0;
    for (int i = 0; i < vueltas; ++i) {
        // Read again in every turn because reading is part of what is measured and
        // aplicarRespuesta changes the lot.
        authlib::Lote lt = authlib::leerLote(uno);
        const authlib::wsfe::Pedido p = authlib::armarPedido(lt);
        total += authlib::wsfe::sobreSolicitar({"token", "sign", 20111111112LL}, p).size();
        pugi::xml_document d;
        d.load_buffer(respuesta.data(), respuesta.size());
        authlib::wsfe::Eventos eventos;
        // The fixed answer carries CbteDesde 1, which must be the one voucher in uno:
        // leerRespuesta throws if the two do not match.
        authlib::aplicarRespuesta(
            lt, authlib::wsfe::leerRespuesta("", authlib::xml::firstElement(authlib::xml::soapBody(d)), p, eventos));
        total += authlib::escribirLote(lt).size();
    }
    const double cpuXml = (cpu() - c0) / vueltas;

    // Signing: one login ticket request per ticket (up to 12 hours of calls).
    c0 = cpu();
    for (int i = 0; i < 20; ++i)
        total += authlib::firmarCms("<loginTicketRequest version=\"1.0\"/>", pki + "/client.pem", pki + "/client.key")
                     .size();
    const double cpuFirma = (cpu() - c0) / 20;

    kill(sim, SIGTERM);
    // The simulator must have ended before the folder is removed, since its state file lies there.
    waitpid(sim, &st, 0);
    fs::remove_all(dir);

    const double us = 1e6;
    std::printf("FEAutRequest against the simulator, %d calls, %zu-byte requests (checksum %zu)\n", llamadas, tamEnvio,
                total % 10);
    std::printf("  calls per second:              %8.1f   (bare HTTPS POST: %8.1f)\n", 1 / tLib, 1 / tBase);
    std::printf("  library CPU per call:          %8.1f us   (user %.1f, system %.1f)\n", cpuLib * us, userLib * us,
                sysLib * us);
    std::printf(
        "  bare POST CPU per call:        %8.1f us   (user %.1f, system %.1f)   ratio library/bare POST: %.2f\n",
        cpuBase * us, userBase * us, sysBase * us, cpuLib / cpuBase);
    std::printf("  CPU beyond transport per call: %8.1f us   (budget 1000 us)\n", (cpuLib - cpuBase) * us);
    std::printf("  shares of the library's CPU per call:\n");
    // The bare POST stands for the transport share. With 500 us per library call, 300 for the POST
    // and 100 for XML, the lines read 60 %, 20 % and a rest of 20 %.
    std::printf("    transport (bare POST)        %5.1f %%\n", 100 * cpuBase / cpuLib);
    std::printf("    XML (lot, SOAP, answer)      %5.1f %%   %.1f us\n", 100 * cpuXml / cpuLib, cpuXml * us);
    // One signature serves many calls, so its cost is divided among them: 1500 us over 300 calls
    // is 5 us each, or 1 % of a 500 us call.
    std::printf("    signing (once per ticket)    %5.3f %%   %.1f us per signature\n",
                100 * cpuFirma / llamadas / cpuLib, cpuFirma * us);
    // Signing is not subtracted here, because the ticket was obtained before the timed loop and
    // its cost is not in cpuLib.
    std::printf("    rest                         %5.1f %%   (configuration and ticket look-up, and the system\n"
                "                                           time of waiting for the simulator's slower answer)\n",
                100 * (1 - (cpuBase + cpuXml) / cpuLib));
    return 0;
}
