#include "store/DestinosTalonarios.h"

#include "infra/Excepciones.h"
#include "infra/ModeloDatos.h"
#include "store/IvaAfip.h"

#include <algorithm>

namespace store {

DestinosTalonarios DestinosTalonarios::De(const ModeloDatos& talonarios)
{
    std::vector<DestinoTalonario> libros;
    for (int i = 0; i < talonarios.filas(); ++i) {
        const auto v = [&](const char* campo) { return talonarios.valor(i, QLatin1String(campo)); };
        libros.push_back({v(kCampoTalonario).toInt(), v(kCampoImprime).toBool(), v(kCampoDestino).toString(),
                          v(kCampoMail).toBool(), v(kCampoFondo).toString(), v(kCampoCarpeta).toString()});
    }
    return DestinosTalonarios(std::move(libros));
}

const DestinoTalonario* DestinosTalonarios::Buscar(int talonario) const
{
    const auto libro = std::find_if(libros_.cbegin(), libros_.cend(),
                                    [talonario](const DestinoTalonario& d) { return d.talonario == talonario; });
    return libro == libros_.cend() ? nullptr : &*libro;
}

CarpetasPdf::CarpetasPdf(const QString& texto)
{
    const auto valida = [](const QString& carpeta) { return !carpeta.isEmpty(); };
    for (const auto& [libro, carpeta] :
         ElementosParametro(texto, "CarpetaPdfTalonarios", "carpeta (por ejemplo 1=/srv/comprobantes)", valida)) {
        if (libro == u'*') {
            otros_ = carpeta;
            continue;
        }
        bool ok = false;
        const int talonario = libro.toInt(&ok);
        if (!ok)
            throw infra::Exception(
                QStringLiteral("El parámetro CarpetaPdfTalonarios de la instalación no es válido en \"%1\": cada "
                               "elemento empieza por el número de talonario o por *.")
                    .arg(libro));
        libros_.insert(talonario, carpeta);
    }
}

}  // namespace store
