#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmProgress;
}

namespace ui {

// The advance of a CAE or emission run. It has no title-bar buttons and stays on top; the
// caller frees it when the run ends.
class TfrmProgress : public QDialog {
    Q_OBJECT

public:
    explicit TfrmProgress(QWidget* parent = nullptr);
    ~TfrmProgress() override;

    // Moves the bar and the counters, then lets the window repaint.
    void ProgresoActualizar(int total, int actual, int rechazados);
    // What the run waits for before it can start, in the bar, until the first advance.
    void Aviso(const QString& texto);
    // Emission runs have nothing rejected to count.
    void OcultarRechazados();
    // The printing and mailing of a CAE run's authorized vouchers, which goes on beside it.
    void EmisionActualizar(int aEmitir, int emitidos);
    // Shows "Cancelar", which calls `cancelar` once; the run then says it is finishing.
    void PermitirCancelar(std::function<void()> cancelar);

public slots:
    // Neither Escape nor the window manager closes it while the run goes on.
    void reject() override {}

private:
    std::unique_ptr<Ui::TfrmProgress> ui_;
};

}  // namespace ui
