/*
 * Checks how texts are replaced for a country and whether Qt's own dialogs come out in Spanish.
 * The first test gives strings straight to the localisers. The fixture tests mostly go through a
 * fresh TInternacionalizacion, where the country code decides which localiser is created, if one
 * is, and that localiser then serves later texts and windows. The widget test instead builds a
 * whole window, runs TLocalizaChile over it and then TLocalizaArg over the result. The application
 * display name belongs to the process and a translation can change it, so the fixture puts it
 * back.
 */
#include "framework/Internacionalizacion.h"
#include "support/EntornoTrazas.h"
#include "support/QtPrint.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace framework;

namespace {

// A label of a class of its own: only exact label classes get their text translated.
class EtiquetaPropia : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

}  // namespace

// A text gets at most one replacement: the first pair in the list that matches, applied to its
// first occurrence. The match is a plain substring with no regard for word ends, so "Localidades"
// has its "Localidad" replaced by "Comuna" and keeps the "es", which gives "Comunaes". A null text
// comes back empty.
TEST(TLocalizaChile, PrimerParQueApareceSoloSuPrimeraAparicion)
{
    const TLocalizaChile chile;
    const struct {
        QString texto;
        QString esperado;
    } casos[] = {
        {QStringLiteral("Provincia"), QStringLiteral("Región")},
        {QStringLiteral("Provincia y Provincia"), QStringLiteral("Región y Provincia")},
        // "bonificación" comes before "Concepto" in the list.
        {QStringLiteral("Concepto y bonificación"), QStringLiteral("Concepto y descuento")},
        {QStringLiteral("Concepto"), QStringLiteral("Glosa")},
        {QStringLiteral("C.&U.I.T. del cliente"), QStringLiteral("R.&U.T. del cliente")},
        {QStringLiteral("&Teléfono"), QStringLiteral("&Fono")},
        {QStringLiteral("&Tel."), QStringLiteral("F&ono")},
        {QStringLiteral("Mozos"), QStringLiteral("Garzones")},
        {QStringLiteral("CLEARING"), QStringLiteral("Retención")},
        {QStringLiteral("Punto de venta"), QStringLiteral("Número de caja")},
        {QStringLiteral("Cajón de dinero abierto."), QStringLiteral("Gaveta de dinero abierta.")},
        // Pairs are tried in list order, not longest first.
        {QStringLiteral("Localidades"), QStringLiteral("Comunaes")},
        {QStringLiteral("Comprobantes autorizados"), QStringLiteral("Comprobantes autorizados")},
        {QString(), QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(chile.Traducir(c.texto), c.esperado);
    }
    // The same input that becomes "Región" in the first Chilean case passes through the Argentine
    // localiser unchanged.
    EXPECT_EQ(TLocalizaArg().Traducir(QStringLiteral("Provincia")), QStringLiteral("Provincia"));
}

class InternacionalizacionTest : public ::testing::Test {
protected:
    // The display name is read before the test body can change it, and the destructor restores it
    // even when an assertion ends the test early.
    InternacionalizacionTest() : titulo_(QGuiApplication::applicationDisplayName()) {}
    ~InternacionalizacionTest() override { QGuiApplication::setApplicationDisplayName(titulo_); }

    EntornoTrazas trazas_;
    TInternacionalizacion inter_;
    QString titulo_;
};

TEST_F(InternacionalizacionTest, ArgentinaDejaLosTextos)
{
    QWidget ventana;
    ventana.setWindowTitle(QStringLiteral("Provincia"));

    inter_.AplicarLocalizacion(&ventana, kPaisArgentina);
    QString texto = QStringLiteral("Provincia de Buenos Aires");
    inter_.TraducirTexto(texto);

    // The cast gives null both for a missing localiser and for one of another class, so this
    // checks that Argentina creates its localiser on the first call.
    EXPECT_NE(dynamic_cast<TLocalizaArg*>(inter_.localizacion()), nullptr);
    EXPECT_EQ(inter_.localizacion()->ventana(), &ventana);
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Provincia"));
    EXPECT_EQ(texto, QStringLiteral("Provincia de Buenos Aires"));
}

// For Chile the first AplicarLocalizacion only remembers the country: no localiser exists yet and
// the window keeps its title. The first TraducirTexto creates the localiser, and from then on
// AplicarLocalizacion translates windows too. The order of the three steps is therefore what is
// being tested, and "antes" and "despues" differ only in which side of that first text they fall
// on.
TEST_F(InternacionalizacionTest, ChileTraduceDesdeElPrimerMensaje)
{
    QWidget antes;
    antes.setWindowTitle(QStringLiteral("Provincia"));
    inter_.AplicarLocalizacion(&antes, kPaisChile);
    EXPECT_EQ(inter_.localizacion(), nullptr);
    EXPECT_EQ(antes.windowTitle(), QStringLiteral("Provincia"));

    QString texto = QStringLiteral("Provincia de Santiago");
    inter_.TraducirTexto(texto);
    EXPECT_EQ(texto, QStringLiteral("Región de Santiago"));
    EXPECT_NE(dynamic_cast<TLocalizaChile*>(inter_.localizacion()), nullptr);

    QWidget despues;
    despues.setWindowTitle(QStringLiteral("Provincia"));
    inter_.AplicarLocalizacion(&despues, kPaisChile);
    EXPECT_EQ(despues.windowTitle(), QStringLiteral("Región"));
}

// A country with no localiser is still remembered as the current code, but texts pass through
// untouched and localizacion() stays null, so callers have to allow for null.
TEST_F(InternacionalizacionTest, OtroPaisNoCreaLocalizacion)
{
    QWidget ventana;
    inter_.AplicarLocalizacion(&ventana, 2);
    QString texto = QStringLiteral("Provincia");
    inter_.TraducirTexto(texto);

    EXPECT_EQ(inter_.localizacion(), nullptr);
    EXPECT_EQ(inter_.codigoPais(), 2);
    EXPECT_EQ(texto, QStringLiteral("Provincia"));
}

// The first localiser created wins: asking for Chile after Argentina does not replace it, so
// "Provincia" stays. A null window is accepted and still creates the localiser.
TEST_F(InternacionalizacionTest, LaLocalizacionElegidaSeConserva)
{
    inter_.AplicarLocalizacion(nullptr, kPaisArgentina);
    inter_.AplicarLocalizacion(nullptr, kPaisChile);
    QString texto = QStringLiteral("Provincia");
    inter_.TraducirTexto(texto);

    EXPECT_NE(dynamic_cast<TLocalizaArg*>(inter_.localizacion()), nullptr);
    EXPECT_EQ(texto, QStringLiteral("Provincia"));
}

TEST_F(InternacionalizacionTest, TraducirComponentesDeUnaVentana)
{
    QWidget ventana;
    ventana.setWindowTitle(QStringLiteral("Datos de la Provincia"));
    auto* capa = new QVBoxLayout(&ventana);

    auto* accion = new QAction(QStringLiteral("Concepto"), &ventana);
    accion->setToolTip(QStringLiteral("Teléfono del cliente"));
    // This action can be reached both as a child of the window and through the menu. One pass
    // gives "Concepto y descuento"; a second would no longer find "bonificación" and would go on
    // to "Concepto", giving "Glosa y descuento". The expected text therefore reveals a double
    // translation.
    auto* accionSinAyuda = new QAction(QStringLiteral("Concepto y bonificación"), &ventana);
    auto* menu = new QMenu(&ventana);
    menu->addAction(accionSinAyuda);
    QAction* item = menu->addAction(QStringLiteral("Leyendas"));

    auto* grupo = new QGroupBox(QStringLiteral("Localidad"));
    auto* etiqueta = new QLabel(QStringLiteral("Provincia:"));
    // The text and the tooltip hold the same word, so the checks can tell the two rules apart: the
    // text of a derived label is kept, while its tooltip is translated.
    auto* propia = new EtiquetaPropia(QStringLiteral("Provincia"));
    propia->setToolTip(QStringLiteral("Provincia"));
    auto* casilla = new QCheckBox(QStringLiteral("Incluir bonificado"));
    auto* pestanas = new QTabWidget;
    pestanas->addTab(new QWidget, QStringLiteral("Conceptos"));
    pestanas->addTab(new QWidget, QStringLiteral("Depósito"));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Provincia"), QStringLiteral("Fondos")});
    auto* boton = new QPushButton(QStringLiteral("Concepto"));
    boton->setToolTip(QStringLiteral("Concepto"));
    auto* marco = new QFrame;
    // This label sits one level further down, inside the frame, so it is translated only if the
    // walk goes below the window's direct children.
    auto* enMarco = new QLabel(QStringLiteral("Mozo"), marco);
    // Adding the widgets to the window's layout makes them its children. That has to happen before
    // Aplicar, which starts from the window, and it also means they are destroyed with it. The
    // casts give the braced list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(grupo), static_cast<QWidget*>(etiqueta), static_cast<QWidget*>(propia),
                       static_cast<QWidget*>(casilla), static_cast<QWidget*>(pestanas), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(boton), static_cast<QWidget*>(marco)})
        capa->addWidget(w);

    // Aplicar also translates the application's display name, which lies outside the window's
    // tree.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Conceptos"));
    TLocalizaChile chile;
    chile.setVentana(&ventana);
    chile.Aplicar();

    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Glosas"));
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Datos de la Región"));
    EXPECT_EQ(accion->text(), QStringLiteral("Glosa"));
    EXPECT_EQ(accion->toolTip(), QStringLiteral("Fono del cliente"));
    // Owned by the window and an item of its menu: translated once.
    EXPECT_EQ(accionSinAyuda->text(), QStringLiteral("Concepto y descuento"));
    // No tooltip was set, and QAction then reports one derived from its text. Translating that
    // derived value after the text had changed would give "Glosa y descuento" here.
    EXPECT_EQ(accionSinAyuda->toolTip(), QStringLiteral("Concepto y descuento"));
    EXPECT_EQ(item->text(), QStringLiteral("Glosas"));
    EXPECT_EQ(grupo->title(), QStringLiteral("Comuna"));
    EXPECT_EQ(etiqueta->text(), QStringLiteral("Región:"));
    EXPECT_EQ(propia->text(), QStringLiteral("Provincia"));
    EXPECT_EQ(propia->toolTip(), QStringLiteral("Región"));
    EXPECT_EQ(casilla->text(), QStringLiteral("Incluir descontado"));
    EXPECT_EQ(pestanas->tabText(0), QStringLiteral("Glosas"));
    EXPECT_EQ(pestanas->tabText(1), QStringLiteral("Bodega"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Región"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Tesorería"));
    // A push button keeps its caption even though "Concepto" is in the list; only its tooltip is
    // translated.
    EXPECT_EQ(boton->text(), QStringLiteral("Concepto"));
    EXPECT_EQ(boton->toolTip(), QStringLiteral("Glosa"));
    EXPECT_EQ(enMarco->text(), QStringLiteral("Garzón"));

    // Argentina leaves the same tree as it is.
    ventana.setWindowTitle(QStringLiteral("Provincia"));
    // The title was set back to "Provincia" so that there is again something a translation could
    // change. The tab still reads "Glosas" afterwards: the Argentine localiser does not undo an
    // earlier Chilean pass.
    TLocalizaArg arg;
    arg.setVentana(&ventana);
    arg.Aplicar();
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Provincia"));
    EXPECT_EQ(pestanas->tabText(0), QStringLiteral("Glosas"));
}

// The second call reaches a localiser that already exists and still hands it the new window. When
// that window dies at the end of the inner block, the localiser outlives it and must report null,
// not a dangling pointer.
TEST_F(InternacionalizacionTest, LaVentanaLiberadaNoSeUsa)
{
    inter_.AplicarLocalizacion(nullptr, kPaisArgentina);
    {
        QWidget ventana;
        inter_.AplicarLocalizacion(&ventana, kPaisArgentina);
    }
    EXPECT_EQ(inter_.localizacion()->ventana(), nullptr);
}

// Qt's own dialogs and buttons speak the program's language: no "OK" beside "Aceptar".
TEST(TraduccionesQt, StandardButtonsAndThePrintDialogAreInSpanish)
{
    // The translations have to be installed before the dialogs are built, since their texts are
    // read without showing them.
    ASSERT_TRUE(framework::InstalarTraduccionesQt());
    QMessageBox caja(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                     QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::Close);
    // Removes the mnemonic mark from a copy of the caption, so "&Cancelar" compares as "Cancelar".
    // The button asked for must be one of those given to the box, because button() returns null
    // for others.
    const auto texto = [&](QMessageBox::StandardButton b) { return caja.button(b)->text().remove(u'&'); };
    EXPECT_EQ(texto(QMessageBox::Ok), "Aceptar");
    EXPECT_EQ(texto(QMessageBox::Cancel), "Cancelar");
    EXPECT_EQ(texto(QMessageBox::Yes), "Sí");
    EXPECT_EQ(texto(QMessageBox::Close), "Cerrar");

    QPrinter impresora;
    // The dialog keeps using the printer it is given, so the printer is declared first and
    // destroyed last.
    QPrintDialog dialogo(&impresora);
    QStringList textos{dialogo.windowTitle()};
    for (const QAbstractButton* b : dialogo.findChildren<QAbstractButton*>())
        textos << b->text().remove(u'&');
    for (const QLabel* l : dialogo.findChildren<QLabel*>())
        textos << l->text().remove(u'&');
    // The Spanish words are searched for inside the joined string, so "Imprimir" may be part of a
    // longer caption. The English words below are looked up in the list instead, where only a
    // whole caption matches: "Print" would be caught, "Print range" would not.
    const QString todo = textos.join(u'|');
    EXPECT_TRUE(todo.contains(QStringLiteral("Imprimir"))) << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("Cancelar"))) << todo.toStdString();
    for (const char* ingles : {"Print", "Cancel", "Properties", "Copies", "Pages"})
        EXPECT_FALSE(textos.contains(QString::fromLatin1(ingles))) << ingles << " in " << todo.toStdString();
}

#include "InternacionalizacionTest.moc"
