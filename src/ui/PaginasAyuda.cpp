/*
 * Maps a window's help context to a page of the guide through one constant table, and builds the
 * path of the guide's index from the folder of the executable.
 */
#include "ui/PaginasAyuda.h"

#include <QCoreApplication>
#include <QDir>

namespace ui {

namespace {

// clang-format off
constexpr PaginaContexto kPaginas[] = {
    {kAyudaPendientes,  "principal.html"},
    {kAyudaAutorizados, "autorizados.html"},
    {kAyudaObtenerCae,  "obtener-cae.html"},
    {kAyudaEnviarA,     "enviar-a.html"},
    {kAyudaProgreso,    "progreso.html"},
    {kAyudaResumen,     "resumen.html"},
    {kAyudaMotivo,      "motivo-rechazo.html"},
    {kAyudaUltimos,     "ultimos-numeros.html"},
    {kAyudaParametros,  "parametros.html"},
    {kAyudaTeclas,      "teclas.html"},
};
// clang-format on

}  // namespace

std::span<const PaginaContexto> PaginasAyuda() { return kPaginas; }

QString PaginaAyuda(int contexto)
{
    // The table is searched in order: 12904 gives "progreso.html", and a context without an entry
    // leaves the loop and gives the empty text.
    for (const PaginaContexto& p : kPaginas)
        if (p.contexto == contexto)
            return QString::fromLatin1(p.pagina);
    return {};
}

QString ArchivoGuia()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ayuda/index.html"));
}

}  // namespace ui
