/*
 * Copies the rows of the books' table into plain values, in row order, and finds a book among them
 * by its number.
 */
#include "store/DestinosTalonarios.h"

#include "infra/ModeloDatos.h"

#include <algorithm>

namespace store {

DestinosTalonarios DestinosTalonarios::De(const ModeloDatos& talonarios)
{
    std::vector<DestinoTalonario> libros;
    for (int i = 0; i < talonarios.filas(); ++i) {
        const auto v = [&](const char* campo) { return talonarios.valor(i, QLatin1String(campo)); };
        // Positional: the order must follow the fields of DestinoTalonario, or two texts or two
        // flags would swap silently.
        libros.push_back({v(kCampoTalonario).toInt(), v(kCampoImprime).toBool(), v(kCampoDestino).toString(),
                          v(kCampoMail).toBool(), v(kCampoFondo).toString(), v(kCampoCarpeta).toString()});
    }
    return DestinosTalonarios(std::move(libros));
}

// The pointer leads into libros_, so it is good only while this object lives and is not assigned
// to.
const DestinoTalonario* DestinosTalonarios::Buscar(int talonario) const
{
    const auto libro = std::find_if(libros_.cbegin(), libros_.cend(),
                                    [talonario](const DestinoTalonario& d) { return d.talonario == talonario; });
    return libro == libros_.cend() ? nullptr : &*libro;
}

}  // namespace store
