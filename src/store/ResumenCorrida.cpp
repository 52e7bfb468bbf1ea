/*
 * Sorts vouchers by state and reason, puts the result in words and gathers a run's outcome into
 * one summary. SituacionDe is the shared judge behind the texts and the CAE counts. A run first
 * notes its vouchers with AnotarCae and AnotarEmision, which count at once but hold shared reasons
 * back; Cerrar then turns those reasons into `causa` and `atencion`, which Encabezado and Texto
 * read. Texts taken before Cerrar lack the lines on vouchers not sent and on print or mail
 * failures.
 */
#include "store/ResumenCorrida.h"

#include "store/Comprobante.h"

#include <QRegularExpression>

namespace store {

namespace {

// The authority's own answers are written "code: text", as the library joins its errors and
// observations; a number it had already given another voucher comes after our own sentence.
bool respondioLaAfip(const QString& motivo)
{
    // Two to five digits, a colon and a blank must open the text or follow a full stop and a
    // blank: "10016: text" and "Sentence. 10016: text" match, while "Error 500: text" does not. A
    // new message of our own must avoid this form, or it would read as the authority's answer.
    static const QRegularExpression codigo(QStringLiteral("(^|\\. )\\d{2,5}: "));
    // With no reason stored, a rejection counts as the authority's.
    return motivo.trimmed().isEmpty() || codigo.match(motivo).hasMatch();
}

bool contieneAlguno(const QString& texto, std::initializer_list<const char*> partes)
{
    for (const char* p : partes)
        if (texto.contains(QString::fromUtf8(p), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

Situacion SituacionDe(const QString& estado, const QString& motivo)
{
    switch (EstadoDeTexto(estado)) {
    case EstadoComprobante::Autorizado:
        return Situacion::Autorizado;
    case EstadoComprobante::Rechazado:
        return respondioLaAfip(motivo) ? Situacion::RechazadoAfip : Situacion::NoEnviado;
    default:
        return Situacion::Pendiente;
    }
}

QString TextoSituacion(Situacion situacion)
{
    switch (situacion) {
    case Situacion::Autorizado:
        return QStringLiteral("Autorizado");
    case Situacion::RechazadoAfip:
        return QStringLiteral("Rechazado");
    case Situacion::NoEnviado:
        return QStringLiteral("No enviado");
    case Situacion::Pendiente:
        break;
    }
    return QStringLiteral("Pendiente");
}

QString TextoConsulta(const QString& estado, const QString& motivo)
{
    switch (SituacionDe(estado, motivo)) {
    case Situacion::Autorizado:
        return QStringLiteral("El comprobante está autorizado por la A.F.I.P.");
    case Situacion::RechazadoAfip:
        return QStringLiteral("La A.F.I.P. rechazó el comprobante:\r\n") + motivo;
    case Situacion::NoEnviado:
        return QStringLiteral("El comprobante no llegó a la A.F.I.P.; no fue rechazado por ella. Una vez resuelto el "
                              "motivo, vuelva a pedir su C.A.E.:\r\n") +
               motivo;
    case Situacion::Pendiente:
        break;
    }
    // SituacionDe gives Pendiente for a voucher already sent too, so the state is read again to
    // tell the two apart.
    if (EstadoDeTexto(estado) == EstadoComprobante::Enviado)
        return QStringLiteral("El comprobante está pendiente: se envió a la A.F.I.P. y no se recibió su respuesta. "
                              "El próximo pedido de C.A.E. la recupera o lo envía de nuevo.");
    return QStringLiteral("El comprobante está pendiente: todavía no se envió a la A.F.I.P.");
}

// Recognizes a failure by fragments of its message; the groups are tried in order and the first
// match decides. The fragments must stay in step with the messages: a reworded one that matches
// nothing returns an empty CausaGeneral and so loses its advice.
CausaGeneral CausaDe(const QString& motivo)
{
    if (contieneAlguno(motivo, {"ya entregó un ticket de acceso", "alreadyAuthenticated"}))
        return {QStringLiteral("Espere hasta la hora que indica el mensaje y vuelva a pedir el C.A.E.; para no "
                               "esperar, configure un segundo certificado de la misma CUIT.")};
    // Other text may stand between the last two fragments, so they are looked for apart and both
    // are required; this pair compares with case.
    if (contieneAlguno(motivo, {"cms.cert.expired", "Certificado expirado", "recién es válido desde"}) ||
        (motivo.contains(QStringLiteral("El certificado ")) && motivo.contains(QStringLiteral(" venció el "))))
        return {QStringLiteral("Renueve el certificado ante la A.F.I.P. y configure el nuevo en \"Parámetros\".")};
    if (contieneAlguno(motivo, {"Faltan el certificado o la clave privada", "No se puede abrir el certificado",
                                "no contiene un certificado", "No se puede abrir la clave privada",
                                "no corresponde al certificado", "El archivo de configuración",
                                "La A.F.I.P. informó una falla (", "La biblioteca de autorización no"}))
        return {QStringLiteral("Revise el certificado, la clave privada y la identificación en \"Parámetros\"; si "
                               "todo está en orden, consulte a quien administra el sistema.")};
    if (contieneAlguno(motivo,
                       {"No se pudo conectar con", "No se pudo establecer la conexión segura",
                        "no presentó un certificado de confianza", "se cortó sin una respuesta completa",
                        "Error de comunicación con", "respondió con el error HTTP", "no es un mensaje SOAP legible",
                        "No se pudo iniciar el cliente HTTPS", "rechazó el ticket de acceso vigente"}))
        return {QStringLiteral(
            "Verifique la conexión a internet de este equipo y el estado de los servidores de la "
            "A.F.I.P. (\"Estado de los servidores A.F.I.P.\" en el menú Configuración) y vuelva a pedir el "
            "C.A.E. más tarde.")};
    return {};
}

void ResumenCorrida::AnotarCae(const QString& comprobante, const QString& estado, const QString& motivo)
{
    // An authorized voucher is just counted and a rejected one is listed right away; the others
    // wait in noEnviados_ for Cerrar to group them.
    switch (SituacionDe(estado, motivo)) {
    case Situacion::Autorizado:
        ++autorizados;
        return;
    case Situacion::RechazadoAfip:
        ++rechazados;
        atencion << comprobante + QStringLiteral(": rechazado por la A.F.I.P.: ") + motivo;
        return;
    case Situacion::NoEnviado:
    case Situacion::Pendiente:
        break;
    }
    ++noEnviados;
    // An empty state and reason mean that nothing was stored for the voucher; one fixed sentence
    // lets Cerrar group such vouchers under one reason.
    const QString porque =
        estado.trimmed().isEmpty() && motivo.isEmpty()
            ? QStringLiteral("la A.F.I.P. no respondió por este comprobante; queda pendiente y el próximo pedido lo "
                             "recupera")
            : motivo;
    noEnviados_.Agregar(porque, comprobante);
}

void ResumenCorrida::PorMotivo::Agregar(const QString& motivo, const QString& comprobante)
{
    // This test must come before operator[] below, which creates the entry; afterwards the reason
    // would look known and never enter `orden`.
    if (!comprobantes.contains(motivo))
        orden << motivo;
    comprobantes[motivo] << comprobante;
}

void ResumenCorrida::AnotarEmision(const QString& comprobante, const ResultadoEmision& r)
{
    using Paso = ResultadoEmision::Paso;
    // A comparison adds 1 or 0, so a step not asked for counts neither as done nor as failed.
    impresos += r.impresion == Paso::Hecho;
    fallasImpresion += r.impresion == Paso::Fallido;
    enviados += r.correo == Paso::Hecho;
    fallasCorreo += r.correo == Paso::Fallido;
    for (const QString& motivo : r.motivos)
        emision_.Agregar(motivo, comprobante);
}

void ResumenCorrida::Cerrar(const QString& avisoCertificado)
{
    QString lineaCausa;
    QStringList lineas;
    // Reasons come in order of first appearance, and the first that is general or shared by two or
    // more vouchers becomes `causa`. Later ones are listed voucher by voucher, even when general.
    for (const QString& motivo : std::as_const(noEnviados_.orden)) {
        const QStringList& cuales = noEnviados_.comprobantes[motivo];
        const CausaGeneral c = CausaDe(motivo);
        // One reason for several vouchers, or one that stops any voucher alike, is said once.
        if (causa.isEmpty() && (c.esGeneral() || cuales.size() > 1)) {
            // The reason is inserted last, so a "%1" within it stays as text.
            causa = QStringLiteral("No se enviaron a la A.F.I.P. %1 comprobantes por un mismo motivo: %2")
                        .arg(cuales.size())
                        .arg(motivo);
            // The advice to renew the certificate is known by its first word, so that word must
            // change here and in CausaDe together.
            if (c.queHacer.startsWith(QStringLiteral("Renueve")) && !avisoCertificado.isEmpty())
                causa += QStringLiteral("\r\n") + avisoCertificado;
            causa += QStringLiteral("\r\n") + (c.esGeneral() ? c.queHacer
                                                             : QStringLiteral("Resuelva ese motivo y "
                                                                              "vuelva a pedir el C.A.E."));
            lineaCausa = cuales.join(QStringLiteral(", ")) + QStringLiteral(": no enviados (motivo arriba)");
            continue;
        }
        for (const QString& cual : cuales)
            lineas << cual + QStringLiteral(": no enviado: ") + motivo;
    }
    for (const QString& motivo : std::as_const(emision_.orden))
        lineas << emision_.comprobantes[motivo].join(QStringLiteral(", ")) + QStringLiteral(": ") + motivo;
    // Final order: the vouchers of the cause, the rejections noted earlier, those not sent for
    // other reasons, then print and mail failures.
    if (!lineaCausa.isEmpty())
        atencion.prepend(lineaCausa);
    atencion << lineas;
    // Emptied so that a second call does not list the same vouchers again; `causa` stays.
    noEnviados_ = {};
    emision_ = {};
}

QString ResumenCorrida::Encabezado() const
{
    QStringList lineas;
    if (conCae_)
        lineas << QStringLiteral("Autorizados: %1. Rechazados por la A.F.I.P.: %2. No enviados: %3.")
                      .arg(autorizados)
                      .arg(rechazados)
                      .arg(noEnviados);
    // A CAE run with nothing printed, mailed or failed omits this line; without CAE it appears
    // even with four zeros.
    if (!conCae_ || impresos + enviados + fallasImpresion + fallasCorreo > 0)
        lineas << QStringLiteral("Impresos: %1. Enviados por correo: %2. No se pudieron imprimir: %3. No se pudieron "
                                 "enviar por correo: %4.")
                      .arg(impresos)
                      .arg(enviados)
                      .arg(fallasImpresion)
                      .arg(fallasCorreo);
    if (!causa.isEmpty())
        lineas << causa;
    if (fallasImpresion + fallasCorreo > 0)
        lineas << QStringLiteral("Los que no se imprimieron o no se enviaron quedan para emitir desde \"Comprobantes "
                                 "autorizados\" con \"Enviar a\".");
    return lineas.join(QStringLiteral("\r\n"));
}

QString ResumenCorrida::Texto() const
{
    QString t = Encabezado();
    if (!atencion.isEmpty())
        t += QStringLiteral("\r\nNecesitan atención:\r\n") + atencion.join(QStringLiteral("\r\n"));
    return t;
}

}  // namespace store
