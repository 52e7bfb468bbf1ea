#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TfrmResumen;
}

namespace store {
class ResumenCorrida;
}

namespace ui {

// What a CAE run or an emission did: its counts and cause, and the vouchers that need the clerk.
class TfrmResumen : public QDialog {
    Q_OBJECT

public:
    explicit TfrmResumen(const store::ResumenCorrida& resumen, QWidget* parent = nullptr);
    ~TfrmResumen() override;

    QString Encabezado() const;
    QStringList Atencion() const;

private:
    std::unique_ptr<Ui::TfrmResumen> ui_;
};

}  // namespace ui
