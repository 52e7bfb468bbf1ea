#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class TfrmBrisaSplash;
}

namespace framework {

// The start-up splash of the main window: borderless, desktop-centred, a picture and the
// text of the step under way.
class TfrmBrisaSplash : public QWidget {
    Q_OBJECT

public:
    explicit TfrmBrisaSplash(QWidget* parent = nullptr);
    ~TfrmBrisaSplash() override;

    QLabel* ImgSplash() const;
    QLabel* lblIniciando() const;

private:
    std::unique_ptr<Ui::TfrmBrisaSplash> ui_;
};

}  // namespace framework
