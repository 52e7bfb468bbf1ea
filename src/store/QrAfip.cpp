/*
 * Parses the setting that places the QR by book. ElementosParametro splits the text and checks the
 * values through leer, the constructor files the places by book number or as the common one, and
 * De looks a book up.
 */
#include "store/QrAfip.h"

#include "infra/Excepciones.h"
#include "store/IvaAfip.h"

#include <QStringList>

#include <optional>

namespace store {

namespace {

std::optional<emission::UbicacionQr> leer(const QString& texto)
{
    const QStringList partes = texto.split(u':');
    // "165:232:35" gives left 165, top 232 and side 35; two or four parts are refused.
    if (partes.size() != 3)
        return std::nullopt;
    double mm[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        mm[i] = partes[i].trimmed().toDouble(&ok);
        if (!ok || mm[i] < 0 || mm[i] > 1000)
            return std::nullopt;
    }
    // Below 15 mm the symbol's modules get too small to read.
    if (mm[2] < 15)
        return std::nullopt;
    return emission::UbicacionQr{mm[0], mm[1], mm[2]};
}

}  // namespace

UbicacionesQr::UbicacionesQr(const QString& texto)
{
    const auto valida = [](const QString& v) { return leer(v).has_value(); };
    for (const auto& [libro, valor] : ElementosParametro(
             texto, "UbicacionQrAfip",
             "izquierda:arriba:lado en milímetros, lado de 15 o más (por ejemplo 1=165:232:35)", valida)) {
        if (libro == u'*') {
            otros_ = *leer(valor);
            continue;
        }
        bool ok = false;
        const int talonario = libro.toInt(&ok);
        if (!ok)
            throw infra::Exception(
                QStringLiteral("El parámetro UbicacionQrAfip de la instalación no es válido en \"%1\": cada elemento "
                               "empieza por el número de talonario o por *.")
                    .arg(libro));
        // Dereferencing leer's result relies on `valida` having accepted the same text. insert
        // replaces, so a later element for the same book wins.
        libros_.insert(talonario, *leer(valor));
    }
}

emission::UbicacionQr UbicacionesQr::De(int talonario) const { return libros_.value(talonario, otros_); }

}  // namespace store
