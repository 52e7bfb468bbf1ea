/*
 * Drives the Enter key through startup::HandleEnterKey, installed as the application-wide message
 * hook, over a window of stacked controls. The tests focus a control, send Return, then check two
 * things: where the focus ends up and whether the control itself received the key. Plain edits and
 * open combos should move on, while memos, buttons, menus and Qt's own dialogs keep Enter for
 * themselves. The hook and the session are global, so both are set up before a test and torn down
 * after it.
 */
#include "framework/Aplicacion.h"
#include "framework/DBLookupComboBoxBr.h"
#include "session/Inicializacion.h"
#include "startup/InitApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Holds five controls whose tab order is the order they enter the layout: uno_, memo_, boton_,
// combo_, dos_. The tests name the expected next control by that order, so inserting one in
// between changes their results.
class TeclaEnter : public ::testing::Test {
protected:
    void SetUp() override
    {
        session::CrearSesion();
        framework::TAplicacion::Inicializar();
        framework::TAplicacion::OnMessage = startup::HandleEnterKey;
        auto* capa = new QVBoxLayout(&ventana_);
        // Adding a control to the layout makes it a child of ventana_, which then owns and deletes
        // it; the raw pointers need no cleanup.
        for (QWidget* w : std::initializer_list<QWidget*>{uno_, memo_, boton_, combo_, dos_})
            capa->addWidget(w);
        combo_->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        ventana_.show();
        ventana_.activateWindow();
        // Focus belongs to the active window only; without this wait focusWidget() could be null
        // when a key is sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana_));
    }
    void TearDown() override
    {
        // The hook is removed before the session, since its behaviour depends on the session's
        // navigation setting and ventana_ is still alive here.
        framework::TAplicacion::OnMessage = nullptr;
        session::DestruirSesion();
    }

    // Sends Return to whichever widget really has the focus, not blindly to w. Events are
    // processed before and after so that pending focus changes settle before the caller checks
    // them.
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
    // The spy tells a consumed key from one that the edit handled before the focus moved:
    // returnPressed must not fire at all.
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
    // The other tests rely on a new session navigating with Enter. Switching it off here does not
    // leak, because each test creates its own session.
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
    // This only highlights row 2 ("c") in the list; the combo's own index is still 0, so finding 2
    // afterwards proves that Enter committed the highlight.
    combo_->view()->setCurrentIndex(combo_->model()->index(2, 0));
    QTest::keyClick(combo_->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(combo_->view()->isVisible());
    EXPECT_EQ(combo_->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), dos_);
}

TEST_F(TeclaEnter, AnOpenMenuChoosesItsItemAndTheControlBehindKeepsTheFocus)
{
    auto* barra = new QMenuBar;
    auto* lookup = new framework::TDBLookupComboBoxBr;
    ventana_.layout()->addWidget(barra);
    ventana_.layout()->addWidget(lookup);
    QMenu* archivo = barra->addMenu(QStringLiteral("Archivo"));
    QMenu contextual(&ventana_);
    QMenu ordenes(&ventana_);
    lookup->setPopupMenu(&ordenes);
    // A layout shows widgets added to a visible window through a queued call, so events must run
    // before lookup can take the focus.
    QApplication::processEvents();

    struct Caso {
        const char* nombre;
        QWidget* foco;
        QMenu* menu;
        std::function<void()> abrir;
    };
    const Caso casos[] = {
        {"menu-bar menu", uno_, archivo, [&] { barra->setActiveAction(archivo->menuAction()); }},
        {"context menu", uno_, &contextual, [&] { contextual.popup(uno_->mapToGlobal(QPoint(2, 2))); }},
        {"search orders of a lookup", lookup, &ordenes,
         [&] {
             // A keyboard context-menu request sent straight to the lookup makes it open its
             // assigned menu by its own path, unlike the direct popup() of the case above.
             QContextMenuEvent pedido(QContextMenuEvent::Keyboard, QPoint(2, 2), lookup->mapToGlobal(QPoint(2, 2)));
             QCoreApplication::sendEvent(lookup, &pedido);
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QAction* item = caso.menu->addAction(QStringLiteral("Elegir"));
        QSignalSpy elegido(item, &QAction::triggered);
        ventana_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana_));
        caso.foco->setFocus();
        QApplication::processEvents();
        // Without this precondition the final focus check would prove nothing about the menu.
        ASSERT_EQ(QApplication::focusWidget(), caso.foco);
        caso.abrir();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == caso.menu; }));
        caso.menu->setActiveAction(item);
        QTest::keyClick(caso.menu, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(elegido.count(), 1);
        EXPECT_FALSE(caso.menu->isVisible());
        // Asks the window for its remembered focus child, which holds even if the window is not
        // active again yet after the popup closes.
        EXPECT_EQ(ventana_.focusWidget(), caso.foco);
    }
}

// Qt's dialogs take Enter as their default button; the program's own dialogs move on.
TEST_F(TeclaEnter, StandardDialogsAcceptWithEnterAndTheProgramsOwnMoveOn)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString elegido = carpeta.filePath(QStringLiteral("certificado.crt"));
    QFile archivo(elegido);
    // The file must exist, because ExistingFile mode refuses to accept a name that does not.
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();

    QFileDialog abrir(&ventana_, QString(), carpeta.path());
    // A native dialog would have no Qt line edit for findChild to reach.
    abrir.setOption(QFileDialog::DontUseNativeDialog);
    abrir.setFileMode(QFileDialog::ExistingFile);
    QInputDialog pregunta(&ventana_);
    QDialog propio(&ventana_);
    auto* primero = new QLineEdit(&propio);
    auto* segundo = new QLineEdit(&propio);
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), &propio);
    // A default button would accept the dialog on an unhandled Return, so the dialog staying open
    // shows that the hook took the key first.
    aceptar->setDefault(true);
    QObject::connect(aceptar, &QPushButton::clicked, &propio, &QDialog::accept);
    auto* capa = new QVBoxLayout(&propio);
    for (QWidget* w : std::initializer_list<QWidget*>{primero, segundo, aceptar})
        capa->addWidget(w);

    struct Caso {
        const char* nombre;
        QDialog* dialogo;
        // A function rather than a pointer, because QInputDialog builds its edit lazily; it is
        // called only after open().
        std::function<QLineEdit*()> edit;
        QString texto;
        bool acepta;
    };
    const Caso casos[] = {
        {"file dialog", &abrir, [&] { return abrir.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); },
         QStringLiteral("certificado.crt"), true},
        {"input dialog", &pregunta, [&] { return pregunta.findChild<QLineEdit*>(); }, QStringLiteral("20-12345678-9"),
         true},
        {"the program's own dialog", &propio, [&] { return primero; }, QStringLiteral("x"), false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caso.dialogo->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(caso.dialogo));
        QLineEdit* edit = caso.edit();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->setText(caso.texto);
        QApplication::processEvents();
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        if (caso.acepta) {
            EXPECT_FALSE(caso.dialogo->isVisible());
            EXPECT_EQ(caso.dialogo->result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(caso.dialogo->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), segundo);
            caso.dialogo->reject();
        }
    }
    // The bare name typed, "certificado.crt", resolves against the dialog's folder to the full
    // path.
    EXPECT_EQ(abrir.selectedFiles(), QStringList{elegido});
    EXPECT_EQ(pregunta.textValue(), QStringLiteral("20-12345678-9"));
}

}  // namespace
