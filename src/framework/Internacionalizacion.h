#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QObject;

namespace framework {

// Loads Qt's own Spanish texts (standard buttons, the print and file dialogs) into the
// application; false when the system lacks them, and the program then goes on in English there.
bool InstalarTraduccionesQt();

// Country codes of the installation.
constexpr int kPaisArgentina = 0;
constexpr int kPaisChile = 1;

// Adapts the texts of a window to the installation's country.
class TLocalizacion {
public:
    virtual ~TLocalizacion() = default;

    QWidget* ventana() const { return ventana_; }
    void setVentana(QWidget* ventana) { ventana_ = ventana; }

    // Window-specific changes; the windows that need them belong to another process
    // family of the suite, so none happen here.
    virtual void AjustarFormulario() {}
    virtual QString Traducir(const QString& texto) const { return texto; }
    // Translates the caption of `dueno` when it is a window and the texts of every object
    // it owns: actions (text and tool tip), group boxes, labels and check boxes (exact
    // classes), tab texts, the items of menus and combo boxes (exact classes) and the
    // tool tip of any other widget.
    virtual void TraducirComponentes(QObject* dueno);
    // The application title, then the window's components.
    virtual void Aplicar();

private:
    QPointer<QWidget> ventana_;
};

// Argentina: the suite's own wording.
class TLocalizaArg : public TLocalizacion {
public:
    void Aplicar() override;
};

// Chile: the first matching substitution of a fixed list.
class TLocalizaChile : public TLocalizacion {
public:
    QString Traducir(const QString& texto) const override;
    void Aplicar() override;
};

class TInternacionalizacion {
public:
    // The process's instance, freed when the application ends.
    static TInternacionalizacion& Instancia();

    void AplicarLocalizacion(QWidget* ventana, int codigoPais);
    void TraducirTexto(QString& texto);

    TLocalizacion* localizacion() const { return localizacion_.get(); }
    int codigoPais() const { return codigoPais_; }

private:
    std::unique_ptr<TLocalizacion> localizacion_;
    int codigoPais_ = kPaisArgentina;
};

// Called by every window when it is created and shown.
void AplicarLocalizacion(QWidget* ventana, int codigoPais);
// In a Chilean installation, replaces `texto` by its translation.
void TraducirTexto(QString& texto);

}  // namespace framework
