/*
 * Runs programs as child processes, talks to the simulator over HTTPS and signs texts as CMS.
 * Children start through ejecutar, which gives back a pid and, on request, the read end of a pipe
 * on the child's standard output; the caller then has to drain, close and wait. SimuladorAfip
 * reads its port from that pipe before anything else, because base() and with it the service URLs
 * and control requests are built from the port. Control requests go through post and trust the
 * ca.pem of the directory the simulator was started with.
 */
#include "support/SimuladorAfip.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace authtest {

std::string simuladorPrograma() { return AFIP_SIM_PATH; }

std::string hoy(int dias)
{
    // Whole days are added as 86400 seconds before the conversion to local time, so month ends
    // need no care: on 31 January hoy(1) gives the first of February.
    const std::time_t t = std::time(nullptr) + dias * 86400L;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

namespace {

// Returns the pid without waiting for the child. args[0] is used as a path, since posix_spawn does
// no PATH search.
int ejecutar(const std::vector<std::string>& args, int* salida)
{
    std::vector<char*> argv;
    // The pointers lead into args, which outlives the call; the list must end in a null pointer.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    int tubo[2] = {-1, -1};
    if (salida) {
        if (::pipe(tubo) != 0)
            throw std::runtime_error("pipe");
        // In the child, descriptor 1 becomes the write end of the pipe.
        posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
        posix_spawn_file_actions_addclose(&acciones, tubo[0]);
    }
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    // The parent has to drop its write end, or a reader would never see end of file after the
    // child exits.
    if (salida) {
        ::close(tubo[1]);
        *salida = tubo[0];
    }
    if (rc != 0)
        throw std::runtime_error("no se pudo ejecutar " + args[0]);
    return pid;
}

// libcurl aborts the transfer when this returns a number other than the bytes it handed over.
size_t acumular(char* p, size_t s, size_t n, void* u)
{
    static_cast<std::string*>(u)->append(p, s * n);
    return s * n;
}

}  // namespace

Proceso lanzar(const std::vector<std::string>& args)
{
    Proceso p;
    p.pid = ejecutar(args, &p.salida);
    return p;
}

// Reads to end of file before waiting: the other way round, a child that fills the pipe would
// block in its write and waitpid would not return. Call it once for a process, as it closes the
// descriptor and reaps the pid.
int esperar(Proceso& p, std::string* salida)
{
    std::string texto;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p.salida, buf, sizeof buf)) > 0)
        texto.append(buf, static_cast<size_t>(n));
    ::close(p.salida);
    int st = 0;
    ::waitpid(p.pid, &st, 0);
    if (salida)
        *salida = texto;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Without a pipe the tool writes to the test's own standard output. It has ended when this
// returns.
void crearPki(const std::string& dir, long long cuit, long diasCliente)
{
    const pid_t pid = ejecutar(
        {simuladorPrograma(), "pki", dir, "--cuit", std::to_string(cuit), "--client-days", std::to_string(diasCliente)},
        nullptr);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        throw std::runtime_error("afip-sim pki falló");
}

SimuladorAfip::SimuladorAfip(const std::string& pkiDir, const std::string& stateFile,
                             const std::vector<std::string>& extra)
    : pkiDir_(pkiDir)
{
    // Port 0 leaves the choice of a free port to the simulator, which reports it in its first
    // line.
    std::vector<std::string> args = {simuladorPrograma(), "serve",  "--pki", pkiDir,           "--state",
                                     stateFile,           "--port", "0",     "--idle-timeout", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    int fd = -1;
    pid_ = ejecutar(args, &fd);
    FILE* f = ::fdopen(fd, "r");
    char linea[64] = {};
    // Blocks until the first line arrives: "port=40123" sets puerto_ to 40123. On end of file or
    // another text the child is stopped here, because the destructor does not run when a
    // constructor throws.
    if (!std::fgets(linea, sizeof linea, f) || std::sscanf(linea, "port=%d", &puerto_) != 1) {
        std::fclose(f);
        detener();
        throw std::runtime_error("el simulador no informó su puerto");
    }
    std::fclose(f);
}

SimuladorAfip::~SimuladorAfip() { detener(); }

// Can be called again: with the pid at -1, neither a second call nor the destructor signals a
// number the system may have given to another process.
void SimuladorAfip::detener()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string SimuladorAfip::base() const { return "https://127.0.0.1:" + std::to_string(puerto_); }

std::string SimuladorAfip::control(const std::string& cuerpo) const
{
    // A transport failure leaves status at 0, so the one test below catches it too.
    const RespuestaHttp r = post(base() + "/control", cuerpo, pkiDir_ + "/ca.pem");
    if (r.status != 200)
        throw std::runtime_error("control del simulador: " + r.error);
    return r.cuerpo;
}

int SimuladorAfip::contador(const std::string& nombre) const
{
    // With "tickets=3" in the text, "tickets" gives 3; stoi stops at the first character that is
    // no digit.
    const std::string t = control();
    const auto p = t.find(nombre + "=");
    if (p == std::string::npos)
        throw std::runtime_error("el simulador no informa " + nombre);
    return std::stoi(t.substr(p + nombre.size() + 1));
}

RespuestaHttp post(const std::string& url, const std::string& cuerpo, const std::string& caFile,
                   const std::vector<std::string>& cabeceras, long segundos)
{
    RespuestaHttp r;
    CURL* c = curl_easy_init();
    curl_slist* h = nullptr;
    for (const auto& x : cabeceras)
        h = curl_slist_append(h, x.c_str());
    char err[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer instead of a copy, so cuerpo must live until the transfer ends.
    // The explicit size lets a body hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT, segundos);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, acumular);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.cuerpo);
    // A completed exchange counts as an answer whatever its HTTP code, so a 500 sets status and
    // leaves error empty.
    if (curl_easy_perform(c) == CURLE_OK)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    else
        r.error = err;
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
    return r;
}

std::string firmarCms(const std::string& contenido, const std::string& certFile, const std::string& keyFile)
{
    FILE* fc = std::fopen(certFile.c_str(), "r");
    FILE* fk = std::fopen(keyFile.c_str(), "r");
    if (!fc || !fk)
        throw std::runtime_error("no se pudo abrir el certificado o la clave");
    X509* cert = PEM_read_X509(fc, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_PrivateKey(fk, nullptr, nullptr, nullptr);
    std::fclose(fc);
    std::fclose(fk);
    BIO* in = BIO_new_mem_buf(contenido.data(), static_cast<int>(contenido.size()));
    // No detached flag is given, so the text travels inside the signature; CMS_BINARY keeps its
    // line ends as they are.
    CMS_ContentInfo* cms = CMS_sign(cert, key, nullptr, in, CMS_BINARY);
    BIO* out = BIO_new(BIO_s_mem());
    BIO* b64 = BIO_new(BIO_f_base64());
    // Writes the base64 as one line. The flush after the encoding is needed to get the last,
    // incomplete group out.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO_push(b64, out);
    i2d_CMS_bio(b64, cms);
    (void)BIO_flush(b64);
    char* data = nullptr;
    // data points into the memory BIO, so the bytes are copied before the chain is freed.
    const long n = BIO_get_mem_data(out, &data);
    std::string r(data, static_cast<size_t>(n));
    // Frees the filter and the memory BIO behind it, so out needs no call of its own.
    BIO_free_all(b64);
    BIO_free(in);
    CMS_ContentInfo_free(cms);
    EVP_PKEY_free(key);
    X509_free(cert);
    return r;
}

}  // namespace authtest
