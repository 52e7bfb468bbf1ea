#pragma once

#include "store/DestinosTalonarios.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TfrmDestinosImp;
}

namespace store {
class TdmFacturaElectronicaAR;
}

namespace ui {

// Per voucher book: print or not, on which printer, mail or not. The grid edits the data
// module's book table; the run takes the choices as Destinos() gives them. The caller loads
// the books (CargarTalonario(false)) before showing it for a CAE run.
class TfrmDestinosImp : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDestinosImp(store::TdmFacturaElectronicaAR& dm, QWidget* parent = nullptr);
    ~TfrmDestinosImp() override;

    // Re-emission of the selected authorized vouchers: their books, no choice of action.
    void PrepararReenvio();
    // " Obtener C.A.E. y emitir comprobante" was chosen.
    bool EmitirComprobantes() const;
    // The choice for each book shown, for the run.
    store::DestinosTalonarios Destinos() const;

    // The printer choice of the Destino column's ellipsis button: true with the chosen printer,
    // or the folder of a print to files, in `destino` (which comes with the book's current
    // choice); false when the user cancels. Replaceable so tests need no print dialog.
    using SelectorImpresora = std::function<bool(QWidget* propietario, emission::DestinoImpresion& destino)>;
    // Installs `selector` (an empty one restores the QPrintDialog) and gives the previous one.
    static SelectorImpresora EstablecerSelectorImpresora(SelectorImpresora selector);

    // The ellipsis button of `fila`: asks for a printer and stores it in Destino, or the
    // folder of a print to files in CarpetaPdf.
    void ElegirImpresora(int fila);

public slots:
    void accept() override;

private:
    void MarcarTodos(const QString& campo, bool marcado);

    store::TdmFacturaElectronicaAR& dm_;
    std::unique_ptr<Ui::TfrmDestinosImp> ui_;
};

}  // namespace ui
