#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class TfrmConfigureAppFE;
}

namespace ui {

// The certificate, private key and source identification the authorization library signs in
// with; they live in the library's configuration file, not here.
class TfrmConfigureAppFE : public QDialog {
    Q_OBJECT

public:
    explicit TfrmConfigureAppFE(QWidget* parent = nullptr);
    ~TfrmConfigureAppFE() override;

    // Stores the three values through the library. Raises infra::Exception, with the
    // offending control focused, when a file does not exist, and when the library does not
    // store them (the dialog then stays open with what the user typed).
    void GuardarConfiguracion();
    // The folder relative certificate and key paths are read from, as the library reads them.
    void setDirectorioTrabajo(const QString& directorio) { directorioTrabajo_ = directorio; }

    // Chooses a file to open: given the owner and the current text, the full path picked, or
    // an empty text when the user cancels. Replaceable so tests need no file dialog.
    using SelectorArchivo = std::function<QString(QWidget* propietario, const QString& actual)>;
    // Installs `selector` (an empty one restores the QFileDialog) and gives the previous one.
    static SelectorArchivo EstablecerSelectorArchivo(SelectorArchivo selector);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CargarConfiguracion();
    void Aceptar();
    void ProbarConexion();
    void ElegirArchivo(QLineEdit* control);

    std::unique_ptr<Ui::TfrmConfigureAppFE> ui_;
    QString directorioTrabajo_;
};

}  // namespace ui
