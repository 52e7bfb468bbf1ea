/*
 * Builds a frameless splash window of fixed size, centred on the primary screen, with two labels
 * for the caller to fill.
 */
#include "framework/frmBrisaSplash.h"

#include "ui_frmBrisaSplash.h"

#include <QGuiApplication>
#include <QScreen>

namespace framework {

TfrmBrisaSplash::TfrmBrisaSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TfrmBrisaSplash>())
{
    ui_->setupUi(this);
    // Must come before the centring, which reads width(): an area 1920 wide starting at 0 gives x
    // = 805.
    setFixedSize(309, 87);
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect area = pantalla->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

TfrmBrisaSplash::~TfrmBrisaSplash() = default;

QLabel* TfrmBrisaSplash::ImgSplash() const { return ui_->ImgSplash; }
QLabel* TfrmBrisaSplash::lblIniciando() const { return ui_->lblIniciando; }

}  // namespace framework
