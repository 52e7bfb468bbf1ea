#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmUltNumComp;
}

namespace store {
class TdmFacturaElectronicaAR;
}

namespace ui {

// The last number the tax authority authorized for each electronic voucher book.
class TfrmUltNumComp : public QDialog {
    Q_OBJECT

public:
    // Asks the authority first: its error leaves the constructor, so the dialog never opens.
    explicit TfrmUltNumComp(store::TdmFacturaElectronicaAR& dm, QWidget* parent = nullptr);
    ~TfrmUltNumComp() override;

private:
    std::unique_ptr<Ui::TfrmUltNumComp> ui_;
};

}  // namespace ui
