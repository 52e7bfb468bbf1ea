#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QTextBrowser;
class QToolButton;
class QWidget;

namespace framework {

// A window's help context: a TFrmAncestroInicial's own, any other window's "ContextoAyuda"
// property; a window without one takes its owner's. 0 when no window of the chain has one.
int ContextoAyudaDe(const QWidget* ventana);
// The help context of a window that is not a TFrmAncestroInicial (a plain dialog).
void AsignarContextoAyuda(QWidget* ventana, int contexto);

// The guide's viewer: a page of the guide with its links, back and forward, the index, and the
// page in the system's browser for those who want to print it or search it.
class TfrmAyuda : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAyuda(QWidget* parent = nullptr);

    // False, and nothing shown, when the file cannot be read.
    bool MostrarPagina(const QString& archivo);
    QUrl Pagina() const;
    QTextBrowser* Texto() const { return texto_; }

private:
    void AlCambiarPagina(const QUrl& pagina);

    QTextBrowser* texto_ = nullptr;
    QToolButton* indice_ = nullptr;
    QToolButton* atras_ = nullptr;
    QToolButton* adelante_ = nullptr;
};

// Shows `archivo`, a page of the guide, in the viewer of the window in use (the modal one when
// there is one, so that it is not blocked), opening a viewer there when it has none. False when
// the page cannot be read.
bool AbrirPaginaAyuda(const QString& archivo);

}  // namespace framework
