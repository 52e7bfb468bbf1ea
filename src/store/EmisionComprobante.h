#pragma once

#include "emission/CodigoQr.h"
#include "emission/Correo.h"
#include "emission/SeleccionImpresora.h"
#include "store/Comprobante.h"
#include "store/QrAfip.h"
#include "store/ResumenCorrida.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace infra {
class Conexion;
}

namespace store {

struct DestinoTalonario;

// What the emission of a company's vouchers needs of it.
struct DatosEmpresaEmision {
    qint64 cuit = 0;
    bool prestaServicios = false;
    QString monedaExtranjera = QStringLiteral("DOL");  // the authority's code of gva12.mon_cte other than 1
    UbicacionesQr ubicacionesQr;
    emission::ParametrosCorreo correo;
    QString directorioSalida;  // with its trailing separator
};

// The stored picture of a voucher (gva12de.img_typ) and its annex (asc_anexo5).
struct ImagenGuardada {
    QString imagen;
    QString anexo;
};

// Prints and mails authorized vouchers as their book says. Never raises: a step that fails
// (the print data, the printer, the annex files, the PDF, the mail, a counter) is logged and
// told in the result, and the other step still runs. A counter is written only after the
// printer took the job or the server the message.
class EmisionComprobante {
public:
    EmisionComprobante(infra::Conexion& conexion, DatosEmpresaEmision empresa);

    // A voucher the authority has just authorized: its CAE, expiry and observation travel with it.
    ResultadoEmision EmitirRespuesta(const Comprobante& c, const DestinoTalonario* libro);
    // A voucher authorized before: what it needs beyond its list row is read from the store.
    ResultadoEmision Reemitir(const Comprobante& c, const DestinoTalonario* libro);

    // Renders `imagen` with the QR `qr` on the book's printer (kImprimir: `destino` says which
    // queue, or the folder of a print to files, where the voucher is saved as `archivo`) or into
    // the PDF file `archivo` over the picture `imagenTalonario` (kPdf). Failures are logged,
    // never raised, their message in `error`; the result says whether the whole image was
    // rendered (a file not written whole is removed).
    static constexpr int kImprimir = 1;
    static constexpr int kPdf = 2;
    static bool Renderizar(int tipo, const QString& archivo, const QString& imagen, const QString& imagenTalonario,
                           const emission::DestinoImpresion& destino, const QStringList& variables,
                           const emission::QrComprobante& qr, QString* error = nullptr);

    // What voucher `c` stored to be printed and mailed. The lists leave it out: a few KB a voucher
    // would weigh on every list of many thousands. A database error, or a voucher no longer
    // stored, raises.
    ImagenGuardada LeerImagen(const Comprobante& c);

    // The authority's QR of a voucher at the place of its book; no text without a CAE.
    emission::QrComprobante Qr(const Comprobante& c) const;
    // The same for the stored voucher `idGva12` of book `talonario`. Database errors reach the caller.
    emission::QrComprobante QrDeLaBase(int talonario, qint64 idGva12);

    // Called with the path of each voucher's PDF just before it is rendered, in the folder
    // of that emission alone.
    std::function<void(const QString& pdf)> AntesDelPdf;

private:
    ResultadoEmision Emitir(const Comprobante& c, const DestinoTalonario* libro,
                            const std::function<void(QStringList&, emission::QrComprobante&)>& datos);

    infra::Conexion& conexion_;
    DatosEmpresaEmision empresa_;
    // The mail server's connection, kept from one voucher to the next (and shared by copies).
    std::shared_ptr<emission::ConexionSmtp> smtp_;
};

// `nombre` with each of / < > \ turned into a blank.
QString NombreArchivoValido(const QString& nombre);
void BorrarArchivo(const QString& ruta);

}  // namespace store
