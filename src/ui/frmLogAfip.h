#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TfrmLogAfip;
}

namespace ui {

// The full rejection reason of a pending voucher, read-only.
class TfrmLogAfip : public QDialog {
    Q_OBJECT

public:
    explicit TfrmLogAfip(QWidget* parent = nullptr);
    ~TfrmLogAfip() override;

    // Line breaks are kept.
    void setTexto(const QString& texto);
    QString texto() const;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    std::unique_ptr<Ui::TfrmLogAfip> ui_;
};

}  // namespace ui
