#pragma once

#include "emission/SeleccionImpresora.h"

#include <QString>

#include <vector>

namespace infra {
class ModeloDatos;
}

namespace store {

using infra::ModeloDatos;

// The fields of the voucher books' table (dxMDTalonarios) that say how a book is emitted.
inline constexpr char kCampoTalonario[] = "Talonario";
inline constexpr char kCampoImprime[] = "Imprime";
inline constexpr char kCampoDestino[] = "Destino";
inline constexpr char kCampoMail[] = "Mail";
inline constexpr char kCampoFondo[] = "di_img_typ";
// The folder of a print to files chosen in the books dialog; not a column of the database.
inline constexpr char kCampoCarpeta[] = "CarpetaPdf";

// How a run prints and mails the authorized vouchers of one book: what the books dialog
// chose, and the book's picture under the PDF copy.
struct DestinoTalonario {
    int talonario = 0;
    bool imprime = false;
    QString impresora;  // a queue, a device URI or server/share; empty when none was chosen
    bool correo = false;
    QString fondo;
    QString carpeta;  // a print to files: each voucher a PDF of its own in this folder

    emission::DestinoImpresion Impresion() const { return {impresora, carpeta}; }
    bool TieneDestino() const { return !impresora.isEmpty() || !carpeta.isEmpty(); }
};

// The books of one run.
class DestinosTalonarios {
public:
    DestinosTalonarios() = default;
    explicit DestinosTalonarios(std::vector<DestinoTalonario> libros) : libros_(std::move(libros)) {}
    // The rows of the books' table as they are now.
    static DestinosTalonarios De(const ModeloDatos& talonarios);

    // The first entry of book `talonario`; none when the run has no such book.
    const DestinoTalonario* Buscar(int talonario) const;
    const std::vector<DestinoTalonario>& libros() const { return libros_; }

private:
    std::vector<DestinoTalonario> libros_;
};

}  // namespace store
