// The print destinations per book: the grid on the book table, the "all" boxes, the printer
// choice, cancelling, and the re-emission form.
#include "DialogosPrueba.h"

#include "ui/frmDestinosImp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace {

using Selector = ui::TfrmDestinosImp::SelectorImpresora;

// Tests run against a demo company whose books SetUp loads into the data module. The dialog edits
// that same table, so a result can be read from libros() during the test and after the dialog is
// gone. Controls are found by object name.
class TfrmDestinosImp : public dialogostest::DialogosPrueba {
protected:
    void SetUp() override
    {
        // The base comes first because it creates dm_ and the connection string that abrir() uses.
        DialogosPrueba::SetUp();
        abrir();
        dm_->AbrirPendientes();
        dm_->CargarTalonario(false);
        // Later checks count on nine rows, as in repetir("1", 9) and row 5 of the ellipsis test. A
        // fatal failure here keeps the test body from running.
        ASSERT_EQ(libros().filas(), 9);
    }
    void TearDown() override
    {
        // The selector is set on the class, not on a dialog, and some tests install lambdas that
        // capture their locals by reference. Clearing it keeps the next test from calling into a
        // finished one.
        ui::TfrmDestinosImp::EstablecerSelectorImpresora({});
        DialogosPrueba::TearDown();
    }

    infra::ModeloDatos& libros() { return dm_->dxMDTalonarios(); }
    // One column of the book table, row by row.
    QStringList columna(const char* campo)
    {
        QStringList r;
        for (int i = 0; i < libros().filas(); ++i) {
            const QVariant v = libros().valor(i, QLatin1String(campo));
            // QVariant would turn a bool into "true" or "false"; "1" and "0" let a tick column be
            // compared with repetir().
            r << (v.typeId() == QMetaType::Bool ? QLatin1String(v.toBool() ? "1" : "0") : v.toString());
        }
        return r;
    }
    static QStringList repetir(const QString& valor, int veces) { return QList<QString>(veces, valor); }

    template <class T>
    static T* hijo(const QWidget& w, const char* nombre)
    {
        T* h = w.findChild<T*>(QLatin1String(nombre));
        if (!h)
            ADD_FAILURE() << "no control " << nombre;
        return h;
    }
    static QTableView* grilla(const QWidget& d) { return hijo<QTableView>(d, "cxGDestinos"); }
    QModelIndex celda(const QWidget& d, int fila, const char* campo)
    {
        // The column is the field's index in the book table, which holds only while the grid shows
        // that very table. Rows are table rows as well.
        return grilla(d)->model()->index(fila, libros().indice(QLatin1String(campo)));
    }
    // Opens the printer cell of `fila` and presses its ellipsis button.
    void elipsis(const QWidget& d, int fila)
    {
        // The cell closed by an earlier choice is gone, as the event loop would have it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTableView* g = grilla(d);
        g->setCurrentIndex(celda(d, fila, "Destino"));
        g->edit(celda(d, fila, "Destino"));
        // The search covers the whole viewport by name, so a button left from an earlier cell
        // could be found instead of this one. That is why pending deletions are flushed above.
        QToolButton* boton = g->viewport()->findChild<QToolButton*>(QStringLiteral("cxbElegirImpresora"));
        // ASSERT returns from this helper only; the calling test goes on, marked as failed.
        ASSERT_TRUE(boton) << "no ellipsis button in the printer cell";
        boton->click();
    }
};

TEST_F(TfrmDestinosImp, TheGridEditsTheBookTable)
{
    ui::TfrmDestinosImp d(*dm_);
    EXPECT_EQ(d.windowTitle(), "Obtener C.A.E.");
    // Large enough for the books and every column; the clerk may make it larger.
    EXPECT_EQ(d.size(), QSize(640, 420));
    EXPECT_LT(d.minimumSize().height(), d.maximumSize().height());
    EXPECT_EQ(hijo<QGroupBox>(d, "cxgbAccion")->title(), " ¿Qué acción desea realizar? ");
    QRadioButton* obtener = hijo<QRadioButton>(d, "cxrbObtenerCae");
    QRadioButton* emitir = hijo<QRadioButton>(d, "cxrbEmitirComp");
    EXPECT_EQ(obtener->text(), " Obtener C.A.E.");
    EXPECT_EQ(emitir->text(), " Obtener C.A.E. y emitir comprobante");
    EXPECT_TRUE(obtener->isChecked());
    EXPECT_FALSE(d.EmitirComprobantes());
    emitir->click();
    EXPECT_TRUE(d.EmitirComprobantes());
    EXPECT_EQ(hijo<QCheckBox>(d, "cxcbimp")->text(), "Imprimir todos");
    EXPECT_EQ(hijo<QCheckBox>(d, "cxcbmail")->text(), "Enviar por correo a todos");

    QTableView* g = grilla(d);
    // The model is the table itself and not a copy, so an edit in a cell is at once an edit of the
    // book.
    ASSERT_EQ(g->model(), &libros());
    QStringList titulos;
    const QHeaderView* encabezado = g->horizontalHeader();
    // Walks the visual positions and maps each to its logical column, so the titles are compared
    // in the order the user sees, without the hidden columns.
    for (int v = 0; v < encabezado->count(); ++v) {
        const int c = encabezado->logicalIndex(v);
        if (!g->isColumnHidden(c))
            titulos << libros().headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titulos, QStringList({"Tal.", "Descripción", "Imprimir", "Impresora", "Enviar correo"}));
    EXPECT_TRUE(g->isColumnHidden(libros().indice("Sucursal")));
    for (const char* soloLectura : {"Talonario", "Descrip"})
        EXPECT_FALSE(celda(d, 0, soloLectura).flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) << soloLectura;
    EXPECT_TRUE(celda(d, 0, "Destino").flags() & Qt::ItemIsEditable);

    // A printer name typed into a cell still open belongs to the run.
    d.show();
    g->setCurrentIndex(celda(d, 1, "Destino"));
    g->edit(celda(d, 1, "Destino"));
    QLineEdit* texto = g->viewport()->findChild<QLineEdit*>(QStringLiteral("cxteImpresora"));
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->text(), "EPSON-LX350");
    texto->setText("COLA-DEPOSITO");
    // click() gives the button no focus, so the text of the open editor has to reach the table as
    // part of accepting.
    hijo<QPushButton>(d, "cxbAceptar")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(libros().valor(1, "Destino").toString(), "COLA-DEPOSITO");
}

TEST_F(TfrmDestinosImp, TheRunGetsTheChoicesOfTheGrid)
{
    // Stands in for the printer dialog. The pair is a printer name and a folder for files;
    // returning true confirms the choice.
    ui::TfrmDestinosImp::EstablecerSelectorImpresora([](QWidget*, emission::DestinoImpresion& destino) {
        destino = {QStringLiteral("HP-LaserJet-Oficina"), {}};
        return true;
    });
    ui::TfrmDestinosImp d(*dm_);
    d.show();
    hijo<QCheckBox>(d, "cxcbmail")->click();
    elipsis(d, 2);
    // Read while the dialog is still open: the choices are available without accepting. The result
    // has one entry per book, in row order.
    const store::DestinosTalonarios destinos = d.Destinos();
    ASSERT_EQ(int(destinos.libros().size()), libros().filas());
    for (int i = 0; i < libros().filas(); ++i) {
        const store::DestinoTalonario& libro = destinos.libros()[i];
        SCOPED_TRACE(libro.talonario);
        EXPECT_EQ(libro.talonario, libros().valor(i, "Talonario").toInt());
        EXPECT_EQ(libro.imprime, libros().valor(i, "Imprime").toBool());
        EXPECT_EQ(libro.impresora, i == 2 ? "HP-LaserJet-Oficina" : libros().valor(i, "Destino").toString());
        EXPECT_TRUE(libro.correo);
    }
}

TEST_F(TfrmDestinosImp, TheAllBoxesSetTheirColumnOnEveryBook)
{
    struct Caso {
        const char* caja;
        const char* campo;
        const char* otro;
    };
    // Each case uses the other tick column as its control, to show that a box touches its own
    // column alone.
    for (const Caso& caso : {Caso{"cxcbimp", "Imprime", "Mail"}, Caso{"cxcbmail", "Mail", "Imprime"}}) {
        SCOPED_TRACE(caso.caja);
        // The first case leaves its column all "0" in the shared table, so the books are loaded
        // afresh for the second.
        dm_->CargarTalonario(false);
        ui::TfrmDestinosImp d(*dm_);
        const QStringList otroAntes = columna(caso.otro);
        QCheckBox* caja = hijo<QCheckBox>(d, caso.caja);
        // The box starts unticked: the first click gives nine ones whatever mixture was there
        // before, the second nine zeros.
        caja->click();
        EXPECT_EQ(columna(caso.campo), repetir("1", 9));
        caja->click();
        EXPECT_EQ(columna(caso.campo), repetir("0", 9));
        EXPECT_EQ(columna(caso.otro), otroAntes);
    }
}

TEST_F(TfrmDestinosImp, TickingAllThenUntickingOneBookLeavesThatBookAlone)
{
    ui::TfrmDestinosImp d(*dm_);
    d.show();
    hijo<QCheckBox>(d, "cxcbimp")->click();
    // The space bar on the book's "Imprimir" cell, as the user would untick it.
    QTableView* g = grilla(d);
    g->setFocus();
    g->setCurrentIndex(celda(d, 3, "Imprime"));
    // The press alone is enough, since the item delegate toggles a checkable cell on the key
    // press. The view hands the key to its current cell, set just above.
    QKeyEvent espacio(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(g, &espacio);
    QStringList esperado = repetir("1", 9);
    // Row 3 alone differs: 1 1 1 0 1 1 1 1 1. A box that wrote its column again after the change
    // would bring the tick back.
    esperado[3] = "0";
    EXPECT_EQ(columna("Imprime"), esperado);
    // The stored value and the state the grid paints are read separately, so that they cannot
    // drift apart.
    EXPECT_EQ(g->model()->data(celda(d, 3, "Imprime"), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
}

TEST_F(TfrmDestinosImp, TheEllipsisButtonPutsTheChosenPrinterInTheBook)
{
    QWidget* propietario = nullptr;
    bool confirma = true;
    int pedidos = 0;
    // The locals are captured by reference so that confirma can change between two openings of the
    // cell; TearDown drops the lambda afterwards.
    ui::TfrmDestinosImp::EstablecerSelectorImpresora([&](QWidget* duenio, emission::DestinoImpresion& destino) {
        ++pedidos;
        propietario = duenio;
        if (confirma)
            destino = {QStringLiteral("HP-LaserJet-Oficina"), {}};
        return confirma;
    });
    ui::TfrmDestinosImp d(*dm_);
    d.show();
    const QStringList antes = columna("Destino");
    elipsis(d, 2);
    // The owner passed on is the dialog, not the grid or the button inside the cell.
    EXPECT_EQ(propietario, &d);
    QStringList esperado = antes;
    esperado[2] = "HP-LaserJet-Oficina";
    EXPECT_EQ(columna("Destino"), esperado);
    EXPECT_EQ(grilla(d)->model()->data(celda(d, 2, "Destino")).toString(), "HP-LaserJet-Oficina");

    // Cancelling the printer choice changes nothing.
    confirma = false;
    elipsis(d, 4);
    // Shows that the selector was really asked for row 4, so the unchanged column comes from the
    // refusal and not from a click that never arrived.
    EXPECT_EQ(pedidos, 2);
    EXPECT_EQ(columna("Destino"), esperado);

    // Another book's button fills that book.
    confirma = true;
    elipsis(d, 5);
    esperado[5] = "HP-LaserJet-Oficina";
    EXPECT_EQ(columna("Destino"), esperado);
}

TEST_F(TfrmDestinosImp, CancellingKeepsTheChoiceOnlyUntilTheBooksAreLoadedAgain)
{
    ui::TfrmDestinosImp::EstablecerSelectorImpresora([](QWidget*, emission::DestinoImpresion& destino) {
        destino = {QStringLiteral("OTRA"), {}};
        return true;
    });
    const QStringList original = columna("Destino");
    {
        ui::TfrmDestinosImp d(*dm_);
        d.show();
        elipsis(d, 0);
        hijo<QCheckBox>(d, "cxcbmail")->click();
        // Cancelling does not undo anything: the grid has already written to the table, and only
        // CargarTalonario brings the stored values back.
        hijo<QPushButton>(d, "cxbCancelar")->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(columna("Destino")[0], "OTRA");
    dm_->CargarTalonario(false);
    EXPECT_EQ(columna("Destino"), original);
    // The click on the mail box had set all nine rows, so a single row that is not ticked proves
    // the reload.
    EXPECT_NE(columna("Mail"), repetir("1", 9));
}

TEST_F(TfrmDestinosImp, ReEmissionShowsTheBooksOfTheSelectedVouchersOnly)
{
    dm_->ObtenerProcesadas({});
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    int marcados = 0;
    // Marks the first two vouchers of book 1. Two from the same book also check that the book is
    // listed once and not once per voucher.
    for (int i = 0; i < p.filas(); ++i)
        if (p.valor(i, "talonario").toInt() == 1 && marcados < 2) {
            p.asignar(i, "seleccion", true);
            ++marcados;
        }
    ASSERT_EQ(marcados, 2);

    ui::TfrmDestinosImp d(*dm_);
    // Shown before the checks because isVisible() is false for every child of a hidden window,
    // which would let the check on the action group pass for nothing.
    d.show();
    d.PrepararReenvio();
    EXPECT_EQ(d.windowTitle(), "Enviar a");
    EXPECT_FALSE(hijo<QGroupBox>(d, "cxgbAccion")->isVisible());
    // Without the action group the dialog is 80 shorter: 420 becomes 340.
    EXPECT_EQ(d.height(), 420 - 80);
    EXPECT_EQ(columna("Talonario"), QStringList{"1"});
    EXPECT_EQ(grilla(d)->model()->rowCount(), 1);
    EXPECT_TRUE(grilla(d)->isVisible());
}

// The clerk may make the dialog larger; it opens again at that size and place, in each of its
// two uses apart.
TEST_F(TfrmDestinosImp, TheDialogKeepsItsSizePerUse)
{
    {
        ui::TfrmDestinosImp d(*dm_);
        d.show();
        d.resize(900, 560);
        d.move(20, 30);
        // This dialog is hidden and then destroyed before the next one is built, so the size must
        // be kept outside the object.
        d.hide();
    }
    ui::TfrmDestinosImp d(*dm_);
    d.show();
    EXPECT_EQ(d.size(), QSize(900, 560));
    d.hide();
    dm_->ObtenerProcesadas({});
    dm_->SeleccionarTodos(true);
    ui::TfrmDestinosImp enviar(*dm_);
    // Called before show(), so the dialog knows its use by the time it takes its size.
    enviar.PrepararReenvio();
    enviar.show();
    // The plain size of this use, 420 - 80 high, and not the 900 x 560 left by the other use.
    EXPECT_EQ(enviar.size(), QSize(640, 340));
}

// "Print to File (PDF)" in the printer choice: the cell shows the folder, the run gets it for
// that book alone, "Aceptar" closes the dialog, and typing a printer name replaces it.
TEST_F(TfrmDestinosImp, APrintToFilesChoiceShowsItsFolderAndGoesToItsBookOnly)
{
    const QString carpeta = QStringLiteral("/tmp/comprobantes impresos");
    QString actual;
    // destino goes both ways: it arrives with the book's present choice and leaves with the new
    // one.
    ui::TfrmDestinosImp::EstablecerSelectorImpresora([&](QWidget*, emission::DestinoImpresion& destino) {
        actual = destino.impresora;
        // An empty printer with a folder means printing to files.
        destino = {{}, carpeta};
        return true;
    });
    dm_->ObtenerProcesadas({});
    dm_->SeleccionarTodos(true);
    ui::TfrmDestinosImp d(*dm_);
    d.show();
    d.PrepararReenvio();
    // Row 1 gets the folder and at least one more row must exist to show that it does not.
    ASSERT_GE(libros().filas(), 2);
    elipsis(d, 1);
    EXPECT_EQ(actual, "EPSON-LX350");  // the dialog opens on the book's own printer
    // What the cell paints.
    class Opciones : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::initStyleOption;
    };
    // The delegate fills this option just before painting, so the cell's text can be checked
    // without drawing it.
    QStyleOptionViewItem opcion;
    static_cast<Opciones*>(
        qobject_cast<QStyledItemDelegate*>(grilla(d)->itemDelegateForColumn(libros().indice("Destino"))))
        ->initStyleOption(&opcion, celda(d, 1, "Destino"));
    EXPECT_EQ(opcion.text, "Archivo PDF en " + carpeta);
    hijo<QPushButton>(d, "cxbAceptar")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const store::DestinosTalonarios destinos = d.Destinos();
    for (int i = 0; i < libros().filas(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(destinos.libros()[i].carpeta, i == 1 ? carpeta : QString());
        // A folder counts as a destination just as a printer name does; a book with neither has
        // none.
        EXPECT_EQ(destinos.libros()[i].TieneDestino(), i == 1 || !libros().valor(i, "Destino").toString().isEmpty());
    }

    // A printer typed over the folder takes its place.
    d.show();
    // Removes the editor left by elipsis(), so that the search below finds the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTableView* g = grilla(d);
    g->setCurrentIndex(celda(d, 1, "Destino"));
    g->edit(celda(d, 1, "Destino"));
    QLineEdit* texto = g->viewport()->findChild<QLineEdit*>(QStringLiteral("cxteImpresora"));
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->text(), "Archivo PDF en " + carpeta);
    texto->setText("COLA-DEPOSITO");
    // Moving to another cell closes the editor and commits its text, this time without "Aceptar".
    g->setCurrentIndex(celda(d, 0, "Descrip"));
    EXPECT_EQ(d.Destinos().libros()[1].impresora, "COLA-DEPOSITO");
    // Printer and folder exclude each other: typing a printer clears the folder.
    EXPECT_EQ(d.Destinos().libros()[1].carpeta, QString());
}

}  // namespace
