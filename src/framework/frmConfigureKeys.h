#pragma once

#include "framework/FrmAncestroProceso.h"
#include "session/ConfigureKeys.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <memory>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TfrmConfigureKeys;
}

namespace framework {

// The windows' action lists as the shortcut service takes them.
QList<session::ListaAcciones> Listas(const QList<TActionList*>& listas);

// Lists the actions of the calling window with their keys, lets the user assign or clear
// them, and saves the changes in the shortcut table; can also put the defaults back for
// that window or for every window of the system.
class TfrmConfigureKeys : public TfrmAncestroProceso {
    Q_OBJECT

public:
    // Columns of lbxAcciones; only the description and the key are shown.
    enum Columna { lbxColModificado, lbxColArticulo, dxColDesc, dxColShortCut, dxColAccion };

    TfrmConfigureKeys(QWidget* propietario, const QString& claveFormulario, const QList<TActionList*>& listas);
    ~TfrmConfigureKeys() override;

    QAction* actValoresAnteriores = nullptr;
    QAction* actValoresAnteriorSistema = nullptr;

    QTreeWidget* lbxAcciones() const;
    QTabWidget* PageControl() const;
    const QString& ClaveLlamador() const { return claveLlamador_; }

    // Removes every row and adds one per visible tag-0 action, keys as the table has them.
    void CargarArbol();
    // The combination a key press gives in the tree; empty when the key is not one that
    // can be assigned (Delete without modifiers and F1 included).
    static QKeySequence Combinacion(int tecla, Qt::KeyboardModifiers modificadores);
    // Gives the focused row the combination; raises infra::Exception when another row has it.
    void AsignarCombinacion(const QKeySequence& combinacion);
    // Empties the key of the focused row (Delete).
    void BorrarTecla();
    void RestaurarVentana();  // actValoresAnteriores
    void RestaurarSistema();  // actValoresAnteriorSistema

    void Grabar() override;
    void CancelarEdicion() override;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The save routine GrabarCambios runs inside its transaction.
    void GrabarFilas();
    void Restaurar(const QString& clave);
    bool TeclaDelArbol(QKeyEvent* evento);

    std::unique_ptr<Ui::TfrmConfigureKeys> ui_;
    QString claveLlamador_;
    QList<TActionList*> listas_;
};

}  // namespace framework
