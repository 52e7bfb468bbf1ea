/*
 * Resolves which help context applies to a window and shows help pages in a small browser dialog.
 * AbrirPaginaAyuda picks the window to attach to, reuses that window's viewer or builds one, and
 * loads the page before showing anything. Inside the viewer, QTextBrowser keeps the history, and
 * its signals drive the buttons and the title.
 */
#include "framework/Ayuda.h"

#include "framework/Aplicacion.h"
#include "framework/FrmAncestroInicial.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace framework {

namespace {

const char* const kPropiedadContexto = "ContextoAyuda";
// Looked for in the folder of the page on display, not in a fixed place.
const QString kIndice = QStringLiteral("index.html");

QWidget* Dueno(const QWidget* ventana)
{
    // The parent of a dialog may be a control inside a window; window() climbs to the top-level
    // one, so each step of the chain is a whole window.
    QWidget* padre = ventana->parentWidget();
    return padre ? padre->window() : nullptr;
}

QToolButton* Boton(QWidget* padre, const QString& texto, QStyle::StandardPixmap icono)
{
    auto* boton = new QToolButton(padre);
    boton->setText(texto);
    boton->setIcon(padre->style()->standardIcon(icono));
    boton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    boton->setAutoRaise(true);
    return boton;
}

// The viewer of a window that has none of its own: there is one for the whole process.
QPointer<TfrmAyuda> visorSinDueno_;

}  // namespace

int ContextoAyudaDe(const QWidget* ventana)
{
    // A dialog with context 0 whose owner has 12 gives 12. A null window skips the loop and gives
    // 0.
    for (const QWidget* w = ventana ? ventana->window() : nullptr; w; w = Dueno(w)) {
        const auto* inicial = qobject_cast<const TFrmAncestroInicial*>(w);
        // A property that was never set reads as 0, the same as having no context.
        const int contexto = inicial ? inicial->ContextoAyuda() : w->property(kPropiedadContexto).toInt();
        if (contexto != 0)
            return contexto;
    }
    return 0;
}

void AsignarContextoAyuda(QWidget* ventana, int contexto)
{
    // Such a window must keep the value in its own member, because ContextoAyudaDe does not read
    // the property on it.
    if (auto* inicial = qobject_cast<TFrmAncestroInicial*>(ventana))
        inicial->setContextoAyuda(contexto);
    else if (ventana)
        ventana->setProperty(kPropiedadContexto, contexto);
}

TfrmAyuda::TfrmAyuda(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAyuda"));
    setWindowTitle(QStringLiteral("Ayuda"));
    resize(860, 640);

    indice_ = Boton(this, QStringLiteral("Índice"), QStyle::SP_DirHomeIcon);
    indice_->setObjectName(QStringLiteral("btnIndice"));
    atras_ = Boton(this, QStringLiteral("Atrás"), QStyle::SP_ArrowBack);
    atras_->setObjectName(QStringLiteral("btnAtras"));
    adelante_ = Boton(this, QStringLiteral("Adelante"), QStyle::SP_ArrowForward);
    adelante_->setObjectName(QStringLiteral("btnAdelante"));
    auto* navegador = Boton(this, QStringLiteral("Abrir en el navegador"), QStyle::SP_DesktopIcon);
    navegador->setObjectName(QStringLiteral("btnNavegador"));
    navegador->setToolTip(
        QStringLiteral("Abre esta página en el navegador del sistema, para imprimirla o buscar en ella"));

    texto_ = new QTextBrowser(this);
    texto_->setObjectName(QStringLiteral("txtAyuda"));
    // Pages of the guide open here; an address outside it goes to the system's browser.
    texto_->setOpenExternalLinks(true);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botones->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));

    auto* barra = new QHBoxLayout;
    barra->addWidget(indice_);
    barra->addWidget(atras_);
    barra->addWidget(adelante_);
    barra->addStretch();
    barra->addWidget(navegador);
    auto* columna = new QVBoxLayout(this);
    columna->addLayout(barra);
    columna->addWidget(texto_, 1);
    columna->addWidget(botones);

    // Both start disabled, as there is no history yet; from then on the browser's availability
    // signals set them.
    atras_->setEnabled(false);
    adelante_->setEnabled(false);
    connect(atras_, &QToolButton::clicked, texto_, &QTextBrowser::backward);
    connect(adelante_, &QToolButton::clicked, texto_, &QTextBrowser::forward);
    connect(texto_, &QTextBrowser::backwardAvailable, atras_, &QToolButton::setEnabled);
    connect(texto_, &QTextBrowser::forwardAvailable, adelante_, &QToolButton::setEnabled);
    connect(indice_, &QToolButton::clicked, this, [this] {
        // From /guia/ventas.html this goes to /guia/index.html. If that file is missing,
        // MostrarPagina returns false and the current page stays.
        const QFileInfo pagina(Pagina().toLocalFile());
        MostrarPagina(pagina.dir().filePath(kIndice));
    });
    // The page is read at the click, so it is the one reached through links, not the one first
    // opened.
    connect(navegador, &QToolButton::clicked, this, [this] { QDesktopServices::openUrl(Pagina()); });
    // The signal comes before source() changes: the page is the signal's.
    connect(texto_, &QTextBrowser::sourceChanged, this, [this](const QUrl& pagina) { AlCambiarPagina(pagina); });
    // The Close button has the reject role, so its click arrives as rejected; close() also deletes
    // a viewer marked WA_DeleteOnClose.
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::close);
}

bool TfrmAyuda::MostrarPagina(const QString& archivo)
{
    const QFileInfo pagina(archivo);
    // Checked before the browser is touched, so a bad path leaves the page on display as it was.
    if (!pagina.isFile() || !pagina.isReadable())
        return false;
    texto_->setSource(QUrl::fromLocalFile(pagina.absoluteFilePath()));
    return true;
}

QUrl TfrmAyuda::Pagina() const { return texto_->source(); }

void TfrmAyuda::AlCambiarPagina(const QUrl& pagina)
{
    const QString titulo = texto_->documentTitle();
    // A page titled "Ventas" gives "Ayuda - Ventas".
    setWindowTitle(titulo.isEmpty() ? QStringLiteral("Ayuda") : QStringLiteral("Ayuda - ") + titulo);
    // The button follows the new page's folder and is disabled where that folder has no index
    // file.
    indice_->setEnabled(QFileInfo(QFileInfo(pagina.toLocalFile()).dir().filePath(kIndice)).isFile());
}

bool AbrirPaginaAyuda(const QString& archivo)
{
    // A modal dialog blocks input to other windows, so it comes before the active window; the main
    // window serves when the application has no active one.
    QWidget* dueno = QApplication::activeModalWidget();
    if (!dueno)
        dueno = QApplication::activeWindow();
    if (!dueno)
        dueno = TAplicacion::VentanaPrincipal();
    // Help asked for from inside a viewer reuses it instead of opening a second viewer owned by
    // the first.
    auto* visor = qobject_cast<TfrmAyuda*>(dueno);
    if (!visor && dueno) {
        // Direct children only: a viewer that belongs to a dialog of this window is not taken.
        const QList<TfrmAyuda*> propios = dueno->findChildren<TfrmAyuda*>(QString(), Qt::FindDirectChildrenOnly);
        if (!propios.isEmpty())
            visor = propios.first();
    }
    if (!visor && !dueno)
        visor = visorSinDueno_;
    const bool nuevo = !visor;
    if (nuevo)
        visor = new TfrmAyuda(dueno);
    // On failure a viewer just built is deleted unseen, while one already open keeps its page.
    if (!visor->MostrarPagina(archivo)) {
        if (nuevo)
            delete visor;
        return false;
    }
    if (nuevo) {
        // Closing destroys the viewer, so the next request builds another; visorSinDueno_ turns
        // null by itself.
        visor->setAttribute(Qt::WA_DeleteOnClose);
        if (!dueno)
            visorSinDueno_ = visor;
    }
    visor->show();
    // A reused viewer may be open behind other windows.
    visor->raise();
    visor->activateWindow();
    return true;
}

}  // namespace framework
