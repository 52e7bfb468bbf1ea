/*
 * Replaces the windowed run when there is no display: Detectar decides from the environment, and
 * Activar redirects message boxes to standard error with an automatic answer. TappSinVentanas then
 * takes the places of the window in TInitApp::Start: CreateForms prepares the data module and
 * RunApplication makes the authorization and sets estado_. Activar and Desactivar share activo_
 * and the saved message handler, so they work as a pair.
 */
#include "startup/SinVentanas.h"

#include "framework/Mensajes.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "store/BloqueoEstaciones.h"
#include "store/dmFacturaElectronicaAR.h"

#include <cstdio>

namespace startup {

namespace sinventanas {

namespace {

bool activo_ = false;
framework::MostradorMensajes anterior_;

void escribir(FILE* destino, QString texto)
{
    // The messages break lines the Windows way, some with a lone carriage return.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray bytes = texto.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), destino);
    std::fflush(destino);
}

// The button a message box would have had pressed by default.
int botonPorDefecto(int estilo)
{
    static const int botones[][3] = {
        {framework::kIdOk, 0, 0},
        {framework::kIdOk, framework::kIdCancel, 0},
        {framework::kIdAbort, framework::kIdRetry, framework::kIdIgnore},
        {framework::kIdYes, framework::kIdNo, framework::kIdCancel},
        {framework::kIdYes, framework::kIdNo, 0},
        {framework::kIdRetry, framework::kIdCancel, 0},
    };
    // The low four bits of the style choose the row and the default-button flag the column. A
    // Yes/No box (row 4) with the second button as default answers No. A column without a button
    // falls back to the first of its row, and an unknown row answers OK.
    const int grupo = estilo & 0xF;
    const int orden = (estilo & framework::kMbDefButton3) ? 2 : (estilo & framework::kMbDefButton2) ? 1 : 0;
    if (grupo > 5)
        return framework::kIdOk;
    const int boton = botones[grupo][orden];
    return boton ? boton : botones[grupo][0];
}

}  // namespace

bool Detectar()
{
    if (qEnvironmentVariable("FEAR_SIN_VENTANAS") == QLatin1String("1"))
        return true;
    // Only the name before the colon counts, as the variable may carry options: "offscreen:x" is
    // read as "offscreen".
    const QString plataforma =
        qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    if (plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal"))
        return true;
    // Any other platform named explicitly means windows, even when both display variables are
    // empty.
    if (!plataforma.isEmpty())
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool Activo() { return activo_; }

void Activar()
{
    // A second call would save this mode's own handler as the previous one, and Desactivar could
    // then no longer restore the original.
    if (activo_)
        return;
    activo_ = true;
    anterior_ = framework::EstablecerMostradorMensajes([](QWidget*, const QString& texto, const QString&, int estilo) {
        // A box with blank text writes nothing but is still answered.
        if (!texto.trimmed().isEmpty())
            Error(texto);
        return botonPorDefecto(estilo);
    });
}

void Desactivar()
{
    if (!activo_)
        return;
    activo_ = false;
    framework::EstablecerMostradorMensajes(anterior_);
    anterior_ = nullptr;
}

void Salida(const QString& texto) { escribir(stdout, texto); }

void Error(const QString& texto) { escribir(stderr, texto); }

}  // namespace sinventanas

void TappSinVentanas::CreateForms()
{
    auto& sesion = session::Sesion();
    auto& dm = store::TdmFacturaElectronicaAR::Crear(sesion.Edicion());
    dm.IniciarSesion(sesion);
    // What the window's refresh does at its first showing: the pending list the run filters.
    dm.AbrirPendientes();
}

void TappSinVentanas::RunApplication()
{
    auto& dm = store::TdmFacturaElectronicaAR::Instancia();
    const session::PedidoAutorizacion pedido = session::LineaComandos::DelProceso().pedido;
    QString mensaje;
    bool avisado = false;
    dm.OnEspera = [&avisado](const QString& texto) {
        // However often the callback fires, only the first wait is written. The text is made into
        // a sentence: "otra estación..." becomes "Otra estación...; se espera que termine."
        if (!avisado)
            sinventanas::Error(texto.left(1).toUpper() + texto.mid(1) + QStringLiteral("; se espera que termine."));
        avisado = true;
    };
    try {
        if (!pedido.Rango())
            dm.ObtenerCAEComprobante(pedido.tipo, pedido.desde, mensaje);
        else
            dm.ObtenerCAERango(pedido.tipo, pedido.desde, pedido.hasta, mensaje);
    } catch (const store::EEstacionOcupada& e) {
        // A busy station has its own exit status, and its reason goes to standard error instead of
        // the result text.
        dm.OnEspera = nullptr;
        sinventanas::Error(e.message());
        estado_ = store::EEstacionOcupada::kEstadoSalida;
        return;
    }
    dm.OnEspera = nullptr;
    sinventanas::Salida(mensaje);
    estado_ = dm.UltimoResultado().TodosAutorizados() ? 0 : 1;
}

}  // namespace startup
