/*
 * Measures how wide a field's text can get and keeps the column widths of one grid. Minimums come
 * in through setMinimo. Each model reset or row insertion then leads to AjustarFilas, which widens
 * the content-following columns and does not narrow them. Resizes made here go through
 * Redimensionar, whose ajustando_ flag tells them from the user's; the user's are remembered in
 * delUsuario_, which exempts a column from fitting and selects what Guardar writes.
 */
#include "ui/AnchosColumnas.h"

#include "infra/Formatos.h"
#include "infra/ModeloDatos.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace ui {

namespace {

// The text's width with each digit drawn as the font's widest one.
int AnchoConDigitos(QString texto, const QFontMetrics& metricas)
{
    // Digits may differ in width in a proportional font, so the widest one makes the result hold
    // for any digits in the same places.
    QChar ancho = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metricas.horizontalAdvance(QLatin1Char(d)) > metricas.horizontalAdvance(ancho))
            ancho = QLatin1Char(d);
    for (QChar& c : texto)
        if (c.isDigit())
            c = ancho;
    return metricas.horizontalAdvance(texto);
}

}  // namespace

int AnchoFormato(const infra::CampoDatos& campo, const QFontMetrics& metricas)
{
    // Day, month, hour, minute and second all have two digits here, so a format without leading
    // zeros is also measured at its longest.
    if (campo.esFecha())
        return AnchoConDigitos(campo.mostrar(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58))), metricas);
    if (!campo.esNumerico() || campo.tipo == infra::CampoDatos::Tipo::Entero)
        return 0;
    // A decimal without a mask shows itself with up to four places.
    QString mascara =
        campo.displayFormat.isEmpty() ? infra::ArmarMaximo(11, 4) : campo.displayFormat.section(u';', 0, 0);
    // Every optional digit counts as present: "#,##0.00" is measured as "-0,000.00". Only the
    // mask's part before the first ";" is used, with the sign put in front.
    return AnchoConDigitos(QLatin1Char('-') + mascara.replace(u'#', u'0'), metricas);
}

int AnchoNumeroComprobante(const QFontMetrics& metricas)
{
    return AnchoConDigitos(QStringLiteral("W000000000000"), metricas);
}

AnchosColumnas::AnchosColumnas(QAbstractItemView& vista, QHeaderView& cabecera, const infra::ModeloDatos& modelo)
    : QObject(&vista), vista_(vista), cabecera_(cabecera), modelo_(modelo)
{
    // A column the user narrows below its minimum comes back to it; any other width he gives
    // is his.
    connect(&cabecera_, &QHeaderView::sectionResized, this, [this](int columna, int, int ancho) {
        // resizeSection emits this signal before it returns. Without the flag, a fitted column
        // would count as sized by the user and stop following its content.
        if (ajustando_)
            return;
        if (ancho < Minimo(columna))
            Redimensionar(columna, Minimo(columna));
        else
            delUsuario_.insert(columna);
    });
    connect(&modelo_, &QAbstractItemModel::modelReset, this, &AnchosColumnas::Ajustar);
    // The rows of a list read in parts widen it as they come.
    connect(&modelo_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int desde, int hasta) { AjustarFilas(desde, hasta); });
}

int AnchosColumnas::Margen() const
{
    // The item delegate leaves the focus margin plus one pixel on each side of the text; a space
    // is added as slack. With a margin of 2 and a space of 4 that is 2 * 3 + 4 = 10.
    return 2 * (vista_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &vista_) + 1) +
           vista_.fontMetrics().horizontalAdvance(QLatin1Char(' '));
}

void AnchosColumnas::Redimensionar(int columna, int ancho)
{
    ajustando_ = true;
    cabecera_.resizeSection(columna, ancho);
    ajustando_ = false;
}

void AnchosColumnas::setMinimo(int columna, int texto)
{
    // Stored with the margins in, so Minimo compares directly with section sizes.
    minimos_[columna] = texto + Margen();
    if (cabecera_.sectionSize(columna) < minimos_[columna])
        Redimensionar(columna, minimos_[columna]);
}

void AnchosColumnas::Ajustar() { AjustarFilas(0, modelo_.rowCount() - 1); }

void AnchosColumnas::AjustarFilas(int desde, int hasta)
{
    const QFontMetrics metricas = vista_.fontMetrics();
    for (int columna : std::as_const(alContenido_)) {
        if (delUsuario_.contains(columna) || cabecera_.isSectionHidden(columna))
            continue;
        // Each different text is measured once: the columns that follow their content repeat a
        // few values (types, states, customers) over many rows, and measuring is what costs.
        int texto = 0;
        QSet<QString> medidos;
        for (int fila = desde; fila <= hasta; ++fila) {
            const QString valor = modelo_.index(fila, columna).data().toString();
            if (!medidos.contains(valor)) {
                medidos.insert(valor);
                texto = std::max(texto, metricas.horizontalAdvance(valor));
            }
        }
        const int ancho = std::max(texto + Margen(), Minimo(columna));
        // Rows that arrive in parts are measured alone, so a batch of short texts must not shrink
        // what earlier rows needed.
        if (ancho > cabecera_.sectionSize(columna))
            Redimensionar(columna, ancho);
    }
}

QString AnchosColumnas::Guardar() const
{
    // Keyed by field name, not by position: "A=120;B=80".
    QStringList anchos;
    for (int columna = 0; columna < modelo_.columnCount(); ++columna)
        if (delUsuario_.contains(columna) && !cabecera_.isSectionHidden(columna))
            anchos << modelo_.columnas()[columna].campo.nombre + QLatin1Char('=') +
                          QString::number(cabecera_.sectionSize(columna));
    return anchos.join(QLatin1Char(';'));
}

void AnchosColumnas::Restaurar(const QString& texto)
{
    for (const QString& par : texto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int columna = modelo_.indice(par.section(QLatin1Char('='), 0, 0).trimmed());
        bool valido = false;
        const int ancho = par.section(QLatin1Char('='), 1).trimmed().toInt(&valido);
        if (columna < 0 || !valido || ancho <= 0 || cabecera_.isSectionHidden(columna))
            continue;
        // With a minimum of 50, "A=30" gives 50. The column is marked by hand because
        // Redimensionar silences the handler that would do it.
        Redimensionar(columna, std::max(ancho, Minimo(columna)));
        delUsuario_.insert(columna);
    }
}

}  // namespace ui
