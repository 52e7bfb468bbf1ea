// The progress window, the last authorized numbers, the connection parameters and the
// rejection reason.
#include "DialogosPrueba.h"

#include "infra/Excepciones.h"
#include "store/ResumenCorrida.h"
#include "ui/frmConfigureAppFE.h"
#include "ui/frmDestinosImp.h"
#include "ui/frmLogAfip.h"
#include "ui/frmProgress.h"
#include "ui/frmResumen.h"
#include "ui/frmUltNumComp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

using authorization::prueba::TGuionPrueba;
using dialogostest::DialogosPrueba;

namespace {

// Finds a descendant by object name. A missing one is recorded as a failure with its name, and
// null is returned.
template <class T>
T* hijo(const QWidget& w, const char* nombre)
{
    T* h = w.findChild<T*>(QLatin1String(nombre));
    if (!h)
        ADD_FAILURE() << "no control " << nombre;
    return h;
}

QString texto(const QWidget& w, const char* etiqueta)
{
    const QLabel* l = hijo<QLabel>(w, etiqueta);
    // A missing label reads as empty text, so the comparison fails instead of the test crashing.
    return l ? l->text() : QString();
}

// --- Progress

TEST(TfrmProgress, CountsAndBarFollowTheRun)
{
    ui::TfrmProgress p;
    EXPECT_EQ(p.windowTitle(), "Procesando información");
    EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(p.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(texto(p, "lblProcesando"), "Procesando comprobante: ");
    EXPECT_EQ(texto(p, "lblDe"), "de");
    EXPECT_EQ(texto(p, "lblRechazados"), "Cantidad total de comprobantes rechazdos: ");
    EXPECT_EQ(QStringList({texto(p, "lblActual"), texto(p, "lblTotal")}), QStringList({"0", "0"}));

    // A pending event runs within the update: the window repaints while the run holds the thread.
    bool atendido = false;
    // A zero timer fires only when events are processed, and nothing here runs the event loop
    // except the update itself.
    QTimer::singleShot(0, &p, [&] { atendido = true; });
    // The order is total, current, rejected: 12, 5 and 2 read as "5 de 12" with 2 rejected.
    p.ProgresoActualizar(12, 5, 2);
    EXPECT_TRUE(atendido);
    const QProgressBar* barra = hijo<QProgressBar>(p, "pbProgreso");
    ASSERT_TRUE(barra);
    EXPECT_EQ(barra->maximum(), 12);
    EXPECT_EQ(barra->value(), 5);
    EXPECT_EQ(QStringList({texto(p, "lblActual"), texto(p, "lblTotal"), texto(p, "lblCantRechazados")}),
              QStringList({"5", "12", "2"}));

    // A later run with fewer vouchers is not clipped by the earlier total.
    p.ProgresoActualizar(3, 3, 0);
    // With the maximum left at 12, a finished run of 3 would show a bar only a quarter full.
    EXPECT_EQ(barra->maximum(), 3);
    EXPECT_EQ(barra->value(), 3);
    EXPECT_EQ(texto(p, "lblCantRechazados"), "0");
}

TEST(TfrmProgress, EmissionHidesTheRejectedLineAndEscapeDoesNotClose)
{
    ui::TfrmProgress p;
    p.show();
    // The window was shown first because isVisible() is false for children of a hidden one; this
    // line gives the checks after OcultarRechazados() something to differ from.
    EXPECT_TRUE(hijo<QLabel>(p, "lblRechazados")->isVisible());
    p.OcultarRechazados();
    EXPECT_FALSE(hijo<QLabel>(p, "lblRechazados")->isVisible());
    EXPECT_FALSE(hijo<QLabel>(p, "lblCantRechazados")->isVisible());
    EXPECT_TRUE(hijo<QLabel>(p, "lblActual")->isVisible());

    // A QDialog left to its default closes on Escape, which would take the window away in the
    // middle of a run.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&p, &escape);
    EXPECT_TRUE(p.isVisible());
}

// A CAE run shows the printing and mailing that goes on beside it, and offers to cancel once.
TEST(TfrmProgress, ACaeRunCountsItsEmissionAndCancelsOnce)
{
    ui::TfrmProgress p;
    p.show();
    // The emission line and the cancel button stay hidden until EmisionActualizar and
    // PermitirCancelar ask for them, so a run without either shows a plain window.
    EXPECT_FALSE(hijo<QLabel>(p, "lblEmision")->isVisible());
    auto* cancelar = hijo<QPushButton>(p, "btnCancelar");
    ASSERT_TRUE(cancelar);
    EXPECT_FALSE(cancelar->isVisible());

    // The total comes first, then the number done: (7, 2) reads "2 de 7".
    p.EmisionActualizar(7, 2);
    EXPECT_TRUE(hijo<QLabel>(p, "lblEmision")->isVisible());
    EXPECT_EQ(texto(p, "lblEmision"), "Impresión y correo de los autorizados: 2 de 7");

    int cancelaciones = 0;
    p.PermitirCancelar([&] { ++cancelaciones; });
    EXPECT_TRUE(cancelar->isVisible());
    EXPECT_EQ(cancelar->text(), "Cancelar");
    cancelar->click();
    // The first click disables the button, and click() on a disabled button does nothing, so the
    // callback runs once.
    cancelar->click();
    EXPECT_EQ(cancelaciones, 1);
    EXPECT_FALSE(cancelar->isEnabled());
    EXPECT_EQ(cancelar->text(), "Cancelando…");
    // The emission of what was authorized goes on, and the window with it.
    p.EmisionActualizar(7, 7);
    EXPECT_EQ(texto(p, "lblEmision"), "Impresión y correo de los autorizados: 7 de 7");
    EXPECT_TRUE(p.isVisible());
}

// --- Last authorized numbers

class TfrmUltNumComp : public DialogosPrueba {};

TEST_F(TfrmUltNumComp, ShowsTheLastNumberOfEveryBook)
{
    // Queues one reply per book, 1001 to 1012, before anything can ask for them.
    for (int i = 1; i <= 12; ++i)
        guion_->FERecuperaLastCMPRequest(true, 1000 + i);
    iniciar();
    ui::TfrmUltNumComp d(*dm_);
    EXPECT_EQ(d.windowTitle(), "Ultimos comprobantes autorizados");
    const QTableView* grilla = hijo<QTableView>(d, "cxGUltimos");
    ASSERT_TRUE(grilla);
    const QAbstractItemModel* modelo = grilla->model();
    ASSERT_EQ(modelo, &dm_->dxMDUltimosComprobantes());
    ASSERT_EQ(modelo->rowCount(), 12);
    // The twelve requests have been made by the time the constructor returns: one per book, with
    // no need to show the dialog.
    EXPECT_EQ(guion_->Cantidad("FERecuperaLastCMPRequest"), 12);
    EXPECT_EQ(grilla->editTriggers(), QAbstractItemView::NoEditTriggers);

    struct Visible {
        const char* titulo;
        int ancho;
    };
    const Visible esperadas[] = {{"Pto.Vta.", 75}, {"Descripción", 157}, {"Número", 81}, {"Impide avanzar", 400}};
    int visibles = 0;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (grilla->isColumnHidden(c))
            continue;
        // Keeps a fifth visible column from reading past the end of esperadas.
        ASSERT_LT(visibles, 4);
        EXPECT_EQ(modelo->headerData(c, Qt::Horizontal).toString(), esperadas[visibles].titulo);
        EXPECT_EQ(grilla->columnWidth(c), esperadas[visibles].ancho);
        ++visibles;
    }
    EXPECT_EQ(visibles, 4);
    // Replies are used in row order, so the last row holds the twelfth: 1000 + 12.
    EXPECT_EQ(dm_->dxMDUltimosComprobantes().valor(11, "Comprobante").toLongLong(), 1012);

    QPushButton* aceptar = hijo<QPushButton>(d, "cxbAceptar");
    EXPECT_EQ(aceptar->text(), "&Aceptar");
    d.show();
    aceptar->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(TfrmUltNumComp, ALibraryFailureKeepsTheDialogFromOpening)
{
    // The first book gets its number and the second is refused.
    guion_->FERecuperaLastCMPRequest(true, 7).FERecuperaLastCMPRequest(false, 0, "Punto de venta no habilitado");
    iniciar();
    // Caught by hand rather than with EXPECT_THROW so that the library's own text can be compared.
    try {
        ui::TfrmUltNumComp d(*dm_);
        ADD_FAILURE() << "the dialog was created";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), "Punto de venta no habilitado");
    }
    // The loading stops at the refusal; the books after the second are not asked for.
    EXPECT_EQ(guion_->Cantidad("FERecuperaLastCMPRequest"), 2);
}

// --- Connection parameters

class TfrmConfigureAppFE : public DialogosPrueba {
protected:
    void SetUp() override
    {
        DialogosPrueba::SetUp();
        certificado_ = crear("empresa.crt");
        clave_ = crear("empresa.key");
    }
    void TearDown() override
    {
        // The file selector is also set on the class, and a test's lambda may capture its locals,
        // so it must not reach the next test.
        ui::TfrmConfigureAppFE::EstablecerSelectorArchivo({});
        DialogosPrueba::TearDown();
    }

    // The tests need the file to exist and no more, so its content is a mere placeholder.
    QString crear(const QString& nombre)
    {
        const QString ruta = entorno_.raiz() + u'/' + nombre;
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN-----\n");
        return ruta;
    }

    static QLineEdit* control(const QWidget& d, const char* nombre) { return hijo<QLineEdit>(d, nombre); }
    static void llenar(const QWidget& d, const QString& certificado, const QString& clave, const QString& origen)
    {
        control(d, "cxBECertificado")->setText(certificado);
        control(d, "cxBEprivada")->setText(clave);
        control(d, "cxTECSR")->setText(origen);
    }
    static void pulsar(const QWidget& d, const char* boton) { hijo<QPushButton>(d, boton)->click(); }

    QString certificado_;
    QString clave_;
};

TEST_F(TfrmConfigureAppFE, ShowingLoadsTheLibrarysConfiguration)
{
    // No such files are created: the dialog shows the configured paths as they come, and checks
    // them only when saving or testing.
    guion_->GetXmlConfigFile(true, "/etc/fe/empresa.crt", "/etc/fe/empresa.key", "CN=facturacion");
    iniciar();
    ui::TfrmConfigureAppFE d;
    EXPECT_EQ(d.windowTitle(), "Parámetros de conexión con la A.F.I.P.");
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(QStringList({hijo<QPushButton>(d, "cxbProbar")->text(), hijo<QPushButton>(d, "cxbAceptar")->text(),
                           hijo<QPushButton>(d, "cxbCancelar")->text()}),
              QStringList({"&Probar conexión", "&Aceptar", "&Cancelar"}));
    d.show();
    EXPECT_EQ(QStringList({control(d, "cxBECertificado")->text(), control(d, "cxBEprivada")->text(),
                           control(d, "cxTECSR")->text()}),
              QStringList({"/etc/fe/empresa.crt", "/etc/fe/empresa.key", "CN=facturacion"}));

    // Cancelling stores nothing.
    pulsar(d, "cxbCancelar");
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Loading and cancelling do not write the configuration back.
    EXPECT_EQ(guion_->Cantidad("SetXMLConfigFile"), 0);
}

TEST_F(TfrmConfigureAppFE, AcceptingAMissingFileKeepsTheDialogOpenOnThatControl)
{
    // In each case one file is missing and the other is there, so both the message and the focus
    // must point to the right one.
    struct Caso {
        bool faltaCertificado;
        const char* foco;
        const char* mensaje;
    };
    const Caso casos[] = {
        {true, "cxBECertificado", "No existe el archivo del certificado, verifique los datos ingresados"},
        {false, "cxBEprivada", "No existe el archivo de la clave privada, verifique los datos ingresados"},
    };
    // This reply is for the save at the end; the attempts before it must not reach the library.
    guion_->SetXMLConfigFile(true);
    iniciar();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.foco);
        errores_.clear();
        ui::TfrmConfigureAppFE d;
        d.show();
        const QString faltante = entorno_.raiz() + QStringLiteral("/no_existe.pem");
        llenar(d, caso.faltaCertificado ? faltante : certificado_, caso.faltaCertificado ? clave_ : faltante, "CN=fe");
        // Starts from the third control, so that finding the focus elsewhere shows the dialog
        // moved it.
        control(d, "cxTECSR")->setFocus();
        pulsar(d, "cxbAceptar");
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.result(), QDialog::Accepted);
        // focusWidget() of the dialog answers even when its window is not the active one, as
        // happens in a test run.
        EXPECT_EQ(d.focusWidget(), control(d, caso.foco));
        EXPECT_EQ(errores_, QStringList{caso.mensaje});
        EXPECT_EQ(guion_->Cantidad("SetXMLConfigFile"), 0);
    }

    // A folder is not a certificate file either.
    errores_.clear();
    ui::TfrmConfigureAppFE d;
    d.show();
    llenar(d, entorno_.raiz(), clave_, "CN=fe");
    // Called directly, the check throws to its caller. Behind the "Aceptar" button the same
    // failure ends up in the application's handler and so in errores_.
    EXPECT_THROW(d.GuardarConfiguracion(), infra::Exception);
    EXPECT_EQ(guion_->Cantidad("SetXMLConfigFile"), 0);

    // With both files there the values are stored and the dialog closes.
    llenar(d, certificado_, clave_, "CN=fe");
    pulsar(d, "cxbAceptar");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    // Still empty: the exception above was caught by the test and never passed through the
    // handler.
    EXPECT_TRUE(errores_.isEmpty());
    const auto guardado = guion_->Llamadas("SetXMLConfigFile");
    ASSERT_EQ(guardado.size(), 1);
    EXPECT_EQ(QStringList({guardado[0]["certificado"], guardado[0]["clave"], guardado[0]["origen"]}),
              QStringList({certificado_, clave_, "CN=fe"}));
}

// A save the library refuses is said and keeps the dialog open with what the user typed;
// relative paths are checked below the working folder, where the library reads them.
TEST_F(TfrmConfigureAppFE, AFailedSaveKeepsTheDialogOpenAndRelativePathsAreTheLibrarys)
{
    // The first save is refused and the second accepted.
    guion_->SetXMLConfigFile(false).SetXMLConfigFile(true);
    iniciar();
    const QString trabajo = entorno_.raiz() + QStringLiteral("/trabajo");
    ASSERT_TRUE(QDir().mkpath(trabajo + QStringLiteral("/claves")));
    ASSERT_TRUE(QFile::copy(certificado_, trabajo + QStringLiteral("/claves/empresa.crt")));
    ASSERT_TRUE(QFile::copy(clave_, trabajo + QStringLiteral("/claves/empresa.key")));
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("claves/empresa.crt")));  // not below the current folder
    ui::TfrmConfigureAppFE d;
    // Relative paths are resolved against this folder. The copies exist only below it, so a check
    // against the current folder would report a missing certificate instead.
    d.setDirectorioTrabajo(trabajo);
    d.show();
    llenar(d, "claves/empresa.crt", "claves/empresa.key", "CN=fe");
    pulsar(d, "cxbAceptar");
    EXPECT_EQ(errores_, QStringList{"No se pudieron guardar los parámetros: verifique que la carpeta de trabajo "
                                    "exista y admita escritura."});
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(control(d, "cxBECertificado")->text(), "claves/empresa.crt");
    EXPECT_EQ(control(d, "cxBEprivada")->text(), "claves/empresa.key");

    errores_.clear();
    // Pressed again without typing anything: the retry works with the text that the refused save
    // left in place.
    pulsar(d, "cxbAceptar");
    EXPECT_EQ(errores_, QStringList());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto guardado = guion_->Llamadas("SetXMLConfigFile");
    // Both attempts reached the library, so the first message came from its refusal and not from
    // the file check.
    ASSERT_EQ(guardado.size(), 2);
    // The library gets the path as typed, not the absolute one used for the check.
    EXPECT_EQ(guardado[1]["certificado"], "claves/empresa.crt");
}

TEST_F(TfrmConfigureAppFE, TheConnectionTestStoresFirstAndReportsItsOutcome)
{
    // One connection test fails and the next succeeds, in this order.
    guion_->SetXMLConfigFile(true)
        .GetAuthentication(false, {}, {}, "Certificado vencido")
        .GetAuthentication(true, "2024-01-15T10:00:00-03:00", "2024-01-15T22:00:00-03:00");
    iniciar();
    ui::TfrmConfigureAppFE d;
    d.show();
    llenar(d, certificado_, clave_, "CN=fe");
    pulsar(d, "cxbProbar");
    EXPECT_EQ(mensajes_, QStringList{"Conexión fallida. Certificado vencido"});
    EXPECT_TRUE(log().contains("FORZADO | Probar conexión: Falló (Certificado vencido)"))
        << log().join('\n').toStdString();
    // The failed test has stored the paths, and leaving with Cancel keeps them.
    pulsar(d, "cxbCancelar");
    const auto guardado = guion_->Llamadas("SetXMLConfigFile");
    // Still one call: "Cancelar" neither stores again nor puts back the earlier values.
    ASSERT_EQ(guardado.size(), 1);
    EXPECT_EQ(guardado[0]["certificado"], certificado_);
    EXPECT_EQ(guardado[0]["clave"], clave_);
    auto llamadas = guion_->Llamadas();
    // The list holds every call since the start, so only its last two entries are compared, and
    // they show that the paths are stored before the connection is tried.
    ASSERT_GE(llamadas.size(), 2);
    EXPECT_EQ(llamadas[llamadas.size() - 2].exportacion, "SetXMLConfigFile");
    EXPECT_EQ(llamadas.last().exportacion, "GetAuthentication");

    mensajes_.clear();
    ui::TfrmConfigureAppFE otro;
    otro.show();
    llenar(otro, certificado_, clave_, "CN=fe");
    pulsar(otro, "cxbProbar");
    EXPECT_EQ(mensajes_, QStringList{"Conexión exitosa!!!"});
    EXPECT_EQ(log().last(), "FORZADO | Probar conexión: Exitosa!!!");
    EXPECT_TRUE(otro.isVisible());

    // A missing file stops the test before the library is asked.
    mensajes_.clear();
    control(otro, "cxBEprivada")->setText(entorno_.raiz() + QStringLiteral("/otra.key"));
    pulsar(otro, "cxbProbar");
    // The only entry in the whole test: the failed connection earlier was told in a message box
    // and not as an error.
    EXPECT_EQ(errores_, QStringList{"No existe el archivo de la clave privada, verifique los datos ingresados"});
    EXPECT_TRUE(mensajes_.isEmpty());
    // The two requests of the earlier tests; this attempt added none.
    EXPECT_EQ(guion_->Cantidad("GetAuthentication"), 2);
}

TEST_F(TfrmConfigureAppFE, WithoutTheLibraryTheControlsAreEmptyAndNothingIsStored)
{
    // iniciar() is not called, so there is no library to ask. Showing the dialog must then leave
    // the controls empty instead of failing.
    ui::TfrmConfigureAppFE d;
    d.show();
    for (const char* nombre : {"cxBECertificado", "cxBEprivada", "cxTECSR"})
        EXPECT_EQ(control(d, nombre)->text(), "") << nombre;
    // Both files exist, so the file check passes and the error below comes from the storing
    // itself.
    llenar(d, certificado_, clave_, "CN=fe");
    // Nothing can be stored, so nothing is tried.
    pulsar(d, "cxbProbar");
    EXPECT_EQ(errores_, QStringList{"No se pudieron guardar los parámetros: verifique que la carpeta de trabajo exista "
                                    "y admita escritura."});
    // With nothing stored the connection is not tried, so no outcome is announced.
    EXPECT_EQ(mensajes_, QStringList());
    EXPECT_TRUE(d.isVisible());
}

TEST_F(TfrmConfigureAppFE, TheEllipsisButtonsPutThePickedFileInTheirControl)
{
    QStringList pedidos;
    QString respuesta = clave_;
    // The selector is given the control's present text and returns the picked path. respuesta is
    // captured by reference so that each click can get a different answer.
    ui::TfrmConfigureAppFE::EstablecerSelectorArchivo([&](QWidget* propietario, const QString& actual) {
        pedidos << actual;
        EXPECT_NE(propietario, nullptr);
        return respuesta;
    });
    ui::TfrmConfigureAppFE d;
    d.show();
    llenar(d, "viejo.crt", "viejo.key", "CN=fe");
    // The key goes first and gets a different file than the certificate, so a button wired to the
    // wrong control would show.
    hijo<QToolButton>(d, "cxBEprivadaBoton")->click();
    EXPECT_EQ(control(d, "cxBEprivada")->text(), clave_);
    respuesta = certificado_;
    hijo<QToolButton>(d, "cxBECertificadoBoton")->click();
    EXPECT_EQ(control(d, "cxBECertificado")->text(), certificado_);
    // Each request carried what its own control held at the time of the click.
    EXPECT_EQ(pedidos, QStringList({"viejo.key", "viejo.crt"}));

    // Cancelling the file dialog leaves the text alone.
    respuesta.clear();
    // An empty answer means the user cancelled, and the path picked before stays.
    hijo<QToolButton>(d, "cxBECertificadoBoton")->click();
    EXPECT_EQ(control(d, "cxBECertificado")->text(), certificado_);
}

// --- Rejection reason

TEST(TfrmLogAfip, TheReasonIsShownLineByLineAndCannotBeEdited)
{
    ui::TfrmLogAfip d;
    // Two "\r\n" breaks make three lines; if each were taken as two breaks there would be five
    // blocks.
    const QString motivo = QStringLiteral("10016: El número de comprobante no es correlativo.\r\n"
                                          "10015: Fecha fuera de rango.\r\nObservación final");
    d.setTexto(motivo);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Consulta de motivos de rechazo de la A.F.I.P.");
    QPlainTextEdit* memo = hijo<QPlainTextEdit>(d, "cxmMotivo");
    ASSERT_TRUE(memo);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->document()->blockCount(), 3);
    EXPECT_EQ(memo->document()->findBlockByNumber(1).text(), "10015: Fecha fuera de rango.");
    // The text comes back with "\n" alone, so it is compared with the breaks converted.
    EXPECT_EQ(d.texto(), QString(motivo).replace("\r\n", "\n"));

    memo->setFocus();
    // The keys go straight to the memo, the control that would take them if it could be edited;
    // neither a letter nor Backspace may change the text.
    for (QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent tecla(tipo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(memo, &tecla);
    }
    QKeyEvent borrar(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(memo, &borrar);
    EXPECT_EQ(d.texto(), QString(motivo).replace("\r\n", "\n"));

    hijo<QPushButton>(d, "cxbAceptar")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

// --- Captions

// No title, label or button of a dialog is cut at its size: its title fits beside the title
// bar's buttons, its texts fit their controls.
class CaptionsCompletos : public DialogosPrueba {
protected:
    static void revisar(QWidget& d)
    {
        d.show();
        // Lets the layout settle, since widths read before that would not be the final ones.
        QCoreApplication::processEvents();
        SCOPED_TRACE(d.metaObject()->className());
        constexpr int kBotonesDeTitulo = 120;
        // A caption 300 wide needs a dialog at least 420 wide: its own width plus the 120 kept for
        // the buttons.
        EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + kBotonesDeTitulo)
            << d.windowTitle().toStdString();
        for (const QLabel* l : d.findChildren<QLabel*>()) {
            // A wrapping label may rightly be narrower than its text on one line, and a hidden or
            // empty one has nothing to cut.
            if (!l->isVisible() || l->wordWrap() || l->text().isEmpty())
                continue;
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
        // The base class takes in push, radio, check and tool buttons alike; those without text
        // are skipped.
        for (const QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || b->text().isEmpty())
                continue;
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
        d.hide();
    }
};

TEST_F(CaptionsCompletos, EveryDialogShowsItsTextsWhole)
{
    // Starts the library too, because the last-numbers dialog queries it while being built.
    iniciar();
    dm_->AbrirPendientes();
    dm_->CargarTalonario(false);
    {
        ui::TfrmProgress d;
        revisar(d);
    }
    {
        ui::TfrmLogAfip d;
        // A long reason, closer to what the window has to show than an empty one.
        d.setTexto(
            QStringLiteral("10016: El numero o fecha del comprobante no se corresponde con el proximo a autorizar"));
        revisar(d);
    }
    {
        ui::TfrmConfigureAppFE d;
        revisar(d);
    }
    {
        ui::TfrmDestinosImp d(*dm_);
        revisar(d);
    }
    {
        // Queued just before the dialog, whose constructor asks for one number per book.
        for (int i = 1; i <= 12; ++i)
            guion_->FERecuperaLastCMPRequest(true, 1000 + i);
        ui::TfrmUltNumComp d(*dm_);
        revisar(d);
    }
    {
        // Declared before the dialog, so it outlives it. It is given an entry and closed first, so
        // that the dialog has a finished run to show.
        store::ResumenCorrida r(true);
        r.AnotarCae(QStringLiteral("FAC A000100000004"), QStringLiteral("R"), QStringLiteral("10015: DocNro invalido"));
        r.Cerrar();
        ui::TfrmResumen d(r);
        revisar(d);
    }
}

}  // namespace
