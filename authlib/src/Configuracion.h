#pragma once

#include <string>

namespace authlib {

inline constexpr const char* kArchivoConfiguracion = "RaDavivaruriZaradOrEvezode.xml";

// The library's configuration file in the working directory.
struct Configuracion {
    std::string certificado;
    std::string clavePrivada;
    // The key's password, protected as the installation's connection strings under its key file.
    std::string contrasenaClave;
    std::string archivoClave;
    // A second certificate of the same CUIT, for when the authority holds a ticket of the first
    // one that this installation lost; it has its own ticket.
    std::string certificadoAlterno;
    std::string clavePrivadaAlterna;
    std::string contrasenaClaveAlterna;
    std::string origen;                     // source identification of the login ticket request
    std::string ambiente = "homologacion";  // or "produccion"
    std::string urlWsaa;                    // empty: the environment's
    std::string urlWsfe;
    std::string autoridadCertificante;  // extra trusted CA file, empty: the system's
    long segundosConexion = 15;
    long segundosTotal = 60;
    // TLS with the WSFEv1 server: "compatible" accepts the short Diffie-Hellman group the
    // production server negotiates, "estandar" does not; empty: compatible in production only.
    std::string tlsWsfe;
    // Where the access tickets are kept; a folder every station of the company shares lets them
    // share one ticket. Empty: the working directory.
    std::string carpetaTickets;
    // How long the authority refuses a second ticket to a certificate that got one; 0: the
    // environment's (2 minutes in production, 10 in homologation).
    long segundosBloqueoIngreso = 0;
    // Whether a call blocked by that refusal waits for it to end and logs in once more.
    bool reintentarIngreso = true;

    // Defaults when the file does not exist; throws when it cannot be read.
    static Configuracion leer(const std::string& carpeta);
    void guardar(const std::string& carpeta) const;

    std::string wsaa() const;
    std::string wsfe() const;
    bool wsfeTlsCompatible() const { return tlsWsfe == "compatible" || (tlsWsfe.empty() && ambiente == "produccion"); }
    long bloqueoIngreso() const
    {
        return segundosBloqueoIngreso > 0 ? segundosBloqueoIngreso : ambiente == "produccion" ? 120 : 600;
    }
    std::string tickets(const std::string& carpeta) const
    {
        return carpetaTickets.empty() ? carpeta : ruta(carpeta, carpetaTickets);
    }
    // A relative path is taken from the working directory.
    static std::string ruta(const std::string& carpeta, const std::string& archivo);
};

}  // namespace authlib
