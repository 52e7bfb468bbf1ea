#pragma once

#include <QWidget>

#include <memory>

class QProgressBar;

namespace Ui {
class TfrmAvi;
}

namespace framework {

// "Processing" window: its caption says what runs; a busy bar stands for the animation.
class TfrmAvi : public QWidget {
    Q_OBJECT

public:
    explicit TfrmAvi(QWidget* owner);
    ~TfrmAvi() override;

    QProgressBar* antProcesando() const;
    void Iniciar();  // the animation runs
    void Detener();
    bool Animado() const;

private:
    std::unique_ptr<Ui::TfrmAvi> ui_;
};

}  // namespace framework
