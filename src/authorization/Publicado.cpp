/*
 * Converts texts to 32-bit and 64-bit integers, raising an error that quotes the text instead of
 * returning a default.
 */
#include "authorization/Publicado.h"

#include "infra/Excepciones.h"

namespace authorization {

namespace {

[[noreturn]] void NoEsEntero(const QString& texto)
{
    throw infra::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(texto));
}

}  // namespace

int StrToInt(const QString& texto)
{
    bool ok = false;
    const int valor = texto.toInt(&ok, 10);
    // Empty and out-of-range texts fail too: "3000000000" throws here but passes StrToInt64.
    if (!ok)
        NoEsEntero(texto);
    return valor;
}

qint64 StrToInt64(const QString& texto)
{
    bool ok = false;
    const qint64 valor = texto.toLongLong(&ok, 10);
    if (!ok)
        NoEsEntero(texto);
    return valor;
}

}  // namespace authorization
