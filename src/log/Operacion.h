#pragma once

#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"

#include <QString>

#include <functional>
#include <type_traits>

namespace logfile {

// The name the data module's log lines carry, wherever its operations run.
inline const QString kModuloDatos = QStringLiteral("TdmFacturaElectronicaAR.");

enum class Lineas { Completas, SoloExcepcion, SinExcepcion };

// The frame of every data-module operation: INICIO and SALIDA around it; on an exception a
// #EXCEP line (with `detalle` appended), the connection's transaction rolled back, and the
// exception raised again.
template <class F>
auto Operacion(infra::Conexion& conexion, const QString& nombre, F&& cuerpo, Lineas lineas = Lineas::Completas,
               const std::function<QString()>& detalle = {}) -> decltype(cuerpo())
{
    const QString texto = kModuloDatos + nombre;
    if (lineas != Lineas::SoloExcepcion)
        Escribir(ltStart, texto);
    try {
        // An operation sees the whole of a list still read in parts.
        conexion.terminarLectura();
        if constexpr (std::is_void_v<decltype(cuerpo())>) {
            cuerpo();
            if (lineas != Lineas::SoloExcepcion)
                Escribir(ltDown, texto);
        } else {
            auto resultado = cuerpo();
            if (lineas != Lineas::SoloExcepcion)
                Escribir(ltDown, texto);
            return resultado;
        }
    } catch (const std::exception& e) {
        if (lineas != Lineas::SinExcepcion)
            Escribir(ltError, texto + u':' + infra::MensajeDe(e) + (detalle ? detalle() : QString()));
        if (conexion.enTransaccion()) {
            try {
                conexion.deshacerTransaccion();
            } catch (...) {
                // The first error is the one the user must see.
            }
        }
        // The user is told which step met the lock: the innermost operation names it.
        if (const auto* bloqueada = dynamic_cast<const infra::EBaseBloqueada*>(&e);
            bloqueada && bloqueada->operacion().isEmpty())
            throw infra::EBaseBloqueada(bloqueada->segundos(), nombre);
        throw;
    }
}

// An operation whose statements are written in one transaction.
template <class F>
bool OperacionEnTransaccion(infra::Conexion& conexion, const QString& nombre, F&& cuerpo)
{
    return Operacion(conexion, nombre, [&] {
        conexion.iniciarTransaccion();
        cuerpo();
        conexion.confirmarTransaccion();
        return true;
    });
}

}  // namespace logfile
