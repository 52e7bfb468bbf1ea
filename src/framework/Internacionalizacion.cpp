/*
 * Adapts on-screen texts in two separate ways: translators that put Qt's own texts into Spanish,
 * and a word substitution that gives the program's texts their Chilean wording. A single instance
 * per process remembers the country and holds one localization object, created on demand. Windows
 * go through AplicarLocalizacion, which also records the country, and loose texts through
 * TraducirTexto, which depends on that record. The translation of a window walks its actions and
 * child widgets and passes each text through Traducir.
 */
#include "framework/Internacionalizacion.h"

#include "infra/Trazas.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTranslator>

#include <memory>
#include <utility>

namespace framework {

namespace {

// The few texts of the print dialog that Qt's own Spanish catalogue leaves in English.
class TextosFaltantesQt : public QTranslator {
public:
    // No catalogue is loaded into this object, so the base class would call it empty, and Qt does
    // not announce a language change for an empty translator.
    bool isEmpty() const override { return false; }
    // The context is ignored: a listed text is translated wherever it is used in the application.
    QString translate(const char*, const char* texto, const char*, int) const override
    {
        static const std::pair<const char*, const char*> kTextos[] = {
            {"Pages", "Páginas"},
            {"Off", "Ninguna"},
            {"Long side binding", "Borde largo"},
            {"Short side binding", "Borde corto"},
        };
        for (const auto& [ingles, castellano] : kTextos)
            if (qstrcmp(texto, ingles) == 0)
                return QString::fromUtf8(castellano);
        // A null string means "not found", and Qt then asks the translators installed before this
        // one.
        return {};
    }
};

}  // namespace

bool InstalarTraduccionesQt()
{
    // One per process, living as long as the application.
    static QTranslator* qt = nullptr;
    // The pointer is set only after success, so a failed call can be repeated and a successful one
    // does not install the translators twice.
    if (qt)
        return true;
    auto traductor = std::make_unique<QTranslator>();
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Argentina), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(traductor.get()))
        return false;
    // Until here the unique_ptr deletes the translator on any failure.
    qt = traductor.release();
    // Installed last, asked first.
    QCoreApplication::installTranslator(new TextosFaltantesQt);
    return true;
}

namespace {

// Accepts only objects whose class is T itself. A qobject_cast would also accept subclasses; here
// a subclass of QLabel gives null and ends in the tool tip branch of TraducirComponentes.
template <typename T>
T* exacto(QObject* objeto)
{
    return objeto->metaObject() == &T::staticMetaObject ? static_cast<T*>(objeto) : nullptr;
}

// From → to, tried in this order; only the first pair found applies.
const std::pair<const char16_t*, const char16_t*> kSustitucionesChile[] = {
    {u"Bonificado", u"Descontado"},
    {u"bonificado", u"descontado"},
    {u"Bonificación", u"Descuento"},
    {u"bonificación", u"descuento"},
    {u"Concepto", u"Glosa"},
    {u"concepto", u"glosa"},
    {u"Bonific.", u"Descto."},
    {u"bonific.", u"descto."},
    {u"bonif.", u"descto."},
    {u"Bonif.", u"Descto."},
    {u"Bon.", u"Dto."},
    {u"bon.", u"dto."},
    {u"Leyendas", u"Glosas"},
    {u"leyendas", u"glosas"},
    {u"Leyenda", u"Glosa"},
    {u"leyenda", u"glosa"},
    {u"Conceptos", u"Glosas"},
    {u"conceptos", u"glosas"},
    {u"C.U.I.T.", u"R.U.T."},
    {u"C.&U.I.T.", u"R.&U.T."},
    {u"Provincia", u"Región"},
    {u"Teléfono", u"Fono"},
    {u"&Tel.", u"F&ono"},
    {u"el depósito", u"la bodega"},
    {u"El depósito", u"La bodega"},
    {u"un depósito", u"una bodega"},
    {u"del depósito", u"de la bodega"},
    {u"Depósito", u"Bodega"},
    {u"depósito", u"bodega"},
    {u"Fondos", u"Tesorería"},
    {u"fondos", u"tesorería"},
    {u"M&ozo", u"&Garzón"},
    {u"mozos", u"garzones"},
    {u"Mozos", u"Garzones"},
    {u"Mozo", u"Garzón"},
    {u"mozo", u"garzón"},
    {u"localidad", u"comuna"},
    {u"Localidad", u"Comuna"},
    {u"localidades", u"comunas"},
    {u"Localidades", u"Comunas"},
    {u"Loc.", u"Com."},
    {u"loc.", u"com."},
    {u"Prov.", u"Reg."},
    {u"prov.", u"reg."},
    {u"Clearing", u"Retención"},
    {u"clearing", u"retención"},
    {u"CLEARING", u"Retención"},
    {u"Adicionista", u"Cajero"},
    {u"punto de venta", u"número de caja"},
    {u"Punto de venta", u"Número de caja"},
    {u"Cajón de dinero abierto.", u"Gaveta de dinero abierta."},
};

}  // namespace

void TLocalizacion::TraducirComponentes(QObject* dueno)
{
    if (!dueno)
        return;
    // Reads a text, translates it and calls the setter only when the result differs, so unchanged
    // objects are not touched.
    const auto traducir = [this](auto* objeto, auto leer, auto escribir) {
        const QString antes = (objeto->*leer)();
        const QString despues = Traducir(antes);
        if (despues != antes)
            (objeto->*escribir)(despues);
    };

    if (auto* ventana = qobject_cast<QWidget*>(dueno); ventana && ventana->isWindow())
        traducir(ventana, &QWidget::windowTitle, &QWidget::setWindowTitle);

    // An action can be both owned by the window and an item of a menu: it is translated once.
    QSet<QAction*> traducidas;
    // The set matters because a second pass could apply a further pair to the result: "Provincia y
    // localidad" becomes "Región y localidad" the first time and would become "Región y comuna"
    // the next.
    const auto traducirAccion = [&](QAction* accion, bool conAyuda) {
        if (traducidas.contains(accion))
            return;
        traducidas.insert(accion);
        const QString ayuda = accion->toolTip();  // read first: it may follow the text
        traducir(accion, &QAction::text, &QAction::setText);
        const QString ayudaTraducida = Traducir(ayuda);
        if (conAyuda && ayudaTraducida != ayuda)
            accion->setToolTip(ayudaTraducida);
    };

    // The search is recursive, so actions owned by nested widgets are reached too.
    for (QAction* accion : dueno->findChildren<QAction*>())
        traducirAccion(accion, true);

    for (QWidget* w : dueno->findChildren<QWidget*>()) {
        if (auto* grupo = exacto<QGroupBox>(w)) {
            traducir(grupo, &QGroupBox::title, &QGroupBox::setTitle);
        } else if (auto* etiqueta = exacto<QLabel>(w)) {
            traducir(etiqueta, &QLabel::text, &QLabel::setText);
        } else if (auto* casilla = exacto<QCheckBox>(w)) {
            traducir(casilla, &QCheckBox::text, &QCheckBox::setText);
        } else if (auto* pestanas = exacto<QTabWidget>(w)) {
            for (int i = 0; i < pestanas->count(); ++i)
                pestanas->setTabText(i, Traducir(pestanas->tabText(i)));
        } else if (auto* menu = exacto<QMenu>(w)) {
            // A menu can list actions that are owned outside `dueno`, which the search above does
            // not find. Their tool tips are left as they are.
            for (QAction* item : menu->actions())
                traducirAccion(item, false);
        } else if (auto* combo = exacto<QComboBox>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, Traducir(combo->itemText(i)));
        } else {
            traducir(w, &QWidget::toolTip, &QWidget::setToolTip);
        }
    }
}

void TLocalizacion::Aplicar()
{
    const QString titulo = QGuiApplication::applicationDisplayName();
    const QString traducido = Traducir(titulo);
    if (traducido != titulo)
        QGuiApplication::setApplicationDisplayName(traducido);
    // The window is held by a QPointer, so one already destroyed arrives as null and is ignored.
    TraducirComponentes(ventana());
}

// Skips the title and component passes of the base class, since Traducir would give every text
// back unchanged.
void TLocalizaArg::Aplicar() { AjustarFormulario(); }

QString TLocalizaChile::Traducir(const QString& texto) const
{
    // The comparison is case-sensitive and looks anywhere in the text, inside words as well. One
    // call replaces a single occurrence of a single pair: in "Provincia y localidad" the pair for
    // "Provincia" comes first in the list, so "localidad" stays. The order of the list therefore
    // decides the result.
    for (const auto& [desde, hacia] : kSustitucionesChile) {
        const QString origen = QString::fromUtf16(desde);
        const qsizetype pos = texto.indexOf(origen);
        if (pos >= 0)
            return QString(texto).replace(pos, origen.size(), QString::fromUtf16(hacia));
    }
    return texto;
}

void TLocalizaChile::Aplicar()
{
    TLocalizacion::Aplicar();
    AjustarFormulario();
}

TInternacionalizacion& TInternacionalizacion::Instancia()
{
    // Freed from the application's destructor, while the traces can still be written.
    static TInternacionalizacion* unica = [] {
        qAddPostRoutine([] {
            infra::EscribirLogDepuracion(QStringLiteral("Finalizacion entre"),
                                         QStringLiteral("Uiniternacionalizacion"));
            // Assigning an empty object frees the localization and returns the country to
            // Argentina. The instance itself is not deleted, so a reference obtained earlier, or a
            // later call, still finds a valid object.
            Instancia() = TInternacionalizacion();
            infra::EscribirLogDepuracion(QStringLiteral("Finalizacion sali"), QStringLiteral("Uiniternacionalizacion"));
        });
        return new TInternacionalizacion;
    }();
    return *unica;
}

void TInternacionalizacion::AplicarLocalizacion(QWidget* ventana, int codigoPais)
{
    // Recorded even when no localization object exists yet, because TraducirTexto decides by it.
    codigoPais_ = codigoPais;
    // Chilean windows are only those of another process family of the suite; this
    // program's windows get the Chilean texts once a message has created the object.
    if (!localizacion_ && codigoPais == kPaisArgentina)
        localizacion_ = std::make_unique<TLocalizaArg>();
    if (localizacion_) {
        // The window must be set before Aplicar, which takes it from the object. The same object
        // serves one window after another.
        localizacion_->setVentana(ventana);
        localizacion_->Aplicar();
    }
}

void TInternacionalizacion::TraducirTexto(QString& texto)
{
    // Until a window has reported Chile the country is Argentina and the text stays as it came.
    if (codigoPais_ != kPaisChile)
        return;
    if (!localizacion_)
        localizacion_ = std::make_unique<TLocalizaChile>();
    texto = localizacion_->Traducir(texto);
}

void AplicarLocalizacion(QWidget* ventana, int codigoPais)
{
    TInternacionalizacion::Instancia().AplicarLocalizacion(ventana, codigoPais);
}

void TraducirTexto(QString& texto) { TInternacionalizacion::Instancia().TraducirTexto(texto); }

}  // namespace framework
