#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace authorization::prueba {

// Scripts the test build of the authorization library and reads what it was asked.
//
// The test library is built under the real library's file name into its own folder
// (DirectorioBiblioteca()), which a test gives to the program as its system directory. On every
// call it reads the script named by NV_AUTH_PRUEBA_GUION and appends the call to the journal
// named by NV_AUTH_PRUEBA_DIARIO; this class points both variables at files in a folder of the
// test and restores them when it goes.
//
// Script: UTF-8, one answer per line, blank lines and lines starting with "#" ignored:
//     <export> TAB <0|1> [TAB <key>=<value>]...
// Values escape backslash, tab, line feed and carriage return as \\, \t, \n and \r. The n-th
// call of an export (n = that export's lines already in the journal) gets that export's n-th
// answer; the last one repeats when the queue is shorter; an export without answers answers 0
// with an error saying so. Keys: "error" (the error text, for every export with one) and
//     FEAutRequest             "xml": literal answer text replacing the lot; or "eco": the sent
//                              lot echoed with every item's RESULTADO set to this value and
//                              CAE "cae", FECHA_VTO "vto", MOTIVO "motivo", MOTIVO_NO_CREDITO
//                              "motivoNoCredito"; the lot's RESULTADO "resultadoLote" (default:
//                              the "eco" value), MOTIVO "motivoLote", FECHACAE "fechaCae";
//                              "sinComprobantes"=1 leaves the items out of the echo.
//                              An item value "v1|v2|..." gives the n-th item of the lot the
//                              n-th part (the last repeats); the lot's RESULTADO is then "P".
//                              With neither, the lot comes back as sent.
//     FEDummy                  "app", "db", "auth"
//     FERecuperaLastCMPRequest "ultimo"
//     GetAuthentication        "generacion", "vencimiento"
//     GetXmlConfigFile         "certificado", "clave", "origen"
// A true answer whose outputs do not fit their capacities turns into 0 with an error and leaves
// every output untouched, as the real library does.
//
// Journal: one line per call, "<export>" then TAB-separated key=value inputs, escaped alike:
//     InicializarWSAAGateway   sistema, trabajo, cuit, empresa, capacidadError
//     FEAutRequest             xml, capacidadXml, capacidadError
//     FEDummy                  app, db, auth (as given), capacidadApp, capacidadDb,
//                              capacidadError, capacidadAuth
//     FERecuperaLastCMPRequest puntoVenta, tipoComprobante, ultimo (as given), capacidadError
//     GetAuthentication        capacidadGeneracion, capacidadVencimiento, capacidadError
//     GetXmlConfigFile         certificado, clave, origen (as given), capacidadCertificado,
//                              capacidadClave, capacidadOrigen
//     SetXMLConfigFile         certificado, clave, origen
class TGuionPrueba {
public:
    // How FEAutRequest answers true: the sent lot echoed with these values.
    struct TRespuestaLote {
        QString resultado = QStringLiteral("A");  // of each item, and of the lot by default
        QString cae;
        QString fechaVto;
        QString motivo;
        QString motivoNoCredito;
        std::optional<QString> resultadoLote;
        QString motivoLote;
        QString fechaCae;
        bool sinComprobantes = false;  // the answer lacks the sent vouchers
    };

    // One call as the journal has it.
    struct TLlamada {
        QString exportacion;
        QMap<QString, QString> datos;
        QString operator[](const QString& clave) const { return datos.value(clave); }
    };

    // Script and journal in `carpeta`, both empty.
    explicit TGuionPrueba(const QString& carpeta);
    ~TGuionPrueba();
    TGuionPrueba(const TGuionPrueba&) = delete;
    TGuionPrueba& operator=(const TGuionPrueba&) = delete;

    // The folder holding the test library: the system directory to give the program.
    static QString DirectorioBiblioteca();

    TGuionPrueba& InicializarWSAAGateway(bool resultado = true, const QString& error = {});
    TGuionPrueba& FEAutRequest(const TRespuestaLote& respuesta);
    TGuionPrueba& FEAutRequestXml(const QString& xml);
    // The call answers false with this text: refused, or the answer never came.
    TGuionPrueba& FEAutRequestFalla(const QString& error);
    // A lost call: false with a time-out text.
    TGuionPrueba& FEAutRequestSinRespuesta();
    TGuionPrueba& FEDummy(bool resultado, const QString& app, const QString& db, const QString& auth,
                          const QString& error = {});
    TGuionPrueba& FERecuperaLastCMPRequest(bool resultado, qint64 ultimo, const QString& error = {});
    TGuionPrueba& GetAuthentication(bool resultado, const QString& generacion, const QString& vencimiento,
                                    const QString& error = {});
    TGuionPrueba& GetXmlConfigFile(bool resultado, const QString& certificado, const QString& clave,
                                   const QString& origen);
    TGuionPrueba& SetXMLConfigFile(bool resultado);
    // Any answer line.
    TGuionPrueba& Respuesta(const QString& exportacion, bool resultado,
                            const QList<QPair<QString, QString>>& valores = {});

    // The journal's calls, all or of one export, in order.
    QList<TLlamada> Llamadas(const QString& exportacion = {}) const;
    int Cantidad(const QString& exportacion) const { return static_cast<int>(Llamadas(exportacion).size()); }
    // Empties script and journal.
    void Vaciar();

    QString RutaGuion() const { return guion_; }
    QString RutaDiario() const { return diario_; }

private:
    QString guion_;
    QString diario_;
    QByteArray guionAnterior_;
    QByteArray diarioAnterior_;
    bool habiaGuion_;
    bool habiaDiario_;
};

}  // namespace authorization::prueba
