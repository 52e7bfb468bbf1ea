/*
 * Calls the voucher authorization library through functions looked up by name at run time. Calls
 * go through one handle shared by the whole process, which InicializarWSAAGateway sets, so it must
 * run before the other library operations. Those taking text outputs copy the caller's texts into
 * UTF-8 buffers, let the export write over them, and hand the results back only on a nonzero
 * return. A lot makes the same trip as XML, and its answer is parsed into a second lot and then
 * merged into the one sent.
 */
#include "authorization/ElectronicSalesAr.h"

#include "authorization/NvProof.h"
#include "authorization/XmlRtti.h"
#include "log/LogFile.h"

#include "RaDavivaruriZaradOrEvezode.h"

#include <QByteArray>
#include <QFile>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace authorization {

namespace {

// A null handle means not loaded, and every lookup then yields null.
struct Biblioteca {
    void* handle = nullptr;
    // Written by the operations that have an error parameter. The two configuration file
    // operations have none and leave it as it was.
    QString ultimoError;
    QString errorCarga;  // why the file could not be loaded
};

Biblioteca& biblioteca()
{
    static Biblioteca b;
    return b;
}

// The export's address typed after its declaration in the library's header.
template <class F>
F* Exportacion(const char* nombre)
{
    void* handle = biblioteca().handle;
    // The cast is checked by nobody at run time: the signature is right only if the loaded file
    // matches the header it was compiled against.
    return handle ? reinterpret_cast<F*>(dlsym(handle, nombre)) : nullptr;
}

// One name gives both the function type, through decltype on the global declaration, and the
// string for dlsym, so a name missing from the header fails to compile.
#define EXPORTACION(nombre) Exportacion<decltype(::nombre)>(#nombre)

// A caller-owned UTF-8 buffer: starts with the caller's text and is never smaller than it, so
// an in-out text is never cut short on its way in.
class Buffer {
public:
    Buffer(const QString& texto, size_t capacidad) : Buffer(texto.toUtf8(), capacidad) {}
    // The extra byte is for the terminating zero: a 10-byte text with a capacity of 4 gets 11
    // bytes. The copy below relies on it, as it takes the terminator along.
    Buffer(const QByteArray& utf8, size_t capacidad)
        : capacidad_(std::max(capacidad, static_cast<size_t>(utf8.size()) + 1)), datos_(new char[capacidad_])
    {
        std::memcpy(datos_.get(), utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
    }
    char* datos() { return datos_.get(); }
    size_t capacidad() const { return capacidad_; }
    QString texto() const
    {
        // strnlen stops at the capacity, so a text left without a terminator is not read past the
        // buffer.
        return QString::fromUtf8(datos_.get(), static_cast<qsizetype>(strnlen(datos_.get(), capacidad_)));
    }

private:
    // Must stay declared before datos_: members are initialized in declaration order and the
    // allocation uses this size.
    size_t capacidad_;
    std::unique_ptr<char[]> datos_;
};

Buffer Texto(const QString& texto = {}) { return Buffer(texto, NV_AUTH_TEXT_CAPACITY); }

// Without the library or the export: false, and the caller sees an empty error.
bool SinExportacion(QString& error)
{
    biblioteca().ultimoError.clear();
    error.clear();
    return false;
}

// Called whether or not the export succeeded, so a text given along with a success is kept too.
void GuardarError(const Buffer& buffer, QString& error)
{
    error = buffer.texto();
    biblioteca().ultimoError = error;
}

void Cargar(const QString& directorioSistema)
{
    QString ruta = directorioSistema;
    if (!ruta.endsWith(QLatin1Char('/')))
        ruta += QLatin1Char('/');
    ruta += QStringLiteral(NV_AUTH_LIBRARY_FILE);
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded afterwards.
    biblioteca().handle = dlopen(QFile::encodeName(ruta).constData(), RTLD_NOW | RTLD_LOCAL);
    // Not an error for the program: every call then answers false. The log says why.
    if (!biblioteca().handle) {
        biblioteca().errorCarga =
            QStringLiteral("No se pudo cargar la biblioteca de autorización: ") + QString::fromLocal8Bit(dlerror());
        logfile::Escribir(logfile::ltError, biblioteca().errorCarga);
    }
}

// The answer's lot values replace the sent lot's; each answered voucher gives its results to the
// sent one with the same point of sale and first number.
void Combinar(TNvLotProof& lote, const TNvLotProof& respuesta)
{
    lote.set_FechaCae(respuesta.FechaCae());
    lote.set_Resultado(respuesta.Resultado());
    lote.set_Motivo(respuesta.Motivo());
    lote.set_IdLot(respuesta.IdLot());
    lote.set_Eventos(respuesta.Eventos());
    for (int i = 0; i < respuesta.Count(); ++i) {
        const TNvProof& devuelto = *respuesta.ProofAt(i);
        TNvProof* enviado = lote.FindProof(devuelto.punto_vta(), devuelto.cbt_desde());
        // An answered voucher that was not in the sent lot is ignored.
        if (!enviado)
            continue;
        // Counts answers per voucher: one the answer omits keeps its count, and one answered twice
        // gains 2 and keeps the last values.
        enviado->set_Respuestas(enviado->Respuestas() + 1);
        enviado->set_cae(devuelto.cae());
        enviado->set_resultado(devuelto.resultado());
        enviado->set_motivo(devuelto.motivo());
        enviado->set_fecha_vto(devuelto.fecha_vto());
        enviado->set_motivo_no_credito(devuelto.motivo_no_credito());
    }
    if (lote.Resultado() != QLatin1String("R"))
        return;
    // In a lot with result R, vouchers without a reason of their own take the lot's, including
    // those the answer did not mention.
    for (int i = 0; i < lote.Count(); ++i)
        if (lote.ProofAt(i)->motivo().isEmpty())
            lote.ProofAt(i)->set_motivo(lote.Motivo());
}

}  // namespace

bool TNvElectronicSalesAr::InicializarWSAAGateway(const QString& directorioSistema, const QString& directorioTrabajo,
                                                  qint64 cuit, const QString& empresa, QString& error)
{
    // A failed load is tried again on the next call, while a loaded library stays in use even if
    // another directory is passed.
    if (!biblioteca().handle)
        Cargar(directorioSistema);
    auto* f = EXPORTACION(InicializarWSAAGateway);
    if (!f) {
        // Empties the stored error as well, so the explanation set next reaches this caller but
        // not UltimoError.
        SinExportacion(error);
        // The caller must be able to say why nothing will work.
        error = biblioteca().handle ? QStringLiteral("La biblioteca de autorización no exporta InicializarWSAAGateway.")
                                    : biblioteca().errorCarga;
        return false;
    }
    Buffer err = Texto();
    const bool ok = f(directorioSistema.toUtf8().constData(), directorioTrabajo.toUtf8().constData(), cuit,
                      empresa.toUtf8().constData(), err.datos(), err.capacidad()) != 0;
    GuardarError(err, error);
    return ok;
}

bool TNvElectronicSalesAr::FEAutRequest(TNvLotProof& lote, QString& error)
{
    auto* f = EXPORTACION(FEAutRequest);
    if (!f)
        return SinExportacion(error);
    // The same buffer carries the request in and the answer out, so its capacity has to hold the
    // longer of the two.
    Buffer xml(ObjectToXml(lote), NV_AUTH_XML_CAPACITY);
    Buffer err = Texto();
    const bool ok = f(xml.datos(), xml.capacidad(), err.datos(), err.capacidad()) != 0;
    GuardarError(err, error);
    if (ok) {
        TNvLotProof respuesta;
        // Parsing into a separate lot means that an unreadable answer raises before the sent lot
        // is changed.
        XmlToObject(xml.texto(), respuesta);
        Combinar(lote, respuesta);
    }
    return ok;
}

bool TNvElectronicSalesAr::FEDummy(QString& appServer, QString& dbServer, QString& error, QString& authServer)
{
    auto* f = EXPORTACION(FEDummy);
    if (!f)
        return SinExportacion(error);
    Buffer app = Texto(appServer);
    Buffer db = Texto(dbServer);
    Buffer auth = Texto(authServer);
    Buffer err = Texto();
    // The export takes the error buffer before the authentication server's, unlike this method's
    // own parameter order.
    const bool ok = f(app.datos(), app.capacidad(), db.datos(), db.capacidad(), err.datos(), err.capacidad(),
                      auth.datos(), auth.capacidad()) != 0;
    GuardarError(err, error);
    if (ok) {
        appServer = app.texto();
        dbServer = db.texto();
        authServer = auth.texto();
    }
    return ok;
}

bool TNvElectronicSalesAr::FERecuperaLastCMPRequest(qint32 puntoVenta, qint32 tipoComprobante, qint64& ultimo,
                                                    QString& error)
{
    auto* f = EXPORTACION(FERecuperaLastCMPRequest);
    if (!f)
        return SinExportacion(error);
    // A local int64_t, because qint64 may be a different type of the same size whose pointer would
    // not convert; it also keeps the caller's number intact on failure.
    int64_t numero = ultimo;
    Buffer err = Texto();
    const bool ok = f(puntoVenta, tipoComprobante, &numero, err.datos(), err.capacidad()) != 0;
    GuardarError(err, error);
    if (ok)
        ultimo = numero;
    return ok;
}

bool TNvElectronicSalesAr::GetAuthentication(QString& generacion, QString& vencimiento, QString& error)
{
    auto* f = EXPORTACION(GetAuthentication);
    if (!f)
        return SinExportacion(error);
    Buffer gen = Texto(generacion);
    Buffer venc = Texto(vencimiento);
    Buffer err = Texto();
    const bool ok = f(gen.datos(), gen.capacidad(), venc.datos(), venc.capacidad(), err.datos(), err.capacidad()) != 0;
    GuardarError(err, error);
    if (ok) {
        generacion = gen.texto();
        vencimiento = venc.texto();
    }
    return ok;
}

bool TNvElectronicSalesAr::GetXmlConfigFile(QString& certificado, QString& clavePrivada, QString& origen)
{
    auto* f = EXPORTACION(GetXmlConfigFile);
    if (!f)
        return false;
    Buffer cert = Texto(certificado);
    Buffer clave = Texto(clavePrivada);
    Buffer orig = Texto(origen);
    const bool ok =
        f(cert.datos(), cert.capacidad(), clave.datos(), clave.capacidad(), orig.datos(), orig.capacidad()) != 0;
    if (ok) {
        certificado = cert.texto();
        clavePrivada = clave.texto();
        origen = orig.texto();
    }
    return ok;
}

bool TNvElectronicSalesAr::SetXMLConfigFile(const QString& certificado, const QString& clavePrivada,
                                            const QString& origen)
{
    auto* f = EXPORTACION(SetXMLConfigFile);
    if (!f)
        return false;
    // The temporary byte arrays live until the end of the full expression, so the pointers are
    // valid only during the call.
    return f(certificado.toUtf8().constData(), clavePrivada.toUtf8().constData(), origen.toUtf8().constData()) != 0;
}

QString TNvElectronicSalesAr::UltimoError() { return biblioteca().ultimoError; }

int TNvElectronicSalesAr::TipoComprobanteAfip(const QString& comprob, const QString& tipo)
{
    struct Codigos {
        const char* clase;
        int letraA;
        int letraB;
    };
    // Each row pairs a class with its codes for letters A and B: "cre" with "b" is upper-cased,
    // matches the third row and gives 8. "FAC" with "C" matches a row but no letter, and falls
    // through to 0.
    static constexpr Codigos codigos[]{{"FAC", 1, 6}, {"DEB", 2, 7}, {"CRE", 3, 8}};
    const QString clase = comprob.toUpper();
    const QString letra = tipo.toUpper();
    for (const Codigos& c : codigos) {
        if (clase != QLatin1String(c.clase))
            continue;
        if (letra == QLatin1String("A"))
            return c.letraA;
        if (letra == QLatin1String("B"))
            return c.letraB;
    }
    return 0;
}

// Also drops both error texts; until the next initialization, lookups find no export.
void TNvElectronicSalesAr::ReiniciarParaPruebas() { biblioteca() = Biblioteca(); }

}  // namespace authorization
