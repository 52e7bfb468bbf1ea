// A second program using the library, as the command-line mode starts one process per
// voucher: cliente LIBDIR WORKDIR CUIT ultimo PTO TIPO | lote ARCHIVO
#include "support/Biblioteca.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The program name and four arguments are needed before argv[4] can be read; exit code 2 marks
    // wrong usage, here and for an unknown operation or argument count.
    if (argc < 5)
        return 2;
    const authtest::Biblioteca& b = authtest::Biblioteca::cargar(argv[1]);
    // Starts empty so that the message printed on failure is a valid string even if no call wrote
    // to it.
    char error[NV_AUTH_TEXT_CAPACITY] = {};
    b.InicializarWSAAGateway(argv[1], argv[2], std::atoll(argv[3]), "Empresa", error, sizeof error);
    const std::string op = argv[4];
    int ok = 0;
    if (op == "ultimo" && argc == 7) {
        int64_t ultimo = -1;
        ok = b.FERecuperaLastCMPRequest(std::atoi(argv[5]), std::atoi(argv[6]), &ultimo, error, sizeof error);
        if (ok)
            std::printf("%lld\n", static_cast<long long>(ultimo));
    } else if (op == "lote" && argc == 6) {
        std::ifstream in(argv[5], std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        // One buffer carries the lot in and the answer out, so it has the full capacity and not
        // just the file's size.
        std::vector<char> xml(NV_AUTH_XML_CAPACITY);
        std::snprintf(xml.data(), xml.size(), "%s", s.str().c_str());
        ok = b.FEAutRequest(xml.data(), xml.size(), error, sizeof error);
        if (ok)
            std::fputs(xml.data(), stdout);
    } else {
        return 2;
    }
    if (!ok)
        std::fprintf(stderr, "%s\n", error);
    // 1 means the library refused, with its text on stderr.
    return ok ? 0 : 1;
}
