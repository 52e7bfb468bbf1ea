#pragma once

#include <QString>

namespace authorization {

class TNvLotProof;

// The binding of the authorization library: one class-level operation per export. The shared
// object is loaded by the first InicializarWSAAGateway from the system directory and kept until
// the process ends; every operation looks its export up on each call. Without the library or
// the export an operation answers false, calls nothing, leaves its outputs as they were and
// gives an empty error, except InicializarWSAAGateway, which tells why the library could not be
// loaded. Outputs take the library's answer only when it answers true.
class TNvElectronicSalesAr {
public:
    static bool InicializarWSAAGateway(const QString& directorioSistema, const QString& directorioTrabajo, qint64 cuit,
                                       const QString& empresa, QString& error);
    // Sends the lot as XML; on true the answer is read and merged into `lote`. Raises when the
    // answer cannot be read.
    static bool FEAutRequest(TNvLotProof& lote, QString& error);
    static bool FEDummy(QString& appServer, QString& dbServer, QString& error, QString& authServer);
    static bool FERecuperaLastCMPRequest(qint32 puntoVenta, qint32 tipoComprobante, qint64& ultimo, QString& error);
    static bool GetAuthentication(QString& generacion, QString& vencimiento, QString& error);
    static bool GetXmlConfigFile(QString& certificado, QString& clavePrivada, QString& origen);
    static bool SetXMLConfigFile(const QString& certificado, const QString& clavePrivada, const QString& origen);

    // The error text of the library's last call, empty when it gave none or was not called.
    static QString UltimoError();

    // The tax authority's voucher type code of a book: class "FAC", "DEB" or "CRE" and letter
    // "A" or "B", compared in upper case; 0 for any other pair.
    static int TipoComprobanteAfip(const QString& comprob, const QString& tipo);

    // For tests only: forgets the loaded library, so that the next InicializarWSAAGateway loads
    // one again. The shared object itself stays mapped, as it would for the rest of the run.
    static void ReiniciarParaPruebas();
};

}  // namespace authorization
