/*
 * Issues access tickets for CMS-signed requests and checks them on later service calls. Login is a
 * chain of refusals, each with its own SOAP fault: signature, certificate, request fields, then
 * the waiting window; the stored tickets change only after the last of them. Login and validar
 * meet in the "ticket" nodes under the state's root, which login prunes, appends and saves and
 * validar searches by token. Validar does not decode the token but compares it as text with the
 * stored one.
 */
#include "Tickets.h"

#include "Base64.h"
#include "Reglas.h"
#include "SoapXml.h"
#include "XsdTime.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sstream>
#include <stdexcept>

namespace afipsim {

using authlib::xml::child;
using authlib::xml::localName;
using authlib::xml::namespaceUri;

namespace {

// SHA-256 of the certificate, in hex.
std::string huella(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    // The buffer fits the largest digest OpenSSL knows; largo receives the real length, 32 for
    // SHA-256, which gives 64 hex characters.
    X509_digest(cert, EVP_sha256(), md, &largo);
    static const char kHex[] = "0123456789abcdef";
    std::string r;
    for (unsigned int i = 0; i < largo; ++i) {
        // High half first: the byte 0xa7 becomes "a7".
        r.push_back(kHex[md[i] >> 4]);
        r.push_back(kHex[md[i] & 15]);
    }
    return r;
}

// The bytes are raw and can include zeros, so login passes them through base64 before they reach
// any XML.
std::string aleatorio(size_t n)
{
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n));
    return s;
}

}  // namespace

Tickets::Tickets(const std::string& pkiDir, Estado& estado, long segundosTicket, long segundosVentana)
    : estado_(estado), segundosTicket_(segundosTicket), segundosVentana_(segundosVentana)
{
    const std::string caFile = pkiDir + "/ca.pem";
    // Verification flags belong to the store and not to a single call, so the same CA is loaded
    // twice with different flags. The caller owns the store returned.
    const auto almacen = [&caFile](unsigned long flags) {
        X509_STORE* a = X509_STORE_new();
        if (X509_STORE_load_file(a, caFile.c_str()) != 1) {
            // Nothing owns the store yet, so it is released here before the exception leaves.
            X509_STORE_free(a);
            throw std::runtime_error("no se pudo leer " + caFile);
        }
        // CMS_verify expects a signer fit for S/MIME unless the store says otherwise; this accepts
        // certificates issued for another purpose.
        X509_STORE_set_purpose(a, X509_PURPOSE_ANY);
        X509_STORE_set_flags(a, flags);
        return a;
    };
    ca_ = almacen(0);
    caSinFechas_ = almacen(X509_V_FLAG_NO_CHECK_TIME);
}

Tickets::~Tickets()
{
    // The object owns both stores; copying is deleted in the class, so each is freed once.
    X509_STORE_free(ca_);
    X509_STORE_free(caSinFechas_);
}

Respuesta Tickets::login(const pugi::xml_node& op, const std::string& envNs)
{
    if (!op || localName(op) != "loginCms" || namespaceUri(op) != authlib::xml::kWsaaNs)
        return falla(envNs, "soapenv:Client", "No such operation", false);
    const auto der = authlib::base64Decode(child(op, "in0").child_value());
    if (!der || der->empty())
        return falla(envNs, "ns1:cms.bad", "Formato de CMS invalido", true);

    // d2i_CMS_ContentInfo moves the pointer it is given past what it read, hence a separate
    // variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der->size()));
    if (!cms)
        return falla(envNs, "ns1:cms.bad", "Formato de CMS invalido", true);
    BIO* contenido = BIO_new(BIO_s_mem());
    // The signer's certificate is taken from the message itself and its chain is checked against
    // ca_. The signed content comes out in contenido, and CMS_BINARY keeps its bytes from being
    // converted as MIME text.
    const bool firmaBien = CMS_verify(cms, nullptr, ca_, nullptr, contenido, CMS_BINARY) == 1;
    // A good signature by a certificate of the CA that is only out of date is told apart.
    bool vencido = false;
    // This second pass ignores dates and asks for no content, since only its verdict matters. A
    // damaged signature fails here too and leaves vencido false.
    if (!firmaBien && CMS_verify(cms, nullptr, caSinFechas_, nullptr, nullptr, CMS_BINARY) == 1) {
        STACK_OF(X509)* signers = CMS_get0_signers(cms);
        // Only the end date is looked at: a certificate not yet valid also passes the second
        // check, but is then answered as an invalid signature and not as expired.
        for (int i = 0; signers && i < sk_X509_num(signers); ++i)
            vencido = vencido || X509_cmp_current_time(X509_get0_notAfter(sk_X509_value(signers, i))) < 0;
        // CMS_get0_signers builds a new stack around certificates that still belong to cms, so
        // only the stack is freed.
        sk_X509_free(signers);
    }
    // Failed verifications leave entries in OpenSSL's per-thread error queue, where a later TLS
    // call on this thread could take them for its own.
    ERR_clear_error();
    std::string cuit;
    std::string dn;
    std::string certificado;
    if (firmaBien) {
        STACK_OF(X509)* signers = CMS_get0_signers(cms);
        if (signers && sk_X509_num(signers) > 0) {
            // Only the first signer counts. Its fingerprint is what the waiting window below is
            // keyed on.
            certificado = huella(sk_X509_value(signers, 0));
            X509_NAME* subject = X509_get_subject_name(sk_X509_value(signers, 0));
            const int i = X509_NAME_get_index_by_NID(subject, NID_serialNumber, -1);
            if (i >= 0) {
                ASN1_STRING* v = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
                const std::string serial(reinterpret_cast<const char*>(ASN1_STRING_get0_data(v)),
                                         static_cast<size_t>(ASN1_STRING_length(v)));
                // The serial number "CUIT 20111111112" gives "20111111112"; any other form leaves
                // cuit empty.
                if (serial.rfind("CUIT ", 0) == 0)
                    cuit = serial.substr(5);
            }
            BIO* b = BIO_new(BIO_s_mem());
            X509_NAME_print_ex(b, subject, 0, XN_FLAG_RFC2253);
            char* data = nullptr;
            const long len = BIO_get_mem_data(b, &data);
            // A memory BIO's data has no closing zero, so the length is used, and the text is
            // copied before the BIO is freed.
            dn.assign(data, static_cast<size_t>(len));
            BIO_free(b);
        }
        sk_X509_free(signers);
    }
    char* data = nullptr;
    const long n = BIO_get_mem_data(contenido, &data);
    // The BIO owns these bytes, so the request is copied out before the next line frees it.
    const std::string tra(data, static_cast<size_t>(n));
    BIO_free(contenido);
    CMS_ContentInfo_free(cms);
    // Tested before firmaBien, which is false for an expired certificate as well and would hide
    // this more exact answer.
    if (vencido)
        return falla(envNs, "ns1:cms.cert.expired", "Certificado expirado", true);
    if (!firmaBien)
        return falla(envNs, "ns1:cms.sign.invalid", "Firma inválida o algoritmo no soportado", true);
    int64_t cuitNum = 0;
    // The CUIT comes from the certificate and not from the request, so a client cannot choose it.
    if (!entero(cuit, cuitNum) || !cuitValido(cuitNum))
        return falla(envNs, "ns1:cms.cert.invalid", "El certificado no identifica una CUIT valida", true);

    pugi::xml_document ltr;
    // name() includes any prefix, so the root element has to be written without one.
    if (!ltr.load_string(tra.c_str()) || std::string(ltr.document_element().name()) != "loginTicketRequest")
        return falla(envNs, "ns1:xml.bad", "No se ha podido interpretar el XML contra el SCHEMA", true);
    const pugi::xml_node req = ltr.document_element();
    const pugi::xml_node header = req.child("header");
    const auto gen = authlib::parseXsdDateTime(header.child_value("generationTime"));
    const auto exp = authlib::parseXsdDateTime(header.child_value("expirationTime"));
    const std::string destino = header.child_value("destination");
    const std::string servicio = req.child_value("service");
    int64_t uniqueId = 0;
    // uniqueId has to fit an unsigned 32-bit number, from 0 to 4294967295.
    if (!gen || !exp || !entero(header.child_value("uniqueId"), uniqueId) || uniqueId < 0 || uniqueId > 4294967295LL ||
        servicio.empty())
        return falla(envNs, "ns1:xml.bad", "No se ha podido interpretar el XML contra el SCHEMA", true);
    const std::time_t ahora = std::time(nullptr);
    // Up to two minutes ahead and one day old are accepted. With ahora = 1000000, a time from
    // 913600 to 1000120 passes and 1000121 is refused.
    if (*gen > ahora + 120 || *gen < ahora - 24 * 3600)
        return falla(envNs, "ns1:xml.generationTime.invalid", "generationTime posee formato o dato inválido", true);
    // This limits the life of the request only; the ticket's own end is set below from
    // segundosTicket_.
    if (*exp <= ahora || *exp < *gen || *exp - *gen > 24 * 3600)
        return falla(envNs, "ns1:xml.expirationTime.invalid", "expirationTime posee formato o dato inválido", true);
    // A missing destination is accepted. One that is present must contain "cn=wsaa" in lower case,
    // which "cn=wsaahomo" also does.
    if (!destino.empty() && destino.find("cn=wsaa") == std::string::npos)
        return falla(envNs, "ns1:xml.destination.invalid", "El destino del requerimiento no es este WSAA", true);
    if (servicio != "wsfe")
        return falla(envNs, "ns1:coe.notAuthorized", "Computador no autorizado a acceder al servicio", true);

    // The authority keys tickets by the requesting computer, that is by its certificate: another
    // certificate of the same CUIT gets a ticket of its own. It refuses a new one only for a short
    // while after the last; an earlier ticket then stays valid until it expires.
    pugi::xml_node root = estado_.raiz();
    // With a window of 600 seconds, a ticket generated at 1000 blocks the same certificate and
    // service up to 1599; at 1600 the sum no longer exceeds ahora and a new one is issued.
    for (auto t : root.children("ticket"))
        if (certificado == t.attribute("certificado").value() && servicio == t.attribute("service").value() &&
            t.attribute("vence").as_llong() > ahora && t.attribute("generado").as_llong() + segundosVentana_ > ahora)
            return falla(envNs, "ns1:coe.alreadyAuthenticated",
                         "El CEE ya posee un TA valido para el acceso al WSN solicitado", true);
    for (pugi::xml_node t = root.child("ticket"); t;) {
        // The next sibling is taken first because removing t makes its handle unusable.
        pugi::xml_node sig = t.next_sibling("ticket");
        if (t.attribute("vence").as_llong() <= ahora)
            root.remove_child(t);
        t = sig;
    }

    const std::time_t vence = ahora + segundosTicket_;
    // The random nonce keeps two tokens issued in the same second from being equal, which matters
    // because validar finds a ticket by its token alone.
    const std::string token = authlib::base64Encode(
        "<sso version=\"2.0\"><id unique_id=\"" + std::to_string(uniqueId) + "\" gen_time=\"" + std::to_string(ahora) +
        "\" exp_time=\"" + std::to_string(vence) + "\" nonce=\"" + authlib::base64Encode(aleatorio(24)) +
        "\"/><operation type=\"login\" value=\"granted\"><login entity=\"33693450239\" service=\"" + servicio +
        "\" uid=\"" + dn + "\" authmethod=\"cms\"/></operation></sso>");
    // Random bytes and not a signature computed over the token: validar just compares them with
    // the stored text.
    const std::string sign = authlib::base64Encode(aleatorio(128));
    auto t = root.append_child("ticket");
    t.append_attribute("cuit") = static_cast<long long>(cuitNum);
    t.append_attribute("certificado") = certificado.c_str();
    t.append_attribute("service") = servicio.c_str();
    t.append_attribute("token") = token.c_str();
    t.append_attribute("sign") = sign.c_str();
    t.append_attribute("generado") = static_cast<long long>(ahora);
    t.append_attribute("vence") = static_cast<long long>(vence);
    // Saved before the answer is built, so the state already knows the ticket when the client
    // receives it.
    estado_.guardar();
    // Counts from zero for this object; tickets already in the state are not included.
    ++emitidos_;

    pugi::xml_document resp;
    auto decl = resp.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    auto ltrResp = resp.append_child("loginTicketResponse");
    ltrResp.append_attribute("version") = "1.0";
    auto h = ltrResp.append_child("header");
    h.append_child("source").text() = "CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239";
    h.append_child("destination").text() = dn.c_str();
    h.append_child("uniqueId").text() = static_cast<long long>(uniqueId);
    h.append_child("generationTime").text() = authlib::xsdDateTime(ahora).c_str();
    h.append_child("expirationTime").text() = authlib::xsdDateTime(vence).c_str();
    auto cred = ltrResp.append_child("credentials");
    cred.append_child("token").text() = token.c_str();
    cred.append_child("sign").text() = sign.c_str();
    std::ostringstream ticketXml;
    resp.save(ticketXml, "    ");

    pugi::xml_document d;
    auto decl2 = d.append_child(pugi::node_declaration);
    decl2.append_attribute("version") = "1.0";
    decl2.append_attribute("encoding") = "UTF-8";
    auto env = d.append_child("soapenv:Envelope");
    env.append_attribute("xmlns:soapenv") = envNs.c_str();
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    auto lr = env.append_child("soapenv:Body").append_child("loginCmsResponse");
    lr.append_attribute("xmlns") = authlib::xml::kWsaaNs;
    // The ticket response travels as text, so its markup is escaped inside the envelope and the
    // client has to parse twice. This is why it was built as a separate document.
    lr.append_child("loginCmsReturn").text() = ticketXml.str().c_str();
    Respuesta r;
    r.cuerpo = authlib::xml::print(d);
    return r;
}

std::pair<int, std::string> Tickets::validar(const pugi::xml_node& op, int64_t& cuit)
{
    const pugi::xml_node auth = campo(op, "Auth");
    const std::string token = texto(auth, "Token");
    const std::string sign = texto(auth, "Sign");
    bool bien = true;
    // cuit is set before any check, so the caller gets the claimed value on a refusal too. A
    // malformed one is reported only at the end, after the token's own errors.
    cuit = entero(auth, "Cuit", bien);
    if (!auth || token.empty() || sign.empty())
        return {600, "ValidacionDeToken: No se informaron el Token y el Sign"};
    const std::time_t ahora = std::time(nullptr);
    for (auto t : estado_.raiz().children("ticket")) {
        // The token selects the ticket; from the first match on, every path returns.
        if (token != t.attribute("token").value())
            continue;
        if (sign != t.attribute("sign").value() || std::string("wsfe") != t.attribute("service").value())
            return {600, "ValidacionDeToken: No validaron las firmas digitales"};
        // Expired tickets can still be in the list, because login prunes them only when it issues
        // a new one.
        if (t.attribute("vence").as_llong() <= ahora)
            return {600, "ValidacionDeToken: No validaron las fechas del token GenTime, ExpTime, NowUTC: " +
                             std::string(t.attribute("generado").value()) + " (" + t.attribute("vence").value() +
                             "), " + std::to_string(ahora)};
        // The ticket itself is good here, hence 601: it was issued to another CUIT, or the field
        // was not a number.
        if (!bien || cuit != t.attribute("cuit").as_llong())
            return {601, "CUIT representada no incluida en Token"};
        return {0, {}};
    }
    return {600, "ValidacionDeToken: No apareció el Token en el registro de tickets emitidos"};
}

}  // namespace afipsim
