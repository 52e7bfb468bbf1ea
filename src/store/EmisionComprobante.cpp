/*
 * Prints a voucher and mails it as a PDF, as its book's settings say, and reports the two steps
 * separately in a ResultadoEmision. EmitirRespuesta and Reemitir differ only in where the print
 * variables and the QR data come from, the voucher in memory or the database; each passes that
 * part to Emitir as a callback. Emitir reads the stored image once and has Renderizar draw it on
 * the printer, into a PDF, or both. Errors met on the way become reasons in the result, so the
 * caller can go on with the next voucher. One SMTP connection object serves the mails of an
 * EmisionComprobante.
 */
#include "store/EmisionComprobante.h"

#include "emission/Anexos.h"
#include "emission/Auditoria.h"
#include "emission/PrntDestPDF.h"
#include "emission/PrntDestPrnt.h"
#include "emission/ReimpresionComprobante.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "infra/ModeloDatos.h"
#include "log/LogFile.h"
#include "store/DestinosTalonarios.h"
#include "store/SentenciasComprobantes.h"
#include "store/Tablas.h"

#include <QFile>
#include <QPrinter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace store {

namespace {

const QString kNoImprime = QStringLiteral("EmitirComprobanteConCae: No se imprime porque el talonario: ");
const QString kNoEnvia = QStringLiteral("EmitirComprobanteConCae: No se envia por correo porque el talonario: ");

// Keeps ASCII digits only: "20-12345678-3" gives "20123456783". Text without digits gives an empty
// string, which toLongLong() then reads as 0.
QString soloDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

infra::Importe importeDe(const QVariant& valor)
{
    return infra::Importe::Leer(infra::TextoDecimal(valor)).value_or(infra::Importe());
}

}  // namespace

// The result is used as the last part of a path, where a slash would name another folder. Each
// such character becomes one blank: "A/B" gives "A B".
QString NombreArchivoValido(const QString& nombre)
{
    QString r = nombre;
    for (QChar& c : r)
        if (c == u'/' || c == u'<' || c == u'>' || c == u'\\')
            c = u' ';
    return r;
}

// An empty path is accepted because Renderizar passes the printer's outputFileName(), which is
// empty when the job has no file.
void BorrarArchivo(const QString& ruta)
{
    if (!ruta.isEmpty() && QFile::exists(ruta))
        QFile::remove(ruta);
}

EmisionComprobante::EmisionComprobante(infra::Conexion& conexion, DatosEmpresaEmision empresa)
    : conexion_(conexion), empresa_(std::move(empresa)), smtp_(std::make_shared<emission::ConexionSmtp>())
{}

// The voucher must already carry its CAE and dates: the variables and the QR are built from
// memory. The image is still read from the database, in Emitir.
ResultadoEmision EmisionComprobante::EmitirRespuesta(const Comprobante& c, const DestinoTalonario* libro)
{
    return Emitir(c, libro, [&](QStringList& variables, emission::QrComprobante& qr) {
        variables = emission::ArmarVariables(
            {c.cae, c.vencimientoCae, c.fechaServDesde, c.fechaServHasta, c.observacion}, empresa_.prestaServicios);
        qr = Qr(c);
    });
}

// Takes the variables and the QR data from the database, since a voucher of the authorized list
// lacks several of them. From `c` come the ids, the book, the file name and the mail address.
ResultadoEmision EmisionComprobante::Reemitir(const Comprobante& c, const DestinoTalonario* libro)
{
    return Emitir(c, libro, [&](QStringList& variables, emission::QrComprobante& qr) {
        emission::ArmarVariables(conexion_, c.idGva12, empresa_.prestaServicios, variables);
        qr = QrDeLaBase(c.talonario, c.idGva12);
    });
}

// Decides first whether to print and whether to mail, then does each on its own: a failed print
// does not stop the mail. `datos` fills the variables and the QR, and runs only when there is
// something to emit. Without a book the result comes back as it was created.
ResultadoEmision EmisionComprobante::Emitir(const Comprobante& c, const DestinoTalonario* libro,
                                            const std::function<void(QStringList&, emission::QrComprobante&)>& datos)
{
    using Paso = ResultadoEmision::Paso;
    ResultadoEmision r;
    if (!libro)
        return r;
    const emission::DestinoImpresion destino = libro->Impresion();
    const QString& fondo = libro->fondo;
    // For "FAC" and "A000100000005" this is "FACA000100000005.pdf".
    const QString nombreArchivo = NombreArchivoValido(c.tComp + c.nComp + QStringLiteral(".pdf"));
    const QString talonario = QString::number(c.talonario);

    bool imprimir = false;
    // A book that is not ticked, or has no destination, is only logged. It is not a failure, so
    // the step keeps its initial state and no reason is added.
    if (!libro->imprime) {
        logfile::Escribir(logfile::ltForced, kNoImprime + talonario + QStringLiteral(" no tiene el tilde en pantalla"));
    } else if (!libro->TieneDestino()) {
        logfile::Escribir(logfile::ltForced,
                          kNoImprime + talonario + QStringLiteral(" en pantalla no tiene asignado un destino"));
    } else {
        imprimir = true;
    }
    bool enviar = false;
    if (!libro->correo) {
        logfile::Escribir(logfile::ltForced, kNoEnvia + talonario + QStringLiteral(" no tiene el tilde en pantalla"));
    } else if (c.eMail.isEmpty()) {
        logfile::Escribir(logfile::ltForced,
                          QStringLiteral("EmitirComprobanteConCae: No se envia por correo el comprobante porque "
                                         "el cliente no tiene asignado una cuenta de correo"));
    } else {
        // Asked last, once the book wants mail and the customer has an address.
        enviar = emission::CorreoConfigurado(empresa_.correo);
    }
    // Leaves before the image is queried, so a book that neither prints nor mails costs no
    // database read.
    if (!imprimir && !enviar)
        return r;

    // A failure is this voucher's alone: it is logged and told, and the caller goes on.
    const auto fallo = [&](Paso& paso, const QString& motivo) {
        paso = Paso::Fallido;
        r.motivos << motivo;
    };
    // The job or the message went out: a counter that cannot be written is told, not undone.
    const auto contar = [&](const QString& hecho, const std::function<void()>& auditar) {
        // Caught here because the mailing's own catch would otherwise mark as Fallido a message
        // that already went out, and an error after a print would leave Emitir before the mail.
        try {
            auditar();
        } catch (const std::exception& e) {
            r.motivos << hecho + QStringLiteral(", pero no se pudo registrar en la base de datos: ") +
                             infra::MensajeDe(e);
        }
    };

    QStringList variables;
    emission::QrComprobante qr;
    ImagenGuardada guardada;
    // Read once for both steps and before anything is printed, so an error here fails each step
    // that was wanted, with the same reason.
    try {
        datos(variables, qr);
        guardada = LeerImagen(c);
    } catch (const std::exception& e) {
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("EmitirComprobanteConCae"), e);
        const QString motivo = QStringLiteral("no se pudieron leer sus datos de impresión: ") + infra::MensajeDe(e);
        if (imprimir)
            fallo(r.impresion, QStringLiteral("no se imprimió, ") + motivo);
        if (enviar)
            fallo(r.correo, QStringLiteral("no se envió por correo, ") + motivo);
        return r;
    }

    // Counted only once the printer took the whole job.
    if (imprimir) {
        QString error;
        // The printer gets the whole stored image, while the PDF below is made from its first
        // copy. `fondo` has no effect here: Renderizar uses it only for a PDF.
        if (Renderizar(kImprimir, nombreArchivo, guardada.imagen, fondo, destino, variables, qr, &error)) {
            r.impresion = Paso::Hecho;
            contar(QStringLiteral("se imprimió"),
                   [&] { emission::AuditarImpresion(conexion_, c.idGva12, c.idGva12de); });
        } else {
            fallo(r.impresion, destino.carpeta.isEmpty()
                                   ? QStringLiteral("no se imprimió en %1: %2").arg(destino.impresora, error)
                                   : QStringLiteral("no se imprimió en la carpeta %1: %2").arg(destino.carpeta, error));
        }
    }
    if (!enviar)
        return r;

    // Counted only once the server took the message: a voucher whose mail did not go out stays
    // listed as not mailed, for "Enviar a".
    try {
        // A folder of this emission's own (0700): other processes emitting at the same time use
        // the same file names, and a customer must never get another one's files. It goes away
        // with everything in it, also when a step fails.
        QTemporaryDir privada(empresa_.directorioSalida + QStringLiteral("emision-XXXXXX"));
        // QTemporaryDir does not throw when it cannot create the folder, so it is checked here;
        // the exception ends in the catch below and fails only the mail.
        if (!privada.isValid())
            throw infra::EFCreateError(QStringLiteral("No se pudo crear la carpeta temporal del envío en %1: %2")
                                           .arg(empresa_.directorioSalida, privada.errorString()));
        // The closing slash is needed because file names are appended to this text directly.
        const QString carpeta = privada.path() + u'/';
        const QString pdf = carpeta + nombreArchivo;
        const emission::ArchivosAnexos anexos = emission::ArmarAnexos(guardada.anexo, variables, carpeta);
        if (AntesDelPdf)
            AntesDelPdf(pdf);
        QString error;
        // The chain keeps the order: nothing is mailed unless the PDF came out complete. The mail
        // must also be sent inside this block, because `privada` deletes the folder with the PDF
        // on leaving it.
        if (!Renderizar(kPdf, pdf, emission::ExtraerPrimeraCopia(guardada.imagen), fondo, destino, variables, qr,
                        &error)) {
            logfile::Escribir(logfile::ltForced,
                              QStringLiteral("EmitirComprobanteConCae: No se envia por correo el comprobante %1 %2 "
                                             "porque no se pudo generar su PDF")
                                  .arg(c.tComp, c.nComp));
            fallo(r.correo, QStringLiteral("no se envió por correo porque no se pudo generar su PDF (%1)").arg(error));
        } else if (!emission::EnviarCorreo(empresa_.correo, c.eMail, anexos.cabEmisor, pdf, anexos.det, anexos.cabCbte,
                                           &error, smtp_.get())) {
            fallo(r.correo, QStringLiteral("no se envió por correo (%1)").arg(error));
        } else {
            r.correo = Paso::Hecho;
            contar(QStringLiteral("se envió por correo a ") + c.eMail,
                   [&] { emission::AuditarCorreo(conexion_, c.idGva12, c.idGva12de); });
        }
    } catch (const std::exception& e) {
        // Reached by errors of the folder, the attachments or AntesDelPdf; Renderizar reports its
        // own through its result. A print already done keeps its state.
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("EmitirComprobanteConCae"), e);
        fallo(r.correo, QStringLiteral("no se envió por correo (%1)").arg(infra::MensajeDe(e)));
    }
    return r;
}

// Returns true only when the renderer says it finished; exceptions are caught and logged here.
// `archivo` is the PDF's path for kPdf, while for kImprimir it is just handed to
// ImpresoraParaTrabajo. `error` may be null.
bool EmisionComprobante::Renderizar(int tipo, const QString& archivo, const QString& imagen,
                                    const QString& imagenTalonario, const emission::DestinoImpresion& destino,
                                    const QStringList& variables, const emission::QrComprobante& qr, QString* error)
{
    bool completo = false;
    QString motivo;
    // Declared first: the destination prints on it until it goes.
    std::unique_ptr<QPrinter> impresora;
    // Outside the try because the cleanup needs it afterwards. It stays empty when no printer was
    // obtained, and then nothing is deleted.
    QString archivoImpreso;
    // A voucher that cannot be printed must not stop the others of the run.
    try {
        emission::TRC_Preview renderer;
        renderer.Qr = qr;
        std::unique_ptr<emission::TPrntDestPreview> salida;
        if (tipo == kImprimir) {
            // A null printer means failure, with the reason in `motivo`; throwing it sends this
            // case through the same logging as the others.
            impresora = emission::ImpresoraParaTrabajo(destino, archivo, motivo);
            if (!impresora)
                throw infra::Exception(motivo);
            archivoImpreso = impresora->outputFileName();
            salida = std::make_unique<emission::TPrntDestPrnt>(impresora.get());
        } else {
            impresora = emission::ImpresoraDeReferencia(destino);
            auto pdf = std::make_unique<emission::TPrntDestPDF>(impresora.get());
            pdf->FileName = archivo;
            pdf->DocumentFlag = false;
            // Only the PDF gets the book's picture behind it; a print to a printer or folder goes
            // without.
            renderer.ImagenFondo = imagenTalonario;
            salida = std::move(pdf);
        }
        renderer.Destino = salida.get();
        completo = renderer.Imprimir(imagen, variables.join(QStringLiteral("\r\n")));
        // Copied whatever the outcome, so the return value, not this text, tells success from
        // failure.
        motivo = renderer.Error;
    } catch (const std::exception& e) {
        motivo = infra::MensajeDe(e);
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("EmitirComprobante"), e);
    } catch (...) {
        motivo = QStringLiteral("error desconocido");
        logfile::Escribir(logfile::ltError, QStringLiteral("EmitirComprobante"));
    }
    if (error)
        *error = motivo;
    // A truncated file must never be taken for the voucher.
    if (!completo)
        BorrarArchivo(tipo == kPdf ? archivo : archivoImpreso);
    return completo;
}

// Finding no row raises instead of returning an empty image, which would print a blank voucher.
// The message starts in lower case because Emitir puts its own words before it.
ImagenGuardada EmisionComprobante::LeerImagen(const Comprobante& c)
{
    QSqlQuery q = conexion_.consultar(SentenciasComprobantes(conexion_.dialecto()).imagenComprobante(c.idGva12de));
    if (!q.next())
        throw infra::Exception(QStringLiteral("su imagen ya no está en la base de datos"));
    // Read by position: the image must stay first and the attachment data second in the
    // imagenComprobante query.
    return {infra::LeerCampo(q.value(0), columnaImagen(), conexion_.dialecto()).toString(), q.value(1).toString()};
}

// Without a CAE only the position for the book is filled in and the text stays empty.
emission::QrComprobante EmisionComprobante::Qr(const Comprobante& c) const
{
    emission::QrComprobante qr{QString(), empresa_.ubicacionesQr.De(c.talonario)};
    if (c.cae.trimmed().isEmpty())
        return qr;
    emission::DatosQrAfip d;
    // An invalid emission date is replaced by this fixed one, so the QR data holds a valid date in
    // either case.
    d.fecha = c.fechaEmision.isValid() ? c.fechaEmision.date() : QDate(1899, 12, 30);
    d.cuit = empresa_.cuit;
    d.ptoVta = c.puntoVenta;
    d.tipoCmp = c.tipoCbte;
    d.nroCmp = c.cbtDesde;
    d.importe = c.impTotal.texto();
    // For local currency the rate is written as 1 whatever cotizacion holds; otherwise the
    // company's foreign currency code goes with the voucher's own rate.
    d.moneda = c.monedaLocal ? QStringLiteral("PES") : empresa_.monedaExtranjera;
    d.ctz = c.monedaLocal ? QStringLiteral("1") : c.cotizacion.texto();
    d.tipoDocRec = c.tipoDoc;
    // An eleven-digit number such as 20123456783 does not fit in 32 bits, hence toLongLong().
    d.nroDocRec = soloDigitos(c.nroDoc).toLongLong();
    d.cae = soloDigitos(c.cae);
    qr.texto = emission::TextoQrAfip(d);
    return qr;
}

// Fills a temporary Comprobante with just the fields Qr reads, so both ways of emitting share one
// set of rules. When the query finds no row the CAE stays empty, and Qr returns a QR without text
// instead of failing.
emission::QrComprobante EmisionComprobante::QrDeLaBase(int talonario, qint64 idGva12)
{
    Comprobante c;
    c.talonario = talonario;
    QSqlQuery q = conexion_.consultar(SentenciasComprobantes(conexion_.dialecto()).datosQr(idGva12));
    if (q.next()) {
        const auto v = [&](const char* campo) { return q.value(QLatin1String(campo)); };
        c.fechaEmision = v("fecha_emis").toDateTime();
        c.puntoVenta = v("punto_vta").toString().toInt();
        c.tipoCbte = v("tipo_cbte").toInt();
        // `numero` goes into cbtDesde because Qr takes the voucher's number from there.
        c.cbtDesde = v("numero").toString().toLongLong();
        c.impTotal = importeDe(v("importe"));
        c.monedaLocal = v("mon_cte").toString() == u"Local";
        c.cotizacion = importeDe(v("cotiz"));
        c.tipoDoc = v("tipo_doc").toInt();
        c.nroDoc = v("nro_doc").toString();
        c.cae = v("caicae").toString();
    }
    return Qr(c);
}

}  // namespace store
