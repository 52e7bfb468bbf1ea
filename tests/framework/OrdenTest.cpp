// Search orders of the lookup combo boxes: preparation, choice, saving on destroy.
#include "framework/DBLookupComboBoxBr.h"
#include "framework/FrmAncestroInicial.h"
#include "infra/ModeloDatos.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "support/Entorno.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

using framework::TDBLookupComboBoxBr;
using framework::TFrmAncestroInicial;
using platform::Raiz;

namespace {

// The suite's two-list frame, as the settings rule sees it: by its class name.
class TGridToGrid : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// Three customers whose order by code (001, 002, 003) differs from their order by name (002, 003,
// 001), so a change of sort is visible in the rows. The "localidad" column has no title, which
// makes the order menu fall back on the field name.
std::unique_ptr<infra::ModeloDatos> clientes()
{
    const auto columna = [](const char* nombre, const QString& titulo) {
        infra::Columna c;
        c.campo.nombre = QString::fromLatin1(nombre);
        c.titulo = titulo;
        return c;
    };
    std::vector<infra::Columna> columnas{columna("cod_client", QStringLiteral("Código")),
                                         columna("razon_soci", QStringLiteral("Razón social")),
                                         columna("localidad", QString())};
    auto modelo = std::make_unique<infra::ModeloDatos>(std::move(columnas));
    modelo->agregar({QStringLiteral("001"), QStringLiteral("Zapatería Norte"), QStringLiteral("Rosario")});
    modelo->agregar({QStringLiteral("002"), QStringLiteral("Almacén Sur"), QStringLiteral("Córdoba")});
    modelo->agregar({QStringLiteral("003"), QStringLiteral("Mercería Centro"), QStringLiteral("Mendoza")});
    return modelo;
}

// Flattens a menu into strings, with "-" for a separator, so that items and separators can be
// compared in one list.
QStringList textos(QMenu* menu)
{
    QStringList t;
    for (QAction* a : menu->actions())
        t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
}

// Returns the first checked item, or null when none is checked, which is a valid state for an
// order menu.
QAction* marcado(QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (a->isChecked())
            return a;
    return nullptr;
}

// Sets up a session and one window per test. The window needs the session, so it is created after
// it and deleted before it. A test may delete the window itself, provided it leaves the pointer
// null or pointing to a new window.
class OrdenLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        session::CrearSesion();
        ventana = nuevaVentana();
    }
    void TearDown() override
    {
        delete ventana;
        session::DestruirSesion();
    }

    // The object name is fixed, so a second window reads the settings that the first one saved.
    TFrmAncestroInicial* nuevaVentana()
    {
        auto* v = new TFrmAncestroInicial;
        v->setObjectName(QStringLiteral("frmOrdenPrueba"));
        v->setCentralWidget(new QWidget);
        return v;
    }

    // Creates a lookup on the central widget, or on another parent when one is given, without
    // configuring it: tests set the tooltip, font or menu first and then call ConfigurarLookup.
    // The combo does not own the model, which belongs to the fixture and serves all the combos of
    // a test.
    TDBLookupComboBoxBr* combo(TFrmAncestroInicial* v, const QString& lista, QWidget* sobre = nullptr)
    {
        auto* c = new TDBLookupComboBoxBr(sobre ? sobre : v->centralWidget());
        c->setObjectName(QStringLiteral("dbcbCliente"));
        c->setListSource(modelo.get(), QStringLiteral("cod_client"), lista);
        return c;
    }

    // Stores a value under the key of the current window, so the window must exist. The assertion
    // returns only from this helper; the calling test goes on after a failed write.
    void guardar(const QString& nombre, const QString& valor)
    {
        ASSERT_TRUE(platform::SettingsStore::Instancia().writeString(Raiz::Usuario, ventana->ClaveConfiguracion(),
                                                                     nombre, valor));
    }

    // Members are destroyed in reverse order, so this environment outlasts the model. The window
    // and its combos are already gone by then, deleted in TearDown while the model they point to
    // still existed.
    testsupport::EntornoAislado entorno;
    std::unique_ptr<infra::ModeloDatos> modelo = clientes();
    TFrmAncestroInicial* ventana = nullptr;
    // The space after the semicolon matters: the second field must still be recognised as
    // "razon_soci".
    const QString dosCampos = QStringLiteral("cod_client; razon_soci");
};

}  // namespace

// With a single field there is nothing to order by, so no menu is created, but the double click
// and the hint are still set up. A trailing semicolon does not count as a second field. The
// default hint replaces a blank tooltip and leaves a written one alone.
TEST_F(OrdenLookup, ListaDeUnCampoSoloLimpiaYMuestraLaAyuda)
{
    struct Caso {
        QString lista, ayuda, ayudaFinal;
    };
    const Caso casos[] = {
        {QStringLiteral("razon_soci"), QString(), QStringLiteral("Doble click para limpiar")},
        {QStringLiteral("razon_soci"), QStringLiteral("  "), QStringLiteral("Doble click para limpiar")},
        {QStringLiteral("razon_soci"), QStringLiteral("Elegir el cliente"), QStringLiteral("Elegir el cliente")},
        {QStringLiteral("razon_soci;"), QString(), QStringLiteral("Doble click para limpiar")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.lista.toStdString() + " / " + caso.ayuda.toStdString());
        TDBLookupComboBoxBr* c = combo(ventana, caso.lista);
        c->setToolTip(caso.ayuda);
        ventana->ConfigurarLookup(c);
        EXPECT_EQ(c->toolTip(), caso.ayudaFinal);
        EXPECT_TRUE(c->TieneDobleClick());
        EXPECT_EQ(c->PopupMenu(), nullptr);
        delete c;
    }
}

TEST_F(OrdenLookup, DobleClickLimpiaElValorElegido)
{
    TDBLookupComboBoxBr* c = combo(ventana, dosCampos);
    ventana->ConfigurarLookup(c);
    c->setKeyValue(QStringLiteral("002"));
    ASSERT_EQ(c->KeyValue(), QVariant(QStringLiteral("002")));
    ASSERT_EQ(c->currentText(), QStringLiteral("002"));

    const QPointF punto(2, 2);
    // Sent to the line edit inside the combo, because that is the widget a user's double click
    // lands on, not the combo itself.
    QMouseEvent doble(QEvent::MouseButtonDblClick, punto, c->lineEdit()->mapToGlobal(punto), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c->lineEdit(), &doble);

    // Clearing leaves no key at all, an invalid variant rather than an empty string, along with no
    // current row and no text.
    EXPECT_FALSE(c->KeyValue().isValid());
    EXPECT_EQ(c->currentIndex(), -1);
    EXPECT_TRUE(c->currentText().isEmpty());
}

TEST_F(OrdenLookup, ValorClaveNuloCuandoNadaEstaElegido)
{
    TDBLookupComboBoxBr* c = combo(ventana, dosCampos);
    EXPECT_FALSE(c->KeyValue().isValid());
    c->setKeyValue(QStringLiteral("003"));
    EXPECT_EQ(c->KeyValue(), QVariant(QStringLiteral("003")));
    // An unknown key does not keep the previous choice: after "003", asking for "999" leaves
    // nothing chosen.
    c->setKeyValue(QStringLiteral("999"));
    EXPECT_FALSE(c->KeyValue().isValid());
}

// A missing value and an empty one are not the same. Missing means no choice was ever saved, so
// the first item is chosen and checked. Empty means it was saved with nothing checked, so nothing
// is checked now, and the first column is still shown. A saved title matches whatever its case,
// accents included, and one that is not in the menu checks nothing.
TEST_F(OrdenLookup, OrdenGuardadoEligeSuItemYSinValorElPrimero)
{
    struct Caso {
        const char* nombre;
        bool guardar;
        QString valor;
        QString marcado;  // empty: none
        int indice;
    };
    const Caso casos[] = {
        {"sin valor", false, QString(), QStringLiteral("Código"), 0},
        {"valor vacío", true, QString(), QString(), 0},
        {"otro caso de letras", true, QStringLiteral("RAZÓN SOCIAL"), QStringLiteral("Razón social"), 1},
        {"sin item", true, QStringLiteral("Localidad"), QString(), 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.guardar)
            guardar(QStringLiteral("dbcbCliente"), caso.valor);
        else
            platform::SettingsStore::Instancia().deleteValue(Raiz::Usuario, ventana->ClaveConfiguracion(),
                                                             QStringLiteral("dbcbCliente"));
        TDBLookupComboBoxBr* c = combo(ventana, dosCampos);
        ventana->ConfigurarLookup(c);
        ASSERT_NE(c->PopupMenu(), nullptr);
        EXPECT_EQ(textos(c->PopupMenu()), (QStringList{QStringLiteral("Código"), QStringLiteral("Razón social")}));
        QAction* item = marcado(c->PopupMenu());
        EXPECT_EQ(item ? item->text() : QString(), caso.marcado);
        EXPECT_EQ(c->ListFieldIndex(), caso.indice);
        delete c;
    }
}

// The order items are added to the menu the combo already has, after a separator. With no saved
// value, the item triggered is the first of the whole menu and not the first order: here "Copiar"
// runs once and no order is checked.
TEST_F(OrdenLookup, MenuPrevioRecibeSeparadorYSuPrimerItemSeEligeSinValor)
{
    TDBLookupComboBoxBr* c = combo(ventana, dosCampos);
    auto* menu = new QMenu(ventana);
    int copias = 0;
    QObject::connect(menu->addAction(QStringLiteral("Copiar")), &QAction::triggered, [&] { ++copias; });
    c->setPopupMenu(menu);

    ventana->ConfigurarLookup(c);

    EXPECT_EQ(c->PopupMenu(), menu);
    EXPECT_EQ(textos(menu), (QStringList{QStringLiteral("Copiar"), QStringLiteral("-"), QStringLiteral("Código"),
                                         QStringLiteral("Razón social")}));
    EXPECT_EQ(copias, 1);
    EXPECT_EQ(marcado(menu), nullptr);
}

TEST_F(OrdenLookup, LetraDeDoceSeparaLosItemsSalvoElUltimo)
{
    const QString tresCampos = QStringLiteral("cod_client;razon_soci;localidad");
    const QString c_ = QStringLiteral("Código"), r = QStringLiteral("Razón social"), l = QStringLiteral("localidad"),
                  s = QStringLiteral("-");
    struct Caso {
        int puntos;
        QStringList items;
    };
    // At 8 points the items follow one another; at 12 and 14 a separator goes between them but not
    // after the last, so three items take two separators.
    const Caso casos[] = {{8, {c_, r, l}}, {12, {c_, s, r, s, l}}, {14, {c_, s, r, s, l}}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.puntos);
        TDBLookupComboBoxBr* c = combo(ventana, tresCampos);
        QFont letra = c->font();
        letra.setPointSize(caso.puntos);
        // The font has to be set before ConfigurarLookup, which reads its size while building the
        // menu.
        c->setFont(letra);
        ventana->ConfigurarLookup(c);
        ASSERT_NE(c->PopupMenu(), nullptr);
        EXPECT_EQ(textos(c->PopupMenu()), caso.items);
        delete c;
    }
}

// Choosing an order does three things together: it sorts the model, changes the column the combo
// shows and moves the check mark. The chosen record must survive the sort.
TEST_F(OrdenLookup, ElegirUnOrdenOrdenaLaTablaYCambiaLaColumnaMostrada)
{
    TDBLookupComboBoxBr* c = combo(ventana, dosCampos);
    ventana->ConfigurarLookup(c);
    c->setKeyValue(QStringLiteral("003"));
    ASSERT_EQ(c->currentText(), QStringLiteral("003"));

    QAction* razon = c->PopupMenu()->actions().at(1);
    razon->trigger();

    EXPECT_EQ(c->ListFieldIndex(), 1);
    EXPECT_EQ(c->modelColumn(), modelo->indice(QStringLiteral("razon_soci")));
    EXPECT_EQ(marcado(c->PopupMenu()), razon);
    // By name the rows become Almacén Sur, Mercería Centro, Zapatería Norte. Record 003 thus moves
    // from row 2 to row 1, and the combo has to follow its key, not its row number.
    EXPECT_EQ(modelo->valor(0, QStringLiteral("razon_soci")), QVariant(QStringLiteral("Almacén Sur")));
    EXPECT_EQ(modelo->valor(2, QStringLiteral("razon_soci")), QVariant(QStringLiteral("Zapatería Norte")));
    // The chosen record stays chosen and shows the new column.
    EXPECT_EQ(c->KeyValue(), QVariant(QStringLiteral("003")));
    EXPECT_EQ(c->currentText(), QStringLiteral("Mercería Centro"));

    c->PopupMenu()->actions().at(0)->trigger();
    EXPECT_EQ(c->ListFieldIndex(), 0);
    EXPECT_EQ(modelo->valor(0, QStringLiteral("cod_client")), QVariant(QStringLiteral("001")));
    EXPECT_EQ(c->currentText(), QStringLiteral("003"));
}

// Orders are saved when the window is destroyed, one value per combo. The first two combos share
// an object name; the one inside the TGridToGrid is told apart by the frame's name in front,
// "GridToGrid1.dbcbCliente". The third has a single field and so no menu, and must leave no value
// behind.
TEST_F(OrdenLookup, OrdenesGuardadosAlDestruirSeEligenEnLaProximaVentana)
{
    auto* marco = new TGridToGrid(ventana->centralWidget());
    marco->setObjectName(QStringLiteral("GridToGrid1"));
    TDBLookupComboBoxBr* enVentana = combo(ventana, dosCampos);
    TDBLookupComboBoxBr* enMarco = combo(ventana, dosCampos, marco);
    TDBLookupComboBoxBr* simple = combo(ventana, QStringLiteral("razon_soci"));
    simple->setObjectName(QStringLiteral("dbcbSimple"));
    for (TDBLookupComboBoxBr* c : {enVentana, enMarco, simple})
        ventana->ConfigurarLookup(c);
    enVentana->PopupMenu()->actions().at(1)->trigger();
    // Unchecks the item without choosing another, which leaves the menu with no order checked;
    // that state has to be saved as an empty value.
    enMarco->PopupMenu()->actions().at(0)->setChecked(false);

    // The key is taken from the window, so it must be read before the window is deleted.
    const QString clave = ventana->ClaveConfiguracion();
    ASSERT_FALSE(clave.isEmpty());
    delete ventana;
    // TearDown deletes this pointer again, which is harmless only once it is null.
    ventana = nullptr;

    platform::SettingsStore& registro = platform::SettingsStore::Instancia();
    EXPECT_EQ(registro.readString(Raiz::Usuario, clave, QStringLiteral("dbcbCliente")), QStringLiteral("Razón social"));
    // Reading a missing value could also give an empty string, so existence is checked separately
    // from content.
    EXPECT_TRUE(registro.valueExists(Raiz::Usuario, clave, QStringLiteral("GridToGrid1.dbcbCliente")));
    EXPECT_EQ(registro.readString(Raiz::Usuario, clave, QStringLiteral("GridToGrid1.dbcbCliente")), QString());
    EXPECT_FALSE(registro.valueExists(Raiz::Usuario, clave, QStringLiteral("dbcbSimple")));

    // The new window has the same name and so the same key; its combo finds "Razón social" saved
    // and starts with the second item checked and the second column shown.
    ventana = nuevaVentana();
    TDBLookupComboBoxBr* otra = combo(ventana, dosCampos);
    ventana->ConfigurarLookup(otra);
    EXPECT_EQ(marcado(otra->PopupMenu()), otra->PopupMenu()->actions().at(1));
    EXPECT_EQ(otra->ListFieldIndex(), 1);
}

#include "OrdenTest.moc"
