/*
 * Lets the user decide for each voucher book whether it is printed, on which printer or into which
 * folder, and whether it is mailed. The grid shows the data module's book table itself: the check
 * boxes, the printer cell and ElegirImpresora write straight into it, and Destinos() reads the
 * choices back from it. Edits therefore stay in that table even when the dialog is cancelled. The
 * dialog is built for a CAE run; PrepararReenvio, called before it is shown, turns it into the one
 * for sending authorized vouchers again.
 */
#include "ui/frmDestinosImp.h"

#include "emission/SeleccionImpresora.h"
#include "framework/Ayuda.h"
#include "framework/GeometriaVentana.h"
#include "store/dmFacturaElectronicaAR.h"
#include "ui/PaginasAyuda.h"
#include "ui_frmDestinosImp.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace ui {

namespace {

const QString kDestino = QLatin1String(store::kCampoDestino);
const QString kCarpeta = QLatin1String(store::kCampoCarpeta);
const QString kImprime = QLatin1String(store::kCampoImprime);
const QString kMail = QLatin1String(store::kCampoMail);

// A printer of the dialog's own: a choice made here, a print to file above all, belongs to
// the book it was made for and never to the process's later prints.
bool ElegirConDialogo(QWidget* propietario, emission::DestinoImpresion& destino)
{
    QPrinter impresora(QPrinter::HighResolution);
    // Without a stored printer the QPrinter stays on the system's default one, and the dialog
    // opens with it.
    if (!destino.impresora.isEmpty())
        impresora.setPrinterName(emission::ImpresoraDeDestino(destino.impresora));
    QPrintDialog dialogo(&impresora, propietario);
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    // Only the folder of the chosen file is kept: "C:/salida/a.pdf" gives the folder "C:/salida"
    // and an empty printer name. The other branch empties the folder, so that a choice is one or
    // the other.
    if (impresora.outputFormat() == QPrinter::PdfFormat) {
        const QFileInfo archivo(impresora.outputFileName());
        destino = {QString(), archivo.absolutePath()};
    } else {
        destino = {impresora.printerName(), QString()};
    }
    return true;
}

TfrmDestinosImp::SelectorImpresora& Selector()
{
    static TfrmDestinosImp::SelectorImpresora selector = ElegirConDialogo;
    return selector;
}

// The printer cell: its text and an ellipsis button that asks for a printer. A print to files
// shows its folder; typing a printer name replaces it.
class DelegadoImpresora : public QStyledItemDelegate {
public:
    DelegadoImpresora(std::function<void(int fila)> elegir, QObject* parent)
        : QStyledItemDelegate(parent), elegir_(std::move(elegir))
    {}

    // Only the text that is painted changes; the cell's value in the table is still the printer
    // name.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString carpeta = CarpetaDe(index);
        if (!carpeta.isEmpty())
            option->text = TextoArchivo(carpeta);
    }

    static QString TextoArchivo(const QString& carpeta)
    {
        return QStringLiteral("Archivo PDF en %1").arg(QDir::toNativeSeparators(carpeta));
    }

    static QString CarpetaDe(const QModelIndex& index)
    {
        // The folder is in another column of the same row, so it is read by field name from the
        // book table. With any other model the result is empty and the cell acts as a plain
        // printer name.
        const auto* libros = qobject_cast<const infra::ModeloDatos*>(index.model());
        return libros ? libros->valor(index.row(), kCarpeta).toString() : QString();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QWidget(parent);
        editor->setAutoFillBackground(true);
        auto* texto = new QLineEdit(editor);
        texto->setObjectName(QStringLiteral("cxteImpresora"));
        texto->setFrame(false);
        auto* boton = new QToolButton(editor);
        boton->setObjectName(QStringLiteral("cxbElegirImpresora"));
        boton->setText(QStringLiteral("..."));
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(texto);
        layout->addWidget(boton);
        // The view gives the focus to the container; the proxy hands it on to the text, so that
        // typing works at once.
        editor->setFocusProxy(texto);

        // createEditor is const, but the signals and the callback are used later through a
        // non-const pointer.
        auto* delegado = const_cast<DelegadoImpresora*>(this);
        // A plain index may go stale while the editor is open; the persistent one follows its row
        // and becomes invalid if the row goes away.
        const QPersistentModelIndex celda(index);
        connect(boton, &QToolButton::clicked, editor, [delegado, editor, celda] {
            // What was typed is kept, and the cell closes before the choice replaces it.
            emit delegado->commitData(editor);
            emit delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (celda.isValid())
                delegado->elegir_(celda.row());
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // For a print to files the editor starts with the descriptive text, and setModelData
        // recognizes that same text as "not changed".
        const QString carpeta = CarpetaDe(index);
        if (auto* texto = editor->findChild<QLineEdit*>())
            texto->setText(carpeta.isEmpty() ? index.data(Qt::EditRole).toString() : TextoArchivo(carpeta));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* texto = editor->findChild<QLineEdit*>();
        const QString carpeta = CarpetaDe(index);
        // Untouched folder text must not be written: the sentence "Archivo PDF en ..." would
        // become the printer's name, and the folder would be lost.
        if (!texto || (!carpeta.isEmpty() && texto->text() == TextoArchivo(carpeta)))
            return;
        // A typed name replaces the folder, so the folder is emptied first; while it is set, the
        // cell goes on showing it in place of the name.
        if (auto* libros = qobject_cast<infra::ModeloDatos*>(model); libros && !carpeta.isEmpty())
            libros->asignar(index.row(), kCarpeta, QString());
        model->setData(index, texto->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The editor fills the whole cell, button included, rather than just the area the style
        // reserves for text.
        editor->setGeometry(option.rect);
    }

private:
    std::function<void(int fila)> elegir_;
};

struct ColumnaGrilla {
    const char* campo;
    int ancho;
};

// The visible columns in their order; the rest of the book table stays hidden.
constexpr ColumnaGrilla kColumnas[] = {{store::kCampoTalonario, 35},
                                       {"Descrip", 190},
                                       {store::kCampoImprime, 65},
                                       {store::kCampoDestino, 160},
                                       {store::kCampoMail, 95}};

}  // namespace

TfrmDestinosImp::TfrmDestinosImp(store::TdmFacturaElectronicaAR& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dm_(dm),
      ui_(std::make_unique<Ui::TfrmDestinosImp>())
{
    ui_->setupUi(this);
    setSizeGripEnabled(true);
    setMinimumSize(457, 238);
    framework::RecordarGeometria(this, QStringLiteral("TfrmDestinosImp"));
    framework::AsignarContextoAyuda(this, kAyudaObtenerCae);

    infra::ModeloDatos& talonarios = dm_.dxMDTalonarios();
    QTableView* grilla = ui_->cxGDestinos;
    grilla->setModel(&talonarios);
    // All columns are hidden first, so that a field not listed in kColumnas never shows.
    for (int c = 0; c < talonarios.columnCount(); ++c)
        grilla->setColumnHidden(c, true);
    QHeaderView* encabezado = grilla->horizontalHeader();
    int visual = 0;
    for (const ColumnaGrilla& columna : kColumnas) {
        const int c = talonarios.indice(QLatin1String(columna.campo));
        // A field the table lacks is skipped without advancing `visual`, so the remaining columns
        // leave no gap.
        if (c < 0)
            continue;
        grilla->setColumnHidden(c, false);
        grilla->setColumnWidth(c, columna.ancho);
        // moveSection works with positions on screen, not with column numbers, hence visualIndex.
        // Each column comes from the part not yet arranged, so those already placed stay where
        // they are: "Descrip" goes to position 1, after the book number at 0.
        encabezado->moveSection(encabezado->visualIndex(c), visual++);
    }
    encabezado->setSectionsMovable(false);
    // The grid grows with the dialog, the printer taking the room; Tab leaves it for the next
    // control.
    const int destino = talonarios.indice(kDestino);
    if (destino >= 0) {
        encabezado->setSectionResizeMode(destino, QHeaderView::Stretch);
        grilla->setItemDelegateForColumn(destino,
                                         new DelegadoImpresora([this](int fila) { ElegirImpresora(fila); }, grilla));
    }
    grilla->setWordWrap(false);
    grilla->setTabKeyNavigation(false);

    // `clicked` comes from the user alone, unlike `toggled`, so setting the box from code would
    // not rewrite every row.
    connect(ui_->cxcbimp, &QCheckBox::clicked, this, [this](bool marcado) { MarcarTodos(kImprime, marcado); });
    connect(ui_->cxcbmail, &QCheckBox::clicked, this, [this](bool marcado) { MarcarTodos(kMail, marcado); });
}

TfrmDestinosImp::~TfrmDestinosImp() = default;

TfrmDestinosImp::SelectorImpresora TfrmDestinosImp::EstablecerSelectorImpresora(SelectorImpresora selector)
{
    SelectorImpresora anterior = Selector();
    // An empty selector is replaced by the default, since ElegirImpresora calls the function
    // without testing it.
    Selector() = selector ? std::move(selector) : SelectorImpresora(ElegirConDialogo);
    return anterior;
}

void TfrmDestinosImp::PrepararReenvio()
{
    dm_.CargarTalonario(true);
    ui_->cxgbAccion->hide();
    resize(width(), height() - 80);
    setWindowTitle(QStringLiteral("Enviar a"));
    // A name of its own keeps this smaller form's geometry apart from that of the CAE dialog.
    framework::RecordarGeometria(this, QStringLiteral("TfrmDestinosImpEnviar"));
    framework::AsignarContextoAyuda(this, kAyudaEnviarA);
}

// Every choice other than "obtain the C.A.E. only" counts as emitting.
bool TfrmDestinosImp::EmitirComprobantes() const { return !ui_->cxrbObtenerCae->isChecked(); }

store::DestinosTalonarios TfrmDestinosImp::Destinos() const
{
    return store::DestinosTalonarios::De(dm_.dxMDTalonarios());
}

void TfrmDestinosImp::ElegirImpresora(int fila)
{
    infra::ModeloDatos& talonarios = dm_.dxMDTalonarios();
    if (fila < 0 || fila >= talonarios.filas())
        return;
    // The selector works on a copy of the row's choice, so cancelling leaves the table as it was.
    emission::DestinoImpresion destino{talonarios.valor(fila, kDestino).toString(),
                                       talonarios.valor(fila, kCarpeta).toString()};
    if (!Selector()(this, destino))
        return;
    // Both fields are written, also the empty one, so that the previous kind of destination does
    // not remain beside the new one.
    talonarios.asignar(fila, kCarpeta, destino.carpeta);
    talonarios.asignar(fila, kDestino, destino.impresora);
}

void TfrmDestinosImp::accept()
{
    // A printer name still being typed belongs to the run as well: leaving the cell commits it.
    ui_->cxGDestinos->setCurrentIndex(QModelIndex());
    QDialog::accept();
}

void TfrmDestinosImp::MarcarTodos(const QString& campo, bool marcado)
{
    infra::ModeloDatos& talonarios = dm_.dxMDTalonarios();
    // Each assignment can make the grid repaint; with updates off, it is painted once at the end.
    ui_->cxGDestinos->setUpdatesEnabled(false);
    for (int fila = 0; fila < talonarios.filas(); ++fila)
        talonarios.asignar(fila, campo, marcado);
    ui_->cxGDestinos->setUpdatesEnabled(true);
}

}  // namespace ui
