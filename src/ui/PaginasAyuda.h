#pragma once

#include <QString>

#include <span>

namespace ui {

// The help contexts of the program's windows. F1 and "Ayuda" open the guide's page of the
// window in use (PaginaAyuda).
constexpr int kAyudaPendientes = 12900;   // main window, pending and rejected vouchers
constexpr int kAyudaAutorizados = 12901;  // main window, authorized vouchers
constexpr int kAyudaObtenerCae = 12902;   // books dialog of "Obtener C.A.E."
constexpr int kAyudaEnviarA = 12903;      // books dialog of "Enviar a"
constexpr int kAyudaProgreso = 12904;
constexpr int kAyudaResumen = 12905;
constexpr int kAyudaMotivo = 12906;  // "Consultar": the reason of a voucher
constexpr int kAyudaUltimos = 12907;
constexpr int kAyudaParametros = 12908;
constexpr int kAyudaTeclas = 12909;

struct PaginaContexto {
    int contexto;
    const char* pagina;  // a file of the guide's folder
};

// Every help context with its page, in one table.
std::span<const PaginaContexto> PaginasAyuda();
// The page of `contexto`; empty when the guide has none for it.
QString PaginaAyuda(int contexto);
// The guide's index, in the folder "ayuda" beside the program: the application's help file.
QString ArchivoGuia();

}  // namespace ui
