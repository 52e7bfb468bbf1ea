#include "framework/Aplicacion.h"
#include "session/Inicializacion.h"
#include "startup/InitApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TeclaEnter : public ::testing::Test {
protected:
    void SetUp() override
    {
        session::CrearSesion();
        framework::TAplicacion::Inicializar();
        framework::TAplicacion::OnMessage = startup::HandleEnterKey;
        auto* capa = new QVBoxLayout(&ventana_);
        for (QWidget* w : std::initializer_list<QWidget*>{uno_, memo_, boton_, combo_, dos_})
            capa->addWidget(w);
        combo_->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        ventana_.show();
        ventana_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana_));
    }
    void TearDown() override
    {
        framework::TAplicacion::OnMessage = nullptr;
        session::DestruirSesion();
    }

    void enter(QWidget* w)
    {
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    QWidget ventana_;
    QLineEdit* uno_ = new QLineEdit;
    QPlainTextEdit* memo_ = new QPlainTextEdit;
    QPushButton* boton_ = new QPushButton(QStringLiteral("Aceptar"));
    QComboBox* combo_ = new QComboBox;
    QLineEdit* dos_ = new QLineEdit;
};

TEST_F(TeclaEnter, AnEditMovesOnAndNeverSeesTheEnter)
{
    QSignalSpy enterRecibido(uno_, &QLineEdit::returnPressed);
    enter(uno_);
    EXPECT_EQ(QApplication::focusWidget(), memo_);
    EXPECT_EQ(enterRecibido.count(), 0);
}

TEST_F(TeclaEnter, MemosAndButtonsKeepTheirEnter)
{
    enter(memo_);
    EXPECT_EQ(QApplication::focusWidget(), memo_);
    EXPECT_EQ(memo_->toPlainText(), QStringLiteral("\n"));

    QSignalSpy pulsado(boton_, &QPushButton::clicked);
    enter(boton_);
    EXPECT_EQ(QApplication::focusWidget(), boton_);
}

TEST_F(TeclaEnter, OnlyWhileTheSessionNavigatesWithEnter)
{
    session::Sesion().setNavegacionEnter(false);
    QSignalSpy enterRecibido(uno_, &QLineEdit::returnPressed);
    enter(uno_);
    EXPECT_EQ(QApplication::focusWidget(), uno_);
    EXPECT_EQ(enterRecibido.count(), 1);
}

TEST_F(TeclaEnter, ADroppedDownComboKeepsTheHighlightedItemAndMovesOn)
{
    combo_->setFocus();
    combo_->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(combo_->view()->isVisible());
    combo_->view()->setCurrentIndex(combo_->model()->index(2, 0));
    QTest::keyClick(combo_->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(combo_->view()->isVisible());
    EXPECT_EQ(combo_->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), dos_);
}

}  // namespace
