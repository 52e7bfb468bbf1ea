/*
 * Drives BrisaMessageBoxWnd and BrisaMessageBox along both routes a message can take: the optional
 * library, or the function that shows a message box. The fixture names a library that cannot be
 * found and installs a function that records its arguments in llamadas_ and answers respuesta_, so
 * most tests inspect a record instead of a dialog. Two tests name a real library, and one of them
 * reads what BmsgPrueba recorded. The last test does without the fixture and clicks real boxes.
 * The library name, the showing function and the localisation outlast a test, so the fixture
 * resets them.
 */
#include "framework/Mensajes.h"
#include "framework/BmsgPrueba.h"
#include "framework/Internacionalizacion.h"
#include "support/EntornoTrazas.h"
#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace framework;

namespace {

// Gives the shape on top of the override stack, or -1 when there is none. No Qt shape is negative,
// so -1 cannot be mistaken for a cursor; the arrow, for instance, is 0.
int cursorActual()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : -1;
}

// Every test starts without the message library, with a recording stand-in for the
// message box, and leaves the process's localisation as it found it.
class MensajesTest : public ::testing::Test {
protected:
    // The arguments of one call to the showing function, plus the cursor in force at that moment.
    // The cursor has to be captured during the call, because it is put back before the caller
    // regains control.
    struct Llamada {
        QWidget* propietario;
        QString texto;
        QString titulo;
        int estilo;
        int cursor;
    };

    MensajesTest()
    {
        EstablecerBibliotecaMensajes(QStringLiteral("bmsg_inexistente"));
        // Installing a function returns the one it replaces, which is kept for the destructor. The
        // lambda captures this fixture, so it must not stay installed after the fixture is gone.
        anterior_ = EstablecerMostradorMensajes(
            [this](QWidget* propietario, const QString& texto, const QString& titulo, int estilo) {
                llamadas_.push_back({propietario, texto, titulo, estilo, cursorActual()});
                return respuesta_;
            });
    }
    ~MensajesTest() override
    {
        EstablecerMostradorMensajes(anterior_);
        EstablecerBibliotecaMensajes(QStringLiteral("bmsg"));
        // A localiser stays once it is chosen, so without a new object the Chilean texts of one
        // test would carry over into the next.
        TInternacionalizacion::Instancia() = TInternacionalizacion();
    }

    EntornoTrazas trazas_;
    std::vector<Llamada> llamadas_;
    // The default answer differs from kIdOk, so a test that gets kIdOk without setting this knows
    // the answer did not come from the recorder.
    int respuesta_ = kIdYes;
    MostradorMensajes anterior_;
};

}  // namespace

// Null, spaces, and line breaks with tabs all count as blank. Yes/No is asked for and the recorder
// would answer kIdYes, so kIdOk can only come from the rule for blank texts.
TEST_F(MensajesTest, TextoEnBlancoDevuelveOkSinMostrar)
{
    for (const QString& texto : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t ")}) {
        EXPECT_EQ(BrisaMessageBox(texto, QStringLiteral("Aviso"), kMbYesNo), kIdOk);
    }
    EXPECT_TRUE(llamadas_.empty());
}

TEST_F(MensajesTest, MuestraConEstiloModalYDevuelveLaRespuesta)
{
    const struct {
        int estilo;
        int respuesta;
    } casos[] = {{kMbOk, kIdOk},
                 {kMbYesNo, kIdYes},
                 {kMbYesNo, kIdNo},
                 {kMbIconError, kIdOk},
                 {kMbYesNo | kMbIconQuestion, kIdNo}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estilo);
        // Cleared for each case, so that the size check and index 0 refer to this case's call
        // alone.
        llamadas_.clear();
        respuesta_ = c.respuesta;
        EXPECT_EQ(
            BrisaMessageBoxWnd(nullptr, QStringLiteral("¿Emitir el comprobante?"), QStringLiteral("Factura"), c.estilo),
            c.respuesta);
        ASSERT_EQ(llamadas_.size(), 1u);
        EXPECT_EQ(llamadas_[0].propietario, nullptr);
        EXPECT_EQ(llamadas_[0].texto, QStringLiteral("¿Emitir el comprobante?"));
        EXPECT_EQ(llamadas_[0].titulo, QStringLiteral("Factura"));
        // The service adds the system modal flag to the caller's style before passing it on; the
        // other flags arrive as given.
        EXPECT_EQ(llamadas_[0].estilo, c.estilo + kMbSystemModal);
    }
}

// The first message starts with no override cursor and the second with a cross already set. Both
// must see the wait cursor while showing, and the cross must be back on top after the second, so
// each call takes off exactly what it puts on.
TEST_F(MensajesTest, CursorDeEsperaDuranteElMensajeYRestituido)
{
    BrisaMessageBox(QStringLiteral("Listo"), QString(), kMbOk);
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    BrisaMessageBox(QStringLiteral("Listo"), QString(), kMbOk);
    // Read before the test removes its own cross, and checked only after that, so a failed
    // assertion cannot leave the cross set for later tests.
    const int despues = cursorActual();
    QGuiApplication::restoreOverrideCursor();

    ASSERT_EQ(llamadas_.size(), 2u);
    EXPECT_EQ(llamadas_[0].cursor, Qt::WaitCursor);
    EXPECT_EQ(llamadas_[1].cursor, Qt::WaitCursor);
    EXPECT_EQ(despues, Qt::CrossCursor);
    EXPECT_EQ(cursorActual(), -1);
}

// Three ways of finding the owner. A child widget stands for its top-level window, which is also
// activated; with no owner given, the active window is used; with no active window either, the
// owner is null.
TEST_F(MensajesTest, PropietarioActivadoYVentanaActivaPorDefecto)
{
    QWidget propietario;
    auto* hijo = new QWidget(&propietario);
    QWidget otra;
    propietario.show();
    otra.show();
    // Another window is made active first, so the check below proves that the message itself
    // activated the owner.
    QApplication::setActiveWindow(&otra);

    BrisaMessageBoxWnd(hijo, QStringLiteral("Hola"), QString(), kMbOk);
    // Activation may arrive as an event, so pending events are processed before the active window
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &propietario);

    BrisaMessageBox(QStringLiteral("Hola"), QString(), kMbOk);
    QApplication::setActiveWindow(nullptr);
    BrisaMessageBox(QStringLiteral("Hola"), QString(), kMbOk);

    ASSERT_EQ(llamadas_.size(), 3u);
    EXPECT_EQ(llamadas_[0].propietario, &propietario);
    EXPECT_EQ(llamadas_[1].propietario, &propietario);
    EXPECT_EQ(llamadas_[2].propietario, nullptr);
}

TEST_F(MensajesTest, TextosLocalizadosEnChile)
{
    BrisaMessageBox(QStringLiteral("Falta la Provincia"), QStringLiteral("Concepto"), kMbOk);
    // This sets the country on the localisation shared by the whole process, which the message
    // service consults. The same message is sent before and after, and its text and title are
    // translated separately: "Provincia" becomes "Región" in one, "Concepto" becomes "Glosa" in
    // the other.
    AplicarLocalizacion(nullptr, kPaisChile);
    BrisaMessageBox(QStringLiteral("Falta la Provincia"), QStringLiteral("Concepto"), kMbOk);

    ASSERT_EQ(llamadas_.size(), 2u);
    EXPECT_EQ(llamadas_[0].texto, QStringLiteral("Falta la Provincia"));
    EXPECT_EQ(llamadas_[0].titulo, QStringLiteral("Concepto"));
    EXPECT_EQ(llamadas_[1].texto, QStringLiteral("Falta la Región"));
    EXPECT_EQ(llamadas_[1].titulo, QStringLiteral("Glosa"));
}

// The blank message is traced too, although it is not shown. Both lines carry the name
// BrisaMessageBoxWnd while the calls are to BrisaMessageBox, since one goes through the other.
// Only the end of each line is compared; what comes before the name is left open.
TEST_F(MensajesTest, TrazaDeDepuracionConElTextoRecibido)
{
    const QString dir = trazas_.carpeta(QStringLiteral("depuracion"));
    trazas_.configurar(QString(), QString(), dir);

    BrisaMessageBox(QStringLiteral("Comprobante autorizado"), QString(), kMbOk);
    BrisaMessageBox(QString(), QString(), kMbOk);

    const QStringList lineas = EntornoTrazas::lineas(dir);
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas[0].endsWith(QStringLiteral(";BrisaMessageBoxWnd;Comprobante autorizado")));
    EXPECT_TRUE(lineas[1].endsWith(QStringLiteral(";BrisaMessageBoxWnd;")));
}

TEST_F(MensajesTest, ConLaBibliotecaDeMensajes)
{
    // Kept loaded so that its state can be read after the service releases it.
    QLibrary lector(QStringLiteral(BMSG_PRUEBA));
    lector.setLoadHints(QLibrary::PreventUnloadHint);
    const auto leer = reinterpret_cast<const BmsgPruebaEstado* (*)()>(lector.resolve("BmsgPruebaLeerEstado"));
    ASSERT_NE(leer, nullptr) << lector.errorString().toStdString();
    // A reference to the library's live record, so its fields change with each later message. The
    // two counters are copied at this point because they belong to the loaded library and need not
    // start at zero; the checks below compare differences.
    const BmsgPruebaEstado& estado = *leer();
    const int llamadas = estado.llamadas;
    const int liberaciones = estado.liberaciones;

    EstablecerBibliotecaMensajes(QStringLiteral(BMSG_PRUEBA));
    QWidget ventana;
    ventana.show();
    respuesta_ = kIdOk;

    EXPECT_EQ(BrisaMessageBoxWnd(&ventana, QStringLiteral("¿Imprimir?"), QStringLiteral("Aviso"), kMbYesNo),
              kBmsgPruebaRespuesta);
    EXPECT_EQ(estado.llamadas, llamadas + 1);
    // The owner travels as the native window identifier, not as a widget pointer.
    EXPECT_EQ(estado.propietario, static_cast<std::uintptr_t>(ventana.winId()));
    EXPECT_EQ(estado.reservado, 0);
    EXPECT_EQ(estado.estilo, static_cast<unsigned>(kMbYesNo + kMbSystemModal));
    // Texts cross the library boundary as UTF-8, which the opening question mark puts to the test.
    EXPECT_EQ(QString::fromUtf8(estado.texto), QStringLiteral("¿Imprimir?"));
    EXPECT_EQ(QString::fromUtf8(estado.titulo), QStringLiteral("Aviso"));

    // The library gets blank texts too.
    EXPECT_EQ(BrisaMessageBox(QStringLiteral(" "), QString(), kMbOk), kBmsgPruebaRespuesta);
    EXPECT_EQ(estado.llamadas, llamadas + 2);
    EXPECT_TRUE(llamadas_.empty());

    // When the library raises, the message box shows the text instead.
    EXPECT_EQ(BrisaMessageBox(QStringLiteral("lanzar"), QString(), kMbOk), kIdOk);
    ASSERT_EQ(llamadas_.size(), 1u);
    EXPECT_EQ(llamadas_[0].texto, QStringLiteral("lanzar"));

    // Three messages, one of them raising, have not released the library. Naming another one
    // releases it, exactly once.
    EXPECT_EQ(estado.liberaciones, liberaciones);
    EstablecerBibliotecaMensajes(QStringLiteral("bmsg_inexistente"));
    EXPECT_EQ(estado.liberaciones, liberaciones + 1);
}

// The C maths library can be loaded but lacks the message exports. Loading alone is not enough for
// the service to use it, so the answer comes from the recorder.
TEST_F(MensajesTest, BibliotecaSinLasExportacionesNoSeUsa)
{
    EstablecerBibliotecaMensajes(QStringLiteral("libm.so.6"));
    respuesta_ = kIdNo;

    EXPECT_EQ(BrisaMessageBox(QStringLiteral("Hola"), QString(), kMbYesNo), kIdNo);
    EXPECT_EQ(llamadas_.size(), 1u);
}

TEST(MostrarCuadroMensaje, BotonesIconoYRespuestaSegunElEstilo)
{
    // Each row gives a style, the button to press, and the answer, button count, icon and default
    // button expected. The default is the first button unless the style says otherwise: Abort,
    // Retry, Ignore with kMbDefButton3 makes it Ignore, the third.
    const struct {
        int estilo;
        QMessageBox::StandardButton pulsar;
        int respuesta;
        qsizetype botones;
        QMessageBox::Icon icono;
        QMessageBox::StandardButton defecto;
    } casos[] = {
        {kMbOk, QMessageBox::Ok, kIdOk, 1, QMessageBox::NoIcon, QMessageBox::Ok},
        {kMbOkCancel, QMessageBox::Cancel, kIdCancel, 2, QMessageBox::NoIcon, QMessageBox::Ok},
        {kMbOkCancel | kMbDefButton2, QMessageBox::Cancel, kIdCancel, 2, QMessageBox::NoIcon, QMessageBox::Cancel},
        {kMbAbortRetryIgnore, QMessageBox::Retry, kIdRetry, 3, QMessageBox::NoIcon, QMessageBox::Abort},
        {kMbAbortRetryIgnore | kMbDefButton3, QMessageBox::Ignore, kIdIgnore, 3, QMessageBox::NoIcon,
         QMessageBox::Ignore},
        {kMbYesNoCancel | kMbIconQuestion, QMessageBox::Cancel, kIdCancel, 3, QMessageBox::Question, QMessageBox::Yes},
        {kMbYesNo | kMbIconError, QMessageBox::No, kIdNo, 2, QMessageBox::Critical, QMessageBox::Yes},
        {kMbYesNo | kMbIconWarning | kMbSystemModal, QMessageBox::Yes, kIdYes, 2, QMessageBox::Warning,
         QMessageBox::Yes},
        {kMbRetryCancel | kMbIconInformation, QMessageBox::Retry, kIdRetry, 2, QMessageBox::Information,
         QMessageBox::Retry},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estilo);
        struct {
            bool vista = false;
            qsizetype botones = 0;
            QMessageBox::Icon icono = QMessageBox::NoIcon;
            QMessageBox::StandardButton defecto = QMessageBox::NoButton;
            QString texto;
            QString titulo;
            int cursor = -1;
        } visto;
        // MostrarCuadroMensaje blocks until the box is closed, so the inspection is queued
        // beforehand and runs inside the box's own event loop. The locals captured by reference
        // are still alive then, because the call below has not returned.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* caja = qobject_cast<QMessageBox*>(w);
                if (!caja || !caja->isVisible())
                    continue;
                visto.vista = true;
                visto.botones = caja->buttons().size();
                visto.icono = caja->icon();
                visto.defecto = caja->standardButton(caja->defaultButton());
                visto.texto = caja->text();
                visto.titulo = caja->windowTitle();
                visto.cursor = cursorActual();
                // Comes after all the readings, because the click closes the box and lets the
                // blocked call return.
                caja->button(c.pulsar)->click();
            }
        });
        // Reproduces the state in which the service calls this function, with the wait cursor on.
        // The box must show the arrow instead, or the user would face a busy cursor while expected
        // to answer.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const int respuesta =
            MostrarCuadroMensaje(nullptr, QStringLiteral("Texto"), QStringLiteral("Título"), c.estilo);
        QGuiApplication::restoreOverrideCursor();

        // If no visible box was inspected, the values in visto are just their initial ones and
        // comparing them would mean nothing.
        ASSERT_TRUE(visto.vista);
        EXPECT_EQ(respuesta, c.respuesta);
        EXPECT_EQ(visto.botones, c.botones);
        EXPECT_EQ(visto.icono, c.icono);
        EXPECT_EQ(visto.defecto, c.defecto);
        EXPECT_EQ(visto.texto, QStringLiteral("Texto"));
        EXPECT_EQ(visto.titulo, QStringLiteral("Título"));
        EXPECT_EQ(visto.cursor, Qt::ArrowCursor);
    }
}
