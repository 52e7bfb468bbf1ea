// The data module's mail settings and its emission of the selected authorized vouchers.
#include "store/dmFacturaElectronicaAR.h"

namespace store {

// ProbarCorreo and DatosEmision both take the settings from here, so the test message goes out
// with the same ones as the vouchers. Only the company name is trimmed; the rest is handed over as
// the module holds it.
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

// Mails a test message from the company to its own sender address. `texto` is filled on every
// outcome for the user to read; without a configured mail the result is false and nothing is sent.
bool TdmFacturaElectronicaAR::ProbarCorreo(QString& texto)
{
    const emission::ParametrosCorreo p = ParametrosCorreo();
    if (!emission::CorreoConfigurado(p)) {
        texto = QStringLiteral("El correo de la empresa no está configurado: los parámetros de ventas deben tener el "
                               "servidor SMTP y el usuario de correo.");
        return false;
    }
    const QString para = emission::DireccionCorreo(emission::Remitente(p));
    // The trimmed setting stays as the name shown when address parsing raises, so the texts below
    // can still name the server.
    QString servidor = p.servidor.trimmed();
    try {
        servidor = emission::DireccionSmtp::Leer(p.servidor, p.puerto).Texto();
    } catch (const std::exception&) {
        // The sender says what is wrong with it.
    }
    // Carries its own leading blank, so it can be appended as it is: a blank name adds nothing to
    // the subject or the body.
    const QString empresa = nombreEmpresa_.trimmed().isEmpty() ? QString() : u' ' + nombreEmpresa_.trimmed();
    const QString asunto = QStringLiteral("Prueba de correo de comprobantes electrónicos") + empresa;
    // Both values go in through one arg() call, which replaces the markers in a single pass: a
    // "%2" inside the company name would stay as text.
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

// A copy of the settings as they are now: an emitter already made does not see later changes in
// the module.
DatosEmpresaEmision TdmFacturaElectronicaAR::DatosEmision() const
{
    DatosEmpresaEmision empresa;
    empresa.cuit = cuit_;
    empresa.prestaServicios = prestaServicios_;
    empresa.monedaExtranjera = monedaExtranjera_;
    empresa.ubicacionesQr = ubicacionesQr_;
    empresa.correo = ParametrosCorreo();
    empresa.directorioSalida = directorioSalida_;
    return empresa;
}

// The emitter keeps a reference to the module's connection, so it must not outlive the module.
EmisionComprobante TdmFacturaElectronicaAR::Emision() { return EmisionComprobante(conexion_, DatosEmision()); }

// Returns a recipe, not an emitter: nothing is opened until EmisionParalela calls it, on the
// thread that will emit.
EmisionParalela::CrearEmisor TdmFacturaElectronicaAR::EmisorParalelo(const DestinosTalonarios& destinos,
                                                                      bool conexionPropia)
{
    // The emission only refers to its connection, so the returned function holds both pointers and
    // the connection lives as long as its user.
    const auto emisor = [destinos](std::shared_ptr<EmisionComprobante> emision,
                                   std::shared_ptr<infra::Conexion> conexion) -> EmisionParalela::Emisor {
        return [emision, conexion, destinos](const Comprobante& c) {
            return emision->EmitirRespuesta(c, destinos.Buscar(c.talonario));
        };
    };
    // Works on the module's own connection, hence no pointer to hold. It captures `this`, so it
    // must run on that connection's thread while the module exists.
    if (!conexionPropia)
        return [this, emisor] { return emisor(std::make_shared<EmisionComprobante>(Emision()), nullptr); };
    // The connection string and settings are copied here, on the caller's thread; the worker then
    // opens its connection without touching the module.
    return [cadena = conexion_.cadenaConexion(), empresa = DatosEmision(), emisor] {
        auto conexion = std::make_shared<infra::Conexion>();
        conexion->abrir(cadena);
        return emisor(std::make_shared<EmisionComprobante>(*conexion, empresa), conexion);
    };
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
        resumen_ = ResumenCorrida();
        // Counted before the loop so that progress has its total from the start: with two rows
        // selected it reports 0, 1 and 2 of 2.
        const int total = ContarSeleccionados();
        if (OnProgreso)
            OnProgreso(total, 0, 0);
        // One emitter serves the whole loop, which lets its mail connection pass from one voucher
        // to the next.
        EmisionComprobante emisor = Emision();
        int emitidos = 0;
        for (int i = 0; i < procesados_.filas(); ++i) {
            if (!procesados_.Seleccionado(i))
                continue;
            const Comprobante c = ComprobanteAutorizado(procesados_, i);
            // A failed print or mail comes back in the result and is noted in the summary, so the
            // loop goes on and the voucher still counts as processed.
            resumen_.AnotarEmision(c.Nombre(), emisor.Reemitir(c, destinos.Buscar(c.talonario)));
            ++emitidos;
            if (OnProgreso)
                OnProgreso(total, emitidos, 0);
        }
        resumen_.Cerrar();
        return true;
    });
}

}  // namespace store
