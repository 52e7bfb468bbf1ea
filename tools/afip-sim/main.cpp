// afip-sim: a local stand-in for the tax authority's WSAA and WSFEv1 services.
#include "Pki.h"
#include "Servidor.h"
#include "Simulador.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>

namespace {

// Printed when no command matches, which includes "pki" without a folder. The option names and
// default values in it are written by hand, so a change to the parsing or to the defaults below
// has to be repeated here.
const char* kUso = "Uso:\n"
                   "  afip-sim pki CARPETA [--cuit CUIT] [--client-days N]\n"
                   "      crea una CA de prueba, el certificado del servidor (127.0.0.1, localhost)\n"
                   "      y dos certificados de cliente con sus claves para la CUIT dada (client y\n"
                   "      client2), que vencen en N dias (3650; negativo: vencidos hace N dias)\n"
                   "  afip-sim serve --pki CARPETA --state ARCHIVO [--port N] [--idle-timeout SEG]\n"
                   "                 [--ticket-seconds SEG] [--delay MS] [--drop N] [--http500 N]\n"
                   "                 [--malformed N] [--oversize N] [--token600 N] [--doubled N]\n"
                   "                 [--unsent N] [--missing N]\n"
                   "                 [--reject COD[:MENSAJE],...] [--events COD[:MENSAJE],...]\n"
                   "                 [--receptor DOCNRO:ESTADO,...] [--tls moderno|dhe1024]\n"
                   "                 [--login-window SEG] [--production]\n"
                   "      atiende WSAA (/ws/services/LoginCms) y WSFEv1 (/wsfev1/service.asmx) en\n"
                   "      https://127.0.0.1; escribe \"port=N\" al empezar. POST /control con\n"
                   "      delay=, drop=, http500=, malformed=, oversize=, token600=, doubled=, unsent=,\n"
                   "      missing=, reject=, events=, receptor=, reset=1 cambia las fallas y los eventos;\n"
                   "      login-window= cambia cuanto se niega un segundo ticket a un certificado\n"
                   "      (600 segundos; 120 con --production);\n"
                   "      GET /control informa tickets=, authorized= y requests=;\n"
                   "      GET /control/last/OPERACION devuelve el ultimo pedido de esa operacion.\n";

// Turns "--port 8080" into r["port"] = "8080". Names are not checked, and a repeated option keeps
// its last value.
std::map<std::string, std::string> opciones(int argc, char** argv, int desde)
{
    std::map<std::string, std::string> r;
    for (int i = desde; i < argc; ++i) {
        // The one option without a value, so it is handled before the pair rule below would take
        // the next argument for it.
        if (std::strcmp(argv[i], "--production") == 0) {
            r["production"] = "1";
            continue;
        }
        if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc)
            throw std::runtime_error(std::string("argumento inesperado: ") + argv[i]);
        // The value is taken as it stands, even with a leading dash, so "--client-days -5" stores
        // "-5".
        r[argv[i] + 2] = argv[i + 1];
        ++i;
    }
    return r;
}

// An absent option gives the default. Text that does not start with a number makes std::stoi
// throw, which main reports before it exits with 1.
int entero(const std::map<std::string, std::string>& o, const char* k, int defecto)
{
    const auto it = o.find(k);
    return it == o.end() ? defecto : std::stoi(it->second);
}

}  // namespace

int main(int argc, char** argv)
{
    // A client that gave up must not take the simulator down with it.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // The folder is positional, argv[2], so the options start at 3; "serve" has none and
        // starts at 2.
        if (argc >= 3 && std::strcmp(argv[1], "pki") == 0) {
            const auto o = opciones(argc, argv, 3);
            afipsim::crearPki(argv[2], o.count("cuit") ? std::stoll(o.at("cuit")) : 20111111112LL,
                              o.count("client-days") ? std::stol(o.at("client-days")) : afipsim::kDiasCertificado);
            return 0;
        }
        if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) {
            const auto o = opciones(argc, argv, 2);
            if (!o.count("pki") || !o.count("state"))
                throw std::runtime_error("faltan --pki o --state");
            afipsim::Opciones op;
            op.pkiDir = o.at("pki");
            op.estado = o.at("state");
            op.segundosTicket = entero(o, "ticket-seconds", 12 * 3600);
            // --production only changes the default: an explicit --login-window wins over it.
            op.segundosVentana = entero(
                o, "login-window", o.count("production") ? afipsim::kVentanaProduccion : afipsim::kVentanaHomologacion);
            // The whole map goes in, with port and the other server options among the fault
            // switches.
            afipsim::aplicar(op.fallas, o);
            afipsim::Simulador sim(op);
            const std::string tls = o.count("tls") ? o.at("tls") : "moderno";
            if (tls != "moderno" && tls != "dhe1024")
                throw std::runtime_error("--tls debe ser moderno o dhe1024");
            afipsim::Servidor servidor(sim, op.pkiDir, entero(o, "port", 0),
                                       tls == "dhe1024" ? afipsim::Servidor::Tls::Dhe1024
                                                        : afipsim::Servidor::Tls::Moderno);
            std::printf("port=%d\n", servidor.puerto());
            // Into a pipe, stdout is held back until its buffer fills; without the flush, a
            // program waiting for the port line would not see it while the server runs.
            std::fflush(stdout);
            servidor.correr(entero(o, "idle-timeout", 600));
            // Connection threads may still be running: stop between two requests.
            servidor.cerrojo().lock();
            std::fflush(stdout);
            // Leaves without running destructors, so threads still alive do not see sim or
            // servidor destroyed under them. It does not promise to flush stdio either, hence the
            // flush above.
            std::_Exit(0);
        }
        std::fputs(kUso, stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "afip-sim: %s\n", e.what());
        return 1;
    }
}
