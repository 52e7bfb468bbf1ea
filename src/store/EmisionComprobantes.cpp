// Printing and mailing of authorized vouchers.
#include "store/dmFacturaElectronicaAR.h"

#include "emission/Anexos.h"
#include "emission/Auditoria.h"
#include "emission/PrntDestPDF.h"
#include "emission/PrntDestPrnt.h"
#include "emission/ReimpresionComprobante.h"
#include "emission/SeleccionImpresora.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"

#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace store {

namespace {

const QString kNoImprime = QStringLiteral("EmitirComprobanteConCae: No se imprime porque el talonario: ");
const QString kNoEnvia = QStringLiteral("EmitirComprobanteConCae: No se envia por correo porque el talonario: ");

}  // namespace

QString TdmFacturaElectronicaAR::NombreArchivoValido(const QString& nombre)
{
    QString r = nombre;
    for (QChar& c : r)
        if (c == u'/' || c == u'<' || c == u'>' || c == u'\\')
            c = u' ';
    return r;
}

void TdmFacturaElectronicaAR::BorrarArchivo(const QString& ruta)
{
    if (!ruta.isEmpty() && QFile::exists(ruta))
        QFile::remove(ruta);
}

emission::ParametrosCorreo TdmFacturaElectronicaAR::ParametrosCorreo() const
{
    emission::ParametrosCorreo p;
    p.servidor = servidorSmtp_;
    p.usuario = usuarioMail_;
    p.clave = claveMail_;
    p.origen = origenMail_;
    p.asunto = asuntoMail_;
    p.cuerpo = cuerpoMail_;
    p.autentica = autenticaSmtp_;
    p.nombre = nombreEmpresa_.trimmed();
    p.puerto = puertoSmtp_;
    p.opciones = opcionesSmtp_;
    return p;
}

bool TdmFacturaElectronicaAR::EnviarCorreo(const QString& eMail, const QString& cabEmisor, const QString& pdf,
                                           const QString& det, const QString& cabCbte, QString* error)
{
    return emission::EnviarCorreo(ParametrosCorreo(), eMail, cabEmisor, pdf, det, cabCbte, error);
}

bool TdmFacturaElectronicaAR::ProbarCorreo(QString& texto)
{
    const emission::ParametrosCorreo p = ParametrosCorreo();
    if (!emission::CorreoConfigurado(p)) {
        texto = QStringLiteral("El correo de la empresa no está configurado: los parámetros de ventas deben tener el "
                               "servidor SMTP y el usuario de correo.");
        return false;
    }
    const QString para = emission::DireccionCorreo(emission::Remitente(p));
    QString servidor = p.servidor.trimmed();
    try {
        servidor = emission::DireccionSmtp::Leer(p.servidor, p.puerto).Texto();
    } catch (const std::exception&) {
        // The sender says what is wrong with it.
    }
    const QString empresa = nombreEmpresa_.trimmed().isEmpty() ? QString() : u' ' + nombreEmpresa_.trimmed();
    const QString asunto = QStringLiteral("Prueba de correo de comprobantes electrónicos") + empresa;
    const QString cuerpo =
        QStringLiteral("Este mensaje de prueba fue enviado por Administración de comprobantes electrónicos%1 para "
                       "comprobar la configuración del correo (servidor %2).\r\n"
                       "Si lo recibió, los comprobantes se enviarán a sus clientes de la misma manera. No es "
                       "necesario responderlo.\r\n")
            .arg(empresa.isEmpty() ? QString() : QStringLiteral(" de") + empresa, servidor);
    QString respuesta;
    const bool enviado = emission::EnviarPrueba(p, QStringLiteral("ProbarCorreo"), asunto, cuerpo, respuesta);
    if (enviado)
        texto = QStringLiteral("El servidor SMTP (%1) aceptó el mensaje de prueba para %2.").arg(servidor, para) +
                (respuesta.isEmpty() ? QString() : QStringLiteral("\r\nRespuesta del servidor: ") + respuesta);
    else
        texto = QStringLiteral("No se pudo enviar el mensaje de prueba a %1 por el servidor SMTP (%2):\r\n%3")
                    .arg(para, servidor, respuesta);
    return enviado;
}

bool TdmFacturaElectronicaAR::AuditarImpresion(int idGva12, int idGva12DE)
{
    return emission::AuditarImpresion(conexion_, idGva12, idGva12DE);
}

bool TdmFacturaElectronicaAR::AuditarCorreo(int idGva12, int idGva12DE)
{
    return emission::AuditarCorreo(conexion_, idGva12, idGva12DE);
}

ResultadoEmision TdmFacturaElectronicaAR::EmitirComprobanteConCae(int talonario, const QString& eMail, int idGva12,
                                                                  int idGva12DE, const QString& tComp,
                                                                  const QString& nComp, const QString& imagen,
                                                                  const QString& anexo)
{
    using Paso = ResultadoEmision::Paso;
    ResultadoEmision r;
    // Outside a run, a voucher emitted on its own follows the books' table as it is now.
    const DestinosTalonarios destinos = destinos_ ? *destinos_ : DestinosTalonarios::De(talonarios_);
    const DestinoTalonario* libro = destinos.Buscar(talonario);
    if (!libro)
        return r;
    const emission::DestinoImpresion destino = libro->Impresion();
    const QString& fondo = libro->fondo;
    const QString nombreArchivo = NombreArchivoValido(tComp + nComp + QStringLiteral(".pdf"));

    bool imprimir = false;
    if (!libro->imprime) {
        logfile::Escribir(logfile::ltForced,
                          kNoImprime + QString::number(talonario) + QStringLiteral(" no tiene el tilde en pantalla"));
    } else if (!libro->TieneDestino()) {
        logfile::Escribir(logfile::ltForced, kNoImprime + QString::number(talonario) +
                                                 QStringLiteral(" en pantalla no tiene asignado un destino"));
    } else {
        imprimir = true;
    }
    bool enviar = false;
    if (!libro->correo) {
        logfile::Escribir(logfile::ltForced,
                          kNoEnvia + QString::number(talonario) + QStringLiteral(" no tiene el tilde en pantalla"));
    } else if (eMail.isEmpty()) {
        logfile::Escribir(logfile::ltForced,
                          QStringLiteral("EmitirComprobanteConCae: No se envia por correo el comprobante porque "
                                         "el cliente no tiene asignado una cuenta de correo"));
    } else {
        enviar = CorreoConfigurado();
    }
    if (!imprimir && !enviar)
        return r;

    // A failure is this voucher's alone: it is logged and told, and the caller goes on.
    const auto fallo = [&](Paso& paso, const QString& motivo) {
        paso = Paso::Fallido;
        r.motivos << motivo;
    };
    // The job or the message went out: a counter that cannot be written is told, not undone.
    const auto contar = [&](const QString& hecho, const std::function<void()>& auditar) {
        try {
            auditar();
        } catch (const std::exception& e) {
            r.motivos << hecho + QStringLiteral(", pero no se pudo registrar en la base de datos: ") +
                             infra::MensajeDe(e);
        }
    };

    QStringList variables;
    emission::QrComprobante qr;
    try {
        emission::ArmarVariables(conexion_, idGva12, prestaServicios_, variables);
        qr = QrComprobante(talonario, idGva12);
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
        if (EmitirComprobante(kImprimir, nombreArchivo, imagen, fondo, destino, variables, qr, &error)) {
            r.impresion = Paso::Hecho;
            contar(QStringLiteral("se imprimió"), [&] { AuditarImpresion(idGva12, idGva12DE); });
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
        QTemporaryDir privada(directorioSalida_ + QStringLiteral("emision-XXXXXX"));
        if (!privada.isValid())
            throw infra::EFCreateError(QStringLiteral("No se pudo crear la carpeta temporal del envío en %1: %2")
                                           .arg(directorioSalida_, privada.errorString()));
        const QString carpeta = privada.path() + u'/';
        const QString pdf = carpeta + nombreArchivo;
        const emission::ArchivosAnexos anexos = emission::ArmarAnexos(anexo, variables, carpeta);
        QString error;
        if (!EmitirComprobante(kPdf, pdf, emission::ExtraerPrimeraCopia(imagen), fondo, destino, variables, qr,
                               &error)) {
            logfile::Escribir(logfile::ltForced,
                              QStringLiteral("EmitirComprobanteConCae: No se envia por correo el comprobante %1 %2 "
                                             "porque no se pudo generar su PDF")
                                  .arg(tComp, nComp));
            fallo(r.correo, QStringLiteral("no se envió por correo porque no se pudo generar su PDF (%1)").arg(error));
        } else if (!EnviarCorreo(eMail, anexos.cabEmisor, pdf, anexos.det, anexos.cabCbte, &error)) {
            fallo(r.correo, QStringLiteral("no se envió por correo (%1)").arg(error));
        } else {
            r.correo = Paso::Hecho;
            contar(QStringLiteral("se envió por correo a ") + eMail, [&] { AuditarCorreo(idGva12, idGva12DE); });
        }
    } catch (const std::exception& e) {
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("EmitirComprobanteConCae"), e);
        fallo(r.correo, QStringLiteral("no se envió por correo (%1)").arg(infra::MensajeDe(e)));
    }
    return r;
}

bool TdmFacturaElectronicaAR::EmitirComprobante(int tipo, const QString& archivo, const QString& imagen,
                                                const QString& imagenTalonario,
                                                const emission::DestinoImpresion& destino, const QStringList& variables,
                                                const emission::QrComprobante& qr, QString* error)
{
    bool completo = false;
    QString motivo;
    // Declared first: the destination prints on it until it goes.
    std::unique_ptr<QPrinter> impresora;
    QString archivoImpreso;
    // A voucher that cannot be printed must not stop the others of the run.
    try {
        emission::TRC_Preview renderer;
        renderer.Qr = qr;
        std::unique_ptr<emission::TPrntDestPreview> salida;
        if (tipo == kImprimir) {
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
            renderer.ImagenFondo = imagenTalonario;
            salida = std::move(pdf);
        }
        renderer.Destino = salida.get();
        completo = renderer.Imprimir(imagen, variables.join(QStringLiteral("\r\n")));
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

emission::QrComprobante TdmFacturaElectronicaAR::QrComprobante(int talonario, qint64 idGva12)
{
    emission::QrComprobante qr{QString(), ubicacionesQr_.De(talonario)};
    QSqlQuery q = conexion_.consultar(Sentencias().datosQr(idGva12));
    if (!q.next() || q.value(QStringLiteral("caicae")).toString().trimmed().isEmpty())
        return qr;
    const auto v = [&](const char* campo) { return q.value(QLatin1String(campo)); };
    const auto importe = [&](const char* campo) { return ImporteDe(v(campo)).texto(); };
    const bool pesos = v("mon_cte").toString() == u"Local";
    emission::DatosQrAfip d;
    d.fecha = QDate::fromString(FechaAfip(v("fecha_emis")), QStringLiteral("yyyyMMdd"));
    d.cuit = cuit_;
    d.ptoVta = v("punto_vta").toString().toInt();
    d.tipoCmp = v("tipo_cbte").toInt();
    d.nroCmp = v("numero").toString().toLongLong();
    d.importe = importe("importe");
    d.moneda = pesos ? QStringLiteral("PES") : monedaExtranjera_;
    d.ctz = pesos ? QStringLiteral("1") : importe("cotiz");
    d.tipoDocRec = v("tipo_doc").toInt();
    d.nroDocRec = SoloDigitos(v("nro_doc").toString()).toLongLong();
    d.cae = SoloDigitos(v("caicae").toString());
    qr.texto = emission::TextoQrAfip(d);
    return qr;
}

int TdmFacturaElectronicaAR::ContarSeleccionados() const
{
    int total = 0;
    for (int i = 0; i < procesados_.filas(); ++i)
        if (procesados_.Seleccionado(i))
            ++total;
    return total;
}

bool TdmFacturaElectronicaAR::EmitirSeleccionados() { return EmitirSeleccionados(DestinosTalonarios::De(talonarios_)); }

bool TdmFacturaElectronicaAR::EmitirSeleccionados(const DestinosTalonarios& destinos)
{
    return Corrida(BloqueoCae::Tipo::Emision, [&] {
        destinos_ = &destinos;
        const auto sinDestinos = qScopeGuard([this] { destinos_ = nullptr; });
        resumen_ = ResumenCorrida();
        const int total = ContarSeleccionados();
        if (OnProgreso)
            OnProgreso(total, 0, 0);
        int emitidos = 0;
        for (int i = 0; i < procesados_.filas(); ++i) {
            if (!procesados_.Seleccionado(i))
                continue;
            const auto v = [&](const char* campo) { return procesados_.valor(i, QString::fromLatin1(campo)); };
            resumen_.AnotarEmision(
                v("T_comp").toString() + u' ' + v("N_Comp").toString(),
                EmitirComprobanteConCae(v("talonario").toInt(), v("e_mail").toString(), int(v("id_gva12").toLongLong()),
                                        int(v("id_gva12de").toLongLong()), v("T_comp").toString(),
                                        v("N_Comp").toString(), v("img_typ").toString(), v("asc_anexo5").toString()));
            ++emitidos;
            if (OnProgreso)
                OnProgreso(total, emitidos, 0);
        }
        resumen_.Cerrar();
        return true;
    });
}

}  // namespace store
