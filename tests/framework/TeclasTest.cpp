/*
 * Tests the keyboard shortcuts a user can configure, following them from the table TRA71 to the
 * window's actions, into the configuration dialog and back. The fixture logs in a demo company; a
 * window with one action per rule takes its keys when first shown, and the dialog is built from
 * that window's key and action lists. Tests then press keys on the dialog's tree, save, cancel or
 * restore, and compare tree, actions and table rows. Table changes made directly by a test must
 * come before the window or dialog that should see them, since each works on what it has loaded.
 */
#include "framework/PruebaVentanas.h"

#include "DemoDb.h"
#include "framework/FrmAncestroInicial.h"
#include "framework/frmConfigureKeys.h"
#include "infra/CB4DataBaseBR.h"
#include "infra/Excepciones.h"
#include "session/ConfigureKeys.h"
#include "session/Inicializacion.h"
#include "support/DemoInstalada.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <sqlite3.h>

#include <functional>
#include <memory>

using framework::TActionList;
using framework::TAplicacion;
using framework::TFrmAncestroInicial;
using framework::TfrmConfigureKeys;

namespace {

// The main window's key in the demo database's shortcut table.
const QString kVentana = QStringLiteral("FacturaElectronicaAR_TfrmFacturaElectronicaAR");

// A window keyed like the main one, with actions that cover every rule of the service.
class VentanaTeclas : public TFrmAncestroInicial {
public:
    // The design shortcuts differ on purpose from the table's where both exist, F3 against F9 for
    // ActObtenerCAE for instance, so a test can tell where an action's key came from.
    VentanaTeclas()
    {
        setClaveFormulario(kVentana);
        setClaveTeclas(kVentana);
        auto* lista = new TActionList(this, QStringLiteral("actLstVentana"));
        seleccionar = lista->Agregar(QStringLiteral("actSeleccionar"), QStringLiteral("&Seleccionar"), {},
                                     QKeySequence(QStringLiteral("Ctrl+T")));
        obtenerCae = lista->Agregar(QStringLiteral("ActObtenerCAE"), QStringLiteral("Obtener &CAE"), {},
                                    QKeySequence(QStringLiteral("F3")));
        // The hint differs from the caption, which lets the dialog test show that the hint wins as
        // description.
        procesados = lista->Agregar(QStringLiteral("actObtenerProcesados"), QStringLiteral("Procesados"),
                                    QStringLiteral("Ver procesados"), QKeySequence(QStringLiteral("F4")));
        parametros = lista->Agregar(QStringLiteral("actParametros"), QStringLiteral("Parámetros"), {},
                                    QKeySequence(QStringLiteral("F2")));
        salir = lista->Agregar(QStringLiteral("actSalir"), QStringLiteral("Salir"), {},
                               QKeySequence(QStringLiteral("Alt+F4")));
        // Has no row in the table: showing the window takes its design key away, and saving a key
        // for it has to insert a row.
        sinFila = lista->Agregar(QStringLiteral("actSinFila"), QStringLiteral("Sin fila"), {},
                                 QKeySequence(QStringLiteral("Ctrl+Q")));
        propia = lista->Agregar(QStringLiteral("ActCDPropia"), QStringLiteral("Propia"), {},
                                QKeySequence(QStringLiteral("Ctrl+W")));
        // The last argument is the tag. An action with tag 1 is outside the service: it keeps its
        // key and gets no row in the dialog.
        menu = lista->Agregar(QStringLiteral("actMenu"), QStringLiteral("&Menú"), {},
                              QKeySequence(QStringLiteral("Ctrl+M")), 1);
        oculta = lista->Agregar(QStringLiteral("actOculta"), QStringLiteral("Oculta"));
        oculta->setVisible(false);
        // With neither caption nor hint, the dialog has only the action's name left to describe
        // it.
        sinNombre = lista->Agregar(QStringLiteral("actSinTexto"), QString());
    }

    QAction *seleccionar, *obtenerCae, *procesados, *parametros, *salir, *sinFila, *propia, *menu, *oculta, *sinNombre;
};

// One row of the shortcut table. The default value, with empty texts and order 0, doubles as "not
// found" in Fila.
struct FilaTabla {
    QString accion, form;
    int orden = 0;
    QString teclas, teclasDef;
    // Compares all five columns, so a check on a saved row also catches a changed order or default
    // key.
    bool operator==(const FilaTabla&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FilaTabla. Failures then print the row's columns separated by bars instead of raw bytes.
void PrintTo(const FilaTabla& f, std::ostream* os)
{
    *os << (f.accion + u'|' + f.form + u'|' + QString::number(f.orden) + u'|' + f.teclas + u'|' + f.teclasDef)
               .toStdString();
}

// The demo installation logged in, its company database holding the demo's shortcut rows.
class Teclas : public pruebas::PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        const QString base = QDir(entorno_.raiz()).filePath(QStringLiteral("datos/demo.db"));
        // A failed assertion leaves only this function. The folder must exist first, because the
        // SQLite file is created inside it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base).absolutePath()));
        demodb::crearDemoSqlite(base, false);
        instalacion::OpcionesDemo o;
        o.carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("inst"));
        o.baseSqlite = base;
        testsupport::InstalarDemo(o);
        QString mensaje;
        ASSERT_TRUE(testsupport::IngresarDemo(mensaje)) << mensaje.toStdString();
        // "Parámetros" with only a default key: the table's row that the user emptied.
        Ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = '' WHERE ACCION = 'actParametros'"));
        // Set after the login, so errores_ holds only what the test itself causes. The handler
        // captures the fixture, and the base TearDown removes the application's handlers.
        TAplicacion::OnException = [this](const std::exception& e) { errores_.append(QString::fromUtf8(e.what())); };
    }

    void TearDown() override
    {
        // The dialog was built on the window and its action lists, so it goes first. Both are gone
        // before the session whose company database they work with is closed.
        dialogo_.reset();
        ventana_.reset();
        testsupport::SalirDemo();
        PruebaVentanas::TearDown();
    }

    // Writes straight to the company connection, behind the back of window and dialog, which is
    // how the tests play another user changing the table.
    static int Ejecutar(const QString& sql) { return session::Sesion().BaseEmpresa().conexion().ejecutar(sql); }

    static QList<FilaTabla> Tabla()
    {
        // The fixed order makes two snapshots comparable as plain lists, as the rollback test
        // does.
        QSqlQuery q = session::Sesion().BaseEmpresa().conexion().consultar(
            QStringLiteral("SELECT ACCION, FORM, ORDEN, TECLAS, TECLAS_DEF FROM TRA71 ORDER BY FORM, ACCION"));
        QList<FilaTabla> filas;
        while (q.next())
            filas.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                          q.value(4).toString()});
        return filas;
    }

    static FilaTabla Fila(const QString& accion, const QString& form = kVentana)
    {
        for (const FilaTabla& f : Tabla())
            if (f.accion == accion && f.form == form)
                return f;
        // A missing row comes back with empty texts. Comparing whole rows still notices it,
        // because the expected action name is not empty.
        return {};
    }

    // The window, shown once so its shortcuts come from the table.
    VentanaTeclas& Ventana()
    {
        // Created on first use, so a test can change the table beforehand and have the window read
        // the changed keys.
        if (!ventana_) {
            ventana_.reset(TFrmAncestroInicial::Crear<VentanaTeclas>());
            ventana_->show();
        }
        return *ventana_;
    }

    // The dialog for the window, shown and with its tree loaded.
    TfrmConfigureKeys& Dialogo()
    {
        VentanaTeclas& v = Ventana();
        // The window is shown before its lists are handed over, so its actions already carry the
        // table's keys. A second call replaces the earlier dialog.
        dialogo_.reset(TFrmAncestroInicial::Crear<TfrmConfigureKeys>(&v, v.ClaveFormulario(), v.ListasAcciones()));
        dialogo_->show();
        return *dialogo_;
    }

    // Finds a row by the hidden action name column and returns null when there is none. Needs
    // Dialogo() to have been called first.
    QTreeWidgetItem* Row(const QString& accion) const
    {
        QTreeWidget* arbol = dialogo_->lbxAcciones();
        for (int i = 0; i < arbol->topLevelItemCount(); ++i)
            if (arbol->topLevelItem(i)->text(TfrmConfigureKeys::dxColAccion) == accion)
                return arbol->topLevelItem(i);
        return nullptr;
    }

    QString Key(const QString& accion) const
    {
        QTreeWidgetItem* fila = Row(accion);
        // The marker keeps a missing row apart from a row whose key is empty; both would otherwise
        // compare equal to an empty text.
        return fila ? fila->text(TfrmConfigureKeys::dxColShortCut) : QStringLiteral("<sin fila>");
    }

    // A key pressed on the tree, focused on the row of `accion`.
    void Pulsar(const QString& accion, int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
    {
        QTreeWidget* arbol = dialogo_->lbxAcciones();
        arbol->setCurrentItem(Row(accion));
        // Sent directly to the tree, so it needs neither an active window nor focus and skips
        // shortcut matching. How the tree competes with window shortcuts is tested with
        // QTest::keyClick instead.
        QKeyEvent evento(QEvent::KeyPress, tecla, modificadores);
        QApplication::sendEvent(arbol, &evento);
    }

    std::unique_ptr<VentanaTeclas> ventana_;
    std::unique_ptr<TfrmConfigureKeys> dialogo_;
    QStringList errores_;
};

TEST_F(Teclas, AlMostrarseLaVentanaTomaLasTeclasDeLaTabla)
{
    VentanaTeclas& v = Ventana();
    const struct {
        QAction* accion;
        const char* teclas;
    } casos[] = {
        {v.obtenerCae, "F9"},  // the table's key replaces the design one
        {v.salir, "Ctrl+F4"},  //
        {v.parametros, ""},    // read with only a default key: none
        {v.sinFila, ""},       // no row: the design key is gone
        {v.propia, "Ctrl+W"},  // other families' actions keep theirs
        {v.menu, "Ctrl+M"},    // tag 1 is left alone
    };
    // Portable text is the same on every platform and in every language, so the expected keys can
    // be plain literals.
    for (const auto& c : casos)
        EXPECT_EQ(c.accion->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.teclas))
            << c.accion->objectName().toStdString();

    // Only the first showing reads the table.
    Ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = 'F11' WHERE ACCION = 'ActObtenerCAE'"));
    // Hiding and showing again must keep F9 although the table now says F11; only the explicit
    // CargarTeclas below picks up the change.
    v.hide();
    v.show();
    EXPECT_EQ(v.obtenerCae->shortcut(), QKeySequence(QStringLiteral("F9")));
    v.CargarTeclas();
    EXPECT_EQ(v.obtenerCae->shortcut(), QKeySequence(QStringLiteral("F11")));
}

TEST_F(Teclas, TextoDeTeclasEnElOrdenDeLaTabla)
{
    VentanaTeclas& v = Ventana();
    // ORDEN 1 ActObtenerCAE, 2 actObtenerProcesados, 3 actImprimirCompProcesados (absent), 4 actSeleccionar.
    EXPECT_EQ(v.TextoTeclas(), QStringLiteral("Obtener CAE (F9) - Procesados (F5) - Seleccionar (Ctrl+T)"));

    // An action without a key adds nothing; none at all gives the window's default text.
    v.procesados->setShortcut({});
    // The action is dropped together with its separator, and the remaining ones keep the table's
    // order.
    EXPECT_EQ(v.TextoTeclas(), QStringLiteral("Obtener CAE (F9) - Seleccionar (Ctrl+T)"));
    // Rows with order 0 are not part of the text. With every row at 0 nothing is left, and this
    // window's default text is empty.
    Ejecutar(QStringLiteral("UPDATE TRA71 SET ORDEN = 0"));
    EXPECT_EQ(v.TextoTeclas(), QString());

    QString texto = QStringLiteral("previo");
    EXPECT_FALSE(v.TextoAccion(v.parametros, texto));
    // The previous content is gone although the call returned false: the text is replaced in both
    // cases, never added to.
    EXPECT_EQ(texto, QString());
    EXPECT_TRUE(v.TextoAccion(v.menu, texto));
    // A single action's text ends with the separator, which the joined text of the window does not
    // have. The "&" of the caption is removed, and the tag plays no part here.
    EXPECT_EQ(texto, QStringLiteral("Menú (Ctrl+M) - "));
}

TEST_F(Teclas, ElDialogoListaLasAccionesVisiblesDeEtiquetaCeroPorDescripcion)
{
    TfrmConfigureKeys& d = Dialogo();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuración de teclas"));
    EXPECT_EQ(d.PageControl()->tabText(0), QStringLiteral("General"));
    QTreeWidget* arbol = d.lbxAcciones();
    for (int c :
         {TfrmConfigureKeys::lbxColModificado, TfrmConfigureKeys::lbxColArticulo, TfrmConfigureKeys::dxColAccion})
        EXPECT_TRUE(arbol->isColumnHidden(c)) << c;
    EXPECT_EQ(arbol->headerItem()->text(TfrmConfigureKeys::dxColDesc), QStringLiteral("Descripción"));
    EXPECT_EQ(arbol->headerItem()->text(TfrmConfigureKeys::dxColShortCut), QStringLiteral("Teclas rápidas"));

    // Descriptions: the hint, else the caption without its first "&", else the name.
    EXPECT_EQ(Row(QStringLiteral("actObtenerProcesados"))->text(TfrmConfigureKeys::dxColDesc),
              QStringLiteral("Ver procesados"));
    EXPECT_EQ(Row(QStringLiteral("ActObtenerCAE"))->text(TfrmConfigureKeys::dxColDesc), QStringLiteral("Obtener CAE"));
    EXPECT_EQ(Row(QStringLiteral("actSinTexto"))->text(TfrmConfigureKeys::dxColDesc), QStringLiteral("actSinTexto"));
    EXPECT_EQ(Row(QStringLiteral("actOculta")), nullptr);
    EXPECT_EQ(Row(QStringLiteral("actMenu")), nullptr);

    // Keys as the table has them; every row unchanged.
    EXPECT_EQ(Key(QStringLiteral("ActObtenerCAE")), QStringLiteral("F9"));
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QString());
    // An action without a table row still gets a line with an empty key, so the user can give it
    // one.
    EXPECT_EQ(Key(QStringLiteral("actSinFila")), QString());
    QStringList descripciones;
    for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
        descripciones.append(arbol->topLevelItem(i)->text(TfrmConfigureKeys::dxColDesc));
        EXPECT_EQ(arbol->topLevelItem(i)->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("N"));
    }
    // The expected order is a sorted copy of the same descriptions, so the check holds whatever
    // actions the window has. Case is ignored, as in the tree.
    QStringList ordenadas = descripciones;
    std::sort(ordenadas.begin(), ordenadas.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(descripciones, ordenadas);
    EXPECT_LT(descripciones.indexOf(QStringLiteral("Obtener CAE")), descripciones.indexOf(QStringLiteral("Salir")));
    EXPECT_FALSE(d.ModoEdicion());
}

// Combinacion is static and works on key and modifiers alone, so no session, window or dialog is
// set up.
TEST(CombinacionDeTeclas, SoloLasTeclasQueSePuedenAsignar)
{
    const Qt::KeyboardModifiers ninguno = Qt::NoModifier;
    // Letters and digits pass alone or with Ctrl or Alt but not with Shift, whereas F12 passes
    // even with Shift and Alt together. F1 is refused with and without Ctrl, and keypad digits are
    // refused where keypad operators are not.
    const struct {
        int tecla;
        Qt::KeyboardModifiers mods;
        const char* esperada;  // "" when refused
    } casos[] = {
        {Qt::Key_Delete, ninguno, ""},  // clears instead
        {Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Del"},
        {Qt::Key_F1, ninguno, ""},
        {Qt::Key_F1, Qt::ControlModifier, ""},
        {Qt::Key_F2, ninguno, "F2"},
        {Qt::Key_F12, Qt::ShiftModifier | Qt::AltModifier, "Alt+Shift+F12"},
        {Qt::Key_F13, ninguno, ""},
        {Qt::Key_A, ninguno, "A"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_A, Qt::ShiftModifier, ""},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, ""},
        {Qt::Key_7, Qt::AltModifier, "Alt+7"},
        {Qt::Key_7, Qt::KeypadModifier, ""},
        {Qt::Key_7, Qt::KeypadModifier | Qt::ControlModifier, ""},
        {Qt::Key_Plus, Qt::KeypadModifier, "Num++"},
        {Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier, "Ctrl+Num+*"},
        {Qt::Key_Minus, Qt::KeypadModifier | Qt::ShiftModifier, ""},
        {Qt::Key_Plus, ninguno, ""},  // not the numeric pad's
        {Qt::Key_Escape, ninguno, ""},
        {Qt::Key_Return, Qt::ControlModifier, ""},
        {Qt::Key_Down, ninguno, ""},
    };
    // A refused key gives an empty sequence, whose text is "". In "Num++" the first plus belongs
    // to the keypad prefix "Num+" and the second is the key itself.
    for (const auto& c : casos)
        EXPECT_EQ(TfrmConfigureKeys::Combinacion(c.tecla, c.mods).toString(QKeySequence::PortableText),
                  QString::fromLatin1(c.esperada))
            << c.tecla << " " << c.mods.toInt();
}

TEST_F(Teclas, TeclearEnElArbolAsignaBorraOIgnora)
{
    TfrmConfigureKeys& d = Dialogo();
    // Three keys that must change nothing: two refused combinations, and a Delete on a key that is
    // already empty. The row keeps its "N" and the dialog does not enter edit mode.
    Pulsar(QStringLiteral("actParametros"), Qt::Key_A, Qt::ShiftModifier);
    Pulsar(QStringLiteral("actParametros"), Qt::Key_F1);
    Pulsar(QStringLiteral("actParametros"), Qt::Key_Delete);  // nothing to clear
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QString());
    EXPECT_EQ(Row(QStringLiteral("actParametros"))->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("N"));
    EXPECT_FALSE(d.ModoEdicion());

    Pulsar(QStringLiteral("actParametros"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QStringLiteral("Ctrl+A"));
    // The hidden column turns from "N" to "S" when a key really changes; saving goes by this mark.
    EXPECT_EQ(Row(QStringLiteral("actParametros"))->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("S"));
    EXPECT_TRUE(d.ModoEdicion());

    Pulsar(QStringLiteral("ActObtenerCAE"), Qt::Key_Delete);
    EXPECT_EQ(Key(QStringLiteral("ActObtenerCAE")), QString());
    EXPECT_EQ(Row(QStringLiteral("ActObtenerCAE"))->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("S"));
    // Two empty keys never conflict.
    Pulsar(QStringLiteral("actParametros"), Qt::Key_Delete);
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QString());
    // By now ActObtenerCAE and actParametros are both without a key, and that must not count as
    // the same key used twice.
    EXPECT_TRUE(errores_.isEmpty()) << errores_.join(u'\n').toStdString();
}

TEST_F(Teclas, UnaTeclaDeOtraAccionSeRechazaConElMensaje)
{
    TfrmConfigureKeys& d = Dialogo();
    // F9 belongs to ActObtenerCAE through the table, so the assignment must be refused.
    Pulsar(QStringLiteral("actParametros"), Qt::Key_F9);
    // The key came in as an event, so the error ends in the application's handler rather than in
    // an exception thrown through sendEvent.
    ASSERT_EQ(errores_.size(), 1);
    EXPECT_EQ(errores_[0], QStringLiteral("La acción \"Obtener CAE\" ya contiene la secuencia de teclas F9."));
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QString());
    EXPECT_EQ(Row(QStringLiteral("actParametros"))->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("N"));
    EXPECT_EQ(d.lbxAcciones()->currentItem(), Row(QStringLiteral("actParametros")));
    EXPECT_FALSE(d.ModoEdicion());
    // The failed assignment must not leave the dialog in a wait state.
    EXPECT_EQ(d.Espera(), 0);

    // The same key on its own row is no conflict; nor is a key another row gave up.
    d.lbxAcciones()->setCurrentItem(Row(QStringLiteral("ActObtenerCAE")));
    // Called directly and not through a key event, so a conflict would surface here as an
    // exception and not in errores_.
    EXPECT_NO_THROW(d.AsignarCombinacion(QKeySequence(QStringLiteral("F9"))));
    // Frees Ctrl+F4, which actSalir had from the table. The conflict check looks at the rows as
    // they are now in the dialog, not at what is stored, so another row can take it before saving.
    Pulsar(QStringLiteral("actSalir"), Qt::Key_Delete);
    Pulsar(QStringLiteral("actParametros"), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QStringLiteral("Ctrl+F4"));
    EXPECT_EQ(errores_.size(), 1);
}

TEST_F(Teclas, ElArbolTomaSusTeclasAntesQueLasAccionesDeLaVentana)
{
    TfrmConfigureKeys& d = Dialogo();
    // Window shortcuts fire only in the active window, so both halves of this test need it.
    ASSERT_TRUE(Activar(&d));
    auto* otra = new QAction(&d);
    otra->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    d.addAction(otra);
    int disparos = 0;
    QObject::connect(otra, &QAction::triggered, [&] { ++disparos; });
    d.lbxAcciones()->setFocus();

    // Outside the tree's keys, the window's shortcut works as usual.
    d.lbxAcciones()->setCurrentItem(Row(QStringLiteral("actParametros")));
    otra->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    // Ctrl+Return is not a combination that can be assigned, so the tree lets it pass and the
    // action fires once.
    QTest::keyClick(d.lbxAcciones(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(disparos, 1);

    otra->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    // Ctrl+G can be assigned, so the tree claims it before shortcut matching: the row gets the key
    // and the action's count stays at 1.
    QTest::keyClick(d.lbxAcciones(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QStringLiteral("Ctrl+G"));
    EXPECT_EQ(disparos, 1);
}

TEST_F(Teclas, AceptarGrabaSoloLasFilasCambiadasYAplicaLasTeclas)
{
    VentanaTeclas& v = Ventana();
    TfrmConfigureKeys& d = Dialogo();
    Pulsar(QStringLiteral("actParametros"), Qt::Key_F2, Qt::ControlModifier);
    Pulsar(QStringLiteral("ActObtenerCAE"), Qt::Key_Delete);
    // This action has no row yet, so saving must insert one; the other two changes are updates.
    Pulsar(QStringLiteral("actSinFila"), Qt::Key_Q, Qt::ControlModifier);
    // Changed meanwhile elsewhere: an unchanged row must not overwrite it.
    Ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = 'Ctrl+K' WHERE ACCION = 'actSalir'"));
    // Taken after the outside change and before saving, so the size difference below counts only
    // what Grabar adds.
    const QList<FilaTabla> antes = Tabla();

    d.Grabar();

    // Only the key column changes: order 0 and the default F2 stay as they were in the table.
    EXPECT_EQ(Fila(QStringLiteral("actParametros")), (FilaTabla{"actParametros", kVentana, 0, "Ctrl+F2", "F2"}));
    EXPECT_EQ(Fila(QStringLiteral("ActObtenerCAE")), (FilaTabla{"ActObtenerCAE", kVentana, 1, "", "F9"}));
    // An inserted row starts with order 0 and an empty default key.
    EXPECT_EQ(Fila(QStringLiteral("actSinFila")), (FilaTabla{"actSinFila", kVentana, 0, "Ctrl+Q", ""}));
    EXPECT_EQ(Fila(QStringLiteral("actSalir")).teclas, QStringLiteral("Ctrl+K"));
    EXPECT_EQ(Tabla().size(), antes.size() + 1);

    // Every row's action has the row's key at once.
    EXPECT_EQ(v.parametros->shortcut(), QKeySequence(QStringLiteral("Ctrl+F2")));
    EXPECT_TRUE(v.obtenerCae->shortcut().isEmpty());
    EXPECT_EQ(v.sinFila->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // The action follows the dialog's row, still Ctrl+F4, and not the Ctrl+K that the table
    // received meanwhile.
    EXPECT_EQ(v.salir->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
    EXPECT_EQ(v.menu->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    EXPECT_FALSE(session::Sesion().BaseEmpresa().enTransaccion());
}

TEST_F(Teclas, UnFalloAlGrabarDeshaceTodo)
{
    VentanaTeclas& v = Ventana();
    TfrmConfigureKeys& d = Dialogo();
    // Rows are saved in the tree's order: "Obtener CAE" is written before "Salir" fails.
    Pulsar(QStringLiteral("ActObtenerCAE"), Qt::Key_F7);
    Pulsar(QStringLiteral("actSalir"), Qt::Key_F6);
    Pulsar(QStringLiteral("actSinFila"), Qt::Key_F8);
    // The trigger makes SQLite abort just the update of actSalir, so the failure comes in the
    // middle of saving, with one row already written and actSinFila still to come.
    Ejecutar(QStringLiteral("CREATE TRIGGER rechazo BEFORE UPDATE ON TRA71 WHEN NEW.ACCION = 'actSalir' "
                            "BEGIN SELECT RAISE(ABORT, 'rechazada'); END"));
    const QList<FilaTabla> antes = Tabla();

    EXPECT_THROW(d.Grabar(), infra::Exception);

    // The whole table is compared, so the update of ActObtenerCAE that had succeeded must have
    // been rolled back too.
    EXPECT_EQ(Tabla(), antes);
    EXPECT_FALSE(session::Sesion().BaseEmpresa().enTransaccion());
    // The window's actions change only after a successful save: this one still has the table's F9,
    // not the F7 waiting in the dialog.
    EXPECT_EQ(v.obtenerCae->shortcut(), QKeySequence(QStringLiteral("F9")));
    EXPECT_TRUE(v.sinFila->shortcut().isEmpty());
    // The rows keep their mark after a failure, which is what lets the second Grabar below save
    // the same changes.
    EXPECT_EQ(Row(QStringLiteral("ActObtenerCAE"))->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("S"));

    // Nothing was left behind: the same changes save once the cause is gone.
    Ejecutar(QStringLiteral("DROP TRIGGER rechazo"));
    EXPECT_NO_THROW(d.Grabar());
    EXPECT_EQ(Fila(QStringLiteral("ActObtenerCAE")).teclas, QStringLiteral("F7"));
    EXPECT_EQ(Fila(QStringLiteral("actSalir")).teclas, QStringLiteral("F6"));
    EXPECT_EQ(Fila(QStringLiteral("actSinFila")).teclas, QStringLiteral("F8"));
    EXPECT_EQ(v.salir->shortcut(), QKeySequence(QStringLiteral("F6")));
}

TEST_F(Teclas, CancelarVuelveALasTeclasDeLaTabla)
{
    TfrmConfigureKeys& d = Dialogo();
    Pulsar(QStringLiteral("actParametros"), Qt::Key_F2, Qt::AltModifier);
    Pulsar(QStringLiteral("ActObtenerCAE"), Qt::Key_Delete);
    Pulsar(QStringLiteral("actSalir"), Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(d.ModoEdicion());

    // Covers three different edits at once: a key given to an empty row, a key removed and a key
    // replaced. All have to return to the table's value.
    d.actLst()->Ejecutar(d.actCancelar);

    EXPECT_EQ(Key(QStringLiteral("actParametros")), QString());
    EXPECT_EQ(Key(QStringLiteral("ActObtenerCAE")), QStringLiteral("F9"));
    EXPECT_EQ(Key(QStringLiteral("actSalir")), QStringLiteral("Ctrl+F4"));
    for (int i = 0; i < d.lbxAcciones()->topLevelItemCount(); ++i)
        EXPECT_EQ(d.lbxAcciones()->topLevelItem(i)->text(TfrmConfigureKeys::lbxColModificado), QStringLiteral("N"));
    EXPECT_FALSE(d.ModoEdicion());
}

TEST_F(Teclas, RestaurarDevuelveLasTeclasDeFabrica)
{
    VentanaTeclas& v = Ventana();
    const QString otra = QStringLiteral("FacturaElectronicaAR_TfrmOtra");
    // Moves every row away from its default, so a restored key cannot be mistaken for one that
    // never changed.
    Ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = 'Ctrl+1'"));
    Ejecutar(QStringLiteral("INSERT INTO TRA71 (ACCION, FORM, ORDEN, TECLAS, TECLAS_DEF) "
                            "VALUES ('actSalir', '%1', 0, 'Ctrl+2', 'Alt+F4')")
                 .arg(otra));
    // Opened only after the table has been changed, so its rows start out with Ctrl+1.
    TfrmConfigureKeys& d = Dialogo();

    d.actLst()->Ejecutar(d.actValoresAnteriores);

    // The first restore is limited to this window's form: the actSalir row inserted for the other
    // form must keep Ctrl+2.
    for (const FilaTabla& f : Tabla())
        EXPECT_EQ(f.teclas, f.form == kVentana ? f.teclasDef : (f.accion == QLatin1String("actSalir") ? "Ctrl+2" : ""))
            << f.accion.toStdString();
    // The restored key reaches the table, the window's action and the dialog's row in one step.
    // For actParametros it is the default F2, although the fixture had emptied its key.
    EXPECT_EQ(v.parametros->shortcut(), QKeySequence(QStringLiteral("F2")));
    EXPECT_EQ(Key(QStringLiteral("actParametros")), QStringLiteral("F2"));
    EXPECT_EQ(Key(QStringLiteral("ActObtenerCAE")), QStringLiteral("F9"));
    EXPECT_EQ(d.Espera(), 0);

    // The system-wide restore covers every form, so the other window's row now gets its default
    // Alt+F4 as well.
    d.actLst()->Ejecutar(d.actValoresAnteriorSistema);
    EXPECT_EQ(Fila(QStringLiteral("actSalir"), otra).teclas, QStringLiteral("Alt+F4"));
    for (const FilaTabla& f : Tabla())
        EXPECT_EQ(f.teclas, f.teclasDef) << f.accion.toStdString();
    EXPECT_FALSE(session::Sesion().BaseEmpresa().enTransaccion());
}

// Statements on the shortcut table that the company connection runs while `f` runs.
int SentenciasSobreTeclas(const std::function<void()>& f)
{
    // Qt hands out the SQLite handle inside a QVariant. constData() points at the stored pointer,
    // hence the cast to a pointer to a pointer and the dereference.
    sqlite3* db = *static_cast<sqlite3* const*>(
        session::Sesion().BaseEmpresa().conexion().baseDatos().driver()->handle().constData());
    int cuenta = 0;
    // SQLite calls this as each statement starts to run, passing the statement and the context
    // given at the end, here the counter. The callback is a plain C function pointer, so the
    // lambda cannot capture anything.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* contexto, void* sentencia, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(sentencia));
            // The text can be null, and it is searched without regard to case, since SQL may write
            // the table name either way.
            if (sql && QString::fromUtf8(sql).contains(QLatin1String("TRA71"), Qt::CaseInsensitive))
                ++*static_cast<int*>(contexto);
            return 0;
        },
        &cuenta);
    f();
    // Has to be switched off before returning, because the connection would otherwise go on
    // writing to a counter that no longer exists.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return cuenta;
}

TEST_F(Teclas, RestaurarLasDelSistemaNoCreceConLasFilasDeLaTabla)
{
    TfrmConfigureKeys& d = Dialogo();
    // Kept outside the loop: the first pass inserts rows 0 to 9, the second only 10 to 399, so no
    // form name is repeated.
    int filas = 0;
    QList<int> sentencias;
    for (int hasta : {10, 400}) {
        for (; filas < hasta; ++filas)
            Ejecutar(QStringLiteral("INSERT INTO TRA71 (ACCION, FORM, ORDEN, TECLAS, TECLAS_DEF) "
                                    "VALUES ('actSalir', 'Otro_%1', 0, 'Ctrl+2', 'Alt+F4')")
                         .arg(filas));
        sentencias.append(SentenciasSobreTeclas([&] { d.actLst()->Ejecutar(d.actValoresAnteriorSistema); }));
        for (const FilaTabla& f : Tabla())
            ASSERT_EQ(f.teclas, f.teclasDef) << f.form.toStdString();
        // Takes the inserted rows off their default again, so that the second restore has 400 of
        // them to change and not only the new ones.
        Ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = 'Ctrl+2' WHERE FORM LIKE 'Otro%'"));
    }
    // Without this, two counts of zero would pass as equal when the trace caught nothing.
    EXPECT_GT(sentencias[0], 0);
    // The same number of statements for 10 extra rows as for 400 means that the restore does not
    // write row by row.
    EXPECT_EQ(sentencias[1], sentencias[0]);
    EXPECT_TRUE(errores_.isEmpty()) << errores_.join(u'\n').toStdString();
}

TEST_F(Teclas, ConfigurarTeclasAbreElDialogoModalDeLaVentana)
{
    VentanaTeclas& v = Ventana();
    for (bool sistema : {false, true}) {
        QString clave, dueno;
        int filas = -1;
        // Starts as the opposite of what is expected, so the check below fails if the dialog is
        // never inspected.
        bool restaurarSistema = !sistema;
        bool modal = false;
        // Looks for the dialog until its modal loop runs.
        std::function<void()> revisar = [&] {
            auto* d = qobject_cast<TfrmConfigureKeys*>(QApplication::activeModalWidget());
            if (!d) {
                // The dialog is not up yet, so the function posts itself again and looks once more
                // on the next turn of the event loop.
                QTimer::singleShot(0, revisar);
                return;
            }
            modal = true;
            clave = d->ClaveLlamador();
            dueno = d->parentWidget() ? d->parentWidget()->objectName() : QString();
            filas = d->lbxAcciones()->topLevelItemCount();
            restaurarSistema = d->actValoresAnteriorSistema->isVisible();
            // Ends the modal loop, without which ConfigurarTeclas would never return. The values
            // were copied before, as the dialog does not outlive the call.
            d->close();
        };
        // Posted before the call, because ConfigurarTeclas blocks until the dialog closes and
        // nothing after it could reach the dialog. The locals captured by reference are alive all
        // that time.
        QTimer::singleShot(0, revisar);
        v.ConfigurarTeclas(sistema);
        EXPECT_TRUE(modal);
        EXPECT_EQ(clave, kVentana);
        EXPECT_EQ(dueno, v.objectName());
        EXPECT_GT(filas, 5);
        EXPECT_EQ(restaurarSistema, sistema);
        EXPECT_EQ(v.Espera(), 0);
        // The dialog is a child of the window while it is open, so an empty list shows that it was
        // destroyed and does not pile up with each use.
        EXPECT_TRUE(v.findChildren<TfrmConfigureKeys*>().isEmpty());
    }
}

}  // namespace
