/*
 * Builds number masks and largest values from the configured decimals, and formats numbers and
 * dates with them. TFormatos takes the decimals from its caller or from a table, then derives one
 * mask and one maximum per kind of number. TEdicion files these under keywords, and AplicarFormato
 * replaces the keyword in a field's displayFormat with the real mask, which CampoDatos::mostrar
 * later uses. Both FormatearNumero versions share FormatearDigitos and differ in how they round. A
 * field should go through AplicarFormato once, since a second pass would take its mask for a
 * keyword.
 */
#include "infra/Formatos.h"

#include "infra/CB4TableBR.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <functional>

namespace infra {

// The total counts the integer places, the point and the decimals. For 11 and 2 that leaves 8
// integer places: "##,###,##0.00".
QString ArmarMascara(int total, int decimales)
{
    QString mascara = QStringLiteral("0.") + QString(decimales, QLatin1Char('0'));
    // With one integer place or less, the fixed "0" is enough.
    if (total - decimales - 1 < 2)
        return mascara;
    const int lugares = total - decimales - 2;
    for (int posicion = 2; posicion < 2 + lugares; ++posicion) {
        // Positions count integer digits from the right, so the comma goes in before the 4th, 7th
        // and 10th.
        if (posicion % 3 == 1)
            mascara.prepend(QLatin1Char(','));
        mascara.prepend(QLatin1Char('#'));
    }
    return mascara;
}

QString ArmarMaximo(int total, int decimales)
{
    // 11 and 2 give "99999999.99": eight nines, the point and two more, the same places as the
    // mask.
    const QString texto = QString(std::max(0, total - decimales - 1), QLatin1Char('9')) + QLatin1Char('.') +
                          QString(std::max(0, decimales), QLatin1Char('9'));
    // Through a number, as the largest value is one.
    return QString::number(texto.toDouble(), 'f', std::max(0, decimales));
}

// Counts digit places after the first point and stops at another character, so "0.00;(0.00)" gives
// 2. Without a point the result is 0.
int DecimalesDeMascara(const QString& mascara)
{
    const int punto = mascara.indexOf(QLatin1Char('.'));
    if (punto < 0)
        return 0;
    int n = 0;
    for (int i = punto + 1; i < mascara.size() && (mascara[i] == QLatin1Char('0') || mascara[i] == QLatin1Char('#'));
         ++i)
        ++n;
    return n;
}

namespace {

// `digitos(n)` gives the absolute value rounded to n decimals, as "1234.50".
QString FormatearDigitos(bool negativo, const std::function<QString(int decimales)>& digitos, const QString& mascara)
{
    // Sections are for positive, negative and zero values. A filled negative section brings its
    // own sign: -12.5 with "0.00;(0.00)" gives "(12.50)", so no minus is added.
    const QStringList secciones = mascara.split(QLatin1Char(';'));
    QString seccion = secciones.value(0);
    bool signo = negativo;
    if (negativo && secciones.size() > 1 && !secciones[1].isEmpty()) {
        seccion = secciones[1];
        signo = false;
    }

    // Literal text around the digit places stays as it is.
    int primero = -1, ultimo = -1;
    for (int i = 0; i < seccion.size(); ++i) {
        const QChar c = seccion[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (primero < 0)
                primero = i;
            ultimo = i;
        }
    }
    // A section without digit places is plain text and replaces the number altogether.
    if (primero < 0)
        return seccion;
    const QString prefijo = seccion.left(primero);
    const QString sufijo = seccion.mid(ultimo + 1);
    const QString cuerpo = seccion.mid(primero, ultimo - primero + 1);

    const int punto = cuerpo.indexOf(QLatin1Char('.'));
    const QString entera = punto < 0 ? cuerpo : cuerpo.left(punto);
    const QString fraccion = punto < 0 ? QString() : cuerpo.mid(punto + 1);
    // Both "0" and "#" allow a decimal, but just "0" demands one: with "0.0#", 1.5 gives "1.5" and
    // 1 gives "1.0".
    const int maxDec = static_cast<int>(fraccion.count(QLatin1Char('0')) + fraccion.count(QLatin1Char('#')));
    const int minDec = static_cast<int>(fraccion.count(QLatin1Char('0')));
    const int minEnt = static_cast<int>(entera.count(QLatin1Char('0')));
    // One comma anywhere in the integer part turns grouping on; its position does not matter.
    const bool miles = entera.contains(QLatin1Char(','));

    // Rounding comes before the zero test, so -0.004 with "0.00" counts as zero and shows "0.00"
    // without a minus.
    const QString redondeado = digitos(maxDec);
    const bool cero = std::all_of(redondeado.cbegin(), redondeado.cend(),
                                  [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    // The zero section is returned as written, not applied as a mask.
    if (cero && secciones.size() > 2 && !secciones[2].isEmpty())
        return secciones[2];
    if (cero)
        signo = false;

    QString ent = redondeado.section(QLatin1Char('.'), 0, 0);
    QString dec = maxDec > 0 ? redondeado.section(QLatin1Char('.'), 1, 1) : QString();
    while (dec.size() > minDec && dec.endsWith(QLatin1Char('0')))
        dec.chop(1);
    // Without a "0" in the integer part, 0.5 with "#.00" shows ".50".
    if (ent == QLatin1String("0") && minEnt == 0)
        ent.clear();
    while (ent.size() < minEnt)
        ent.prepend(QLatin1Char('0'));
    // Runs from right to left, so an inserted comma does not shift the places still to come:
    // "1234567" becomes "1234,567" and then "1,234,567".
    if (miles)
        for (int i = ent.size() - 3; i > 0; i -= 3)
            ent.insert(i, QLatin1Char(','));

    QString texto = ent;
    if (!dec.isEmpty())
        texto += QLatin1Char('.') + dec;
    // The minus goes next to the digits, after the prefix: "$ 0.00" shows "$ -5.00".
    return prefijo + (signo ? QStringLiteral("-") : QString()) + texto + sufijo;
}

}  // namespace

QString FormatearNumero(double valor, const QString& mascara)
{
    return FormatearDigitos(
        valor < 0,
        [valor](int decimales) {
            // std::round takes halves away from zero, so 0.125 with two decimals gives "0.13". The
            // sign travels apart, hence fabs.
            const double escala = std::pow(10.0, decimales);
            return QString::number(std::round(std::fabs(valor) * escala) / escala, 'f', decimales);
        },
        mascara);
}

// The digits come from the Importe itself, with no double in between.
QString FormatearNumero(const Importe& valor, const QString& mascara)
{
    return FormatearDigitos(
        valor.negativo(), [&valor](int decimales) { return valor.digitos(decimales); }, mascara);
}

TFormatos::TFormatos(const Decimales& decimales, quint8 pais) : pais_(pais), dec_(decimales) { construir(); }

// Takes the decimals from the first record of BRANUM, and must fill dec_ before construir reads
// it.
TFormatos::TFormatos(const QString& databaseName, quint8 pais) : pais_(pais)
{
    TCB4TableBR tabla;
    tabla.setDatabaseName(databaseName);
    tabla.setTableName(QStringLiteral("BRANUM"));
    tabla.open();
    tabla.first();
    auto entero = [&tabla](const char* campo) { return tabla.value(QString::fromLatin1(campo)).toInt(); };
    dec_.cantidades = entero("CANTIDADES");
    dec_.importes = entero("IMPORTES");
    dec_.unidades = entero("UNIDADES");
    dec_.contables = entero("CONTABLES");
    dec_.precios = entero("PRECIOS");
    dec_.cotizacion = entero("COTIZACION");
    tabla.close();
    construir();
}

// Derives every mask and maximum from dec_, so it has to run again if those decimals change.
void TFormatos::construir()
{
    cantidades_ = ArmarMascara(11, dec_.cantidades);
    importes_ = ArmarMascara(11, dec_.importes);
    unidades_ = ArmarMascara(11, dec_.unidades);
    contables_ = ArmarMascara(11, dec_.contables);
    precios_ = ArmarMascara(11, dec_.precios);
    cotizacion_ = ArmarMascara(11, dec_.cotizacion);

    auto maximo = [](int total, int decimales) {
        return std::strtold(ArmarMaximo(total, decimales).toLatin1().constData(), nullptr);
    };
    maxImportes_ = maximo(11, dec_.importes);
    maxUnidades_ = maximo(11, dec_.unidades);
    maxContables_ = maximo(11, dec_.contables);
    maxPrecios_ = maximo(11, dec_.precios);
    // The rate's maximum uses 14 places but its mask 11. With 4 decimals the maximum has nine
    // integer digits and the mask six; formatting still writes them all, since a mask does not cut
    // integer digits.
    maxCotizacion_ = maximo(14, dec_.cotizacion);
    maxCantidades_ = maximo(11, dec_.cantidades);
}

namespace {

// The edit mask: the display mask without thousands separators, cut before its first ";".
QString mascaraEdicion(const QString& visual)
{
    QString e = visual.section(QLatin1Char(';'), 0, 0);
    e.remove(QLatin1Char(','));
    return e;
}

QString textoMaximo(long double valor, int decimales)
{
    return QString::number(static_cast<double>(valor), 'f', decimales);
}

}  // namespace

// Fills the keyword table. Most entries derive the edit mask and the maximum from the display
// mask; times and percentages have fixed ones.
TEdicion::TEdicion(const TFormatos& f)
{
    const auto& d = f.decimales();
    auto agregar = [this](const char* palabra, const QString& visual, const QString& edicion, const QString& maximo) {
        entradas_.push_back({QString::fromLatin1(palabra), Entrada{visual, edicion, maximo}});
    };
    auto deMascara = [&agregar](const char* palabra, const QString& visual, long double max, int dec) {
        agregar(palabra, visual, mascaraEdicion(visual), textoMaximo(max, dec));
    };
    deMascara("CANTIDAD", f.Cantidades(), f.MaxCantidades(), d.cantidades);
    agregar("HORA", QStringLiteral("hh:nn"), QStringLiteral("HORA"), QStringLiteral("HORA"));
    deMascara("IMPORTE", f.Importes(), f.MaxImportes(), d.importes);
    deMascara("PRECIO", f.Precios(), f.MaxPrecios(), d.precios);
    deMascara("COTIZ", f.Cotizacion(), f.MaxCotizacion(), d.cotizacion);
    deMascara("UNIDAD", f.Unidades(), f.MaxUnidades(), d.unidades);
    agregar("PORCEN", QStringLiteral("##0.00"), QStringLiteral("##0.00"), QStringLiteral("999.99"));

    // Prices and amounts per unit take the mask with more decimals of the two.
    auto mezcla = [&](const char* palabra, const QString& otra, long double maxOtra, int decOtra) {
        // Mask and maximum are chosen separately. With 4 unit decimals and 2 price decimals,
        // PREUNI takes the unit mask, but its maximum is the price's 99999999.99, larger than
        // 999999.9999. On equal decimals the unit mask stays.
        const bool otraGana = DecimalesDeMascara(f.Unidades()) < DecimalesDeMascara(otra);
        const QString visual = otraGana ? otra : f.Unidades();
        const bool maxOtraGana = maxOtra > f.MaxUnidades();
        agregar(palabra, visual, mascaraEdicion(visual),
                maxOtraGana ? textoMaximo(maxOtra, decOtra) : textoMaximo(f.MaxUnidades(), d.unidades));
    };
    mezcla("PREUNI", f.Precios(), f.MaxPrecios(), d.precios);
    deMascara("IMPORCONTA", f.Contables(), f.MaxContables(), d.contables);
    // With an empty mask, mostrar gives the value's own text.
    agregar("COTIZCONTA", QString(), QString(), QStringLiteral("0"));
    mezcla("IMPUNI", f.Importes(), f.MaxImportes(), d.importes);
}

const TEdicion::Entrada* TEdicion::buscar(const QString& palabra) const
{
    // The keywords are stored in upper case, so the search ignores the caller's case.
    const QString clave = palabra.toUpper();
    // Bound by reference so that the address returned is that of the stored entry; it holds while
    // entradas_ is unchanged.
    for (const auto& [nombre, entrada] : entradas_)
        if (nombre == clave)
            return &entrada;
    return nullptr;
}

// A word that is not in the table comes back in upper case, so a field may carry a numeric mask
// such as "##0.000" in place of a keyword.
QString TEdicion::FormatoVisual(const QString& palabra) const
{
    const Entrada* e = buscar(palabra);
    return e ? e->visual : palabra.toUpper();
}

QString TEdicion::FormatoEdicion(const QString& palabra) const
{
    const Entrada* e = buscar(palabra);
    return e ? e->edicion : palabra.toUpper();
}

QString TEdicion::ValorMaximo(const QString& palabra) const
{
    const Entrada* e = buscar(palabra);
    return e ? e->maximo : palabra.toUpper();
}

void TEdicion::AplicarFormato(CampoDatos& campo) const
{
    if (campo.esFecha()) {
        campo.displayFormat =
            campo.displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : FormatoVisual(campo.displayFormat);
        // An edit mask already set on the field is kept.
        if (campo.editMask.isEmpty())
            campo.editMask = QStringLiteral("00/00/0000");
    } else if (campo.esNumerico()) {
        // Copied because displayFormat is overwritten below while the keyword is needed for three
        // lookups.
        const QString palabra = campo.displayFormat;
        if (campo.tipo == CampoDatos::Tipo::Flotante) {
            // The range is symmetric: PORCEN gives -999.99 to 999.99. Text that does not start
            // with a number reads as 0.
            const long double maximo = std::strtold(ValorMaximo(palabra).toLatin1().constData(), nullptr);
            campo.minimo = -maximo;
            campo.maximo = maximo;
        }
        campo.editFormat = FormatoEdicion(palabra);
        campo.displayFormat = FormatoVisual(palabra);
    }
}

void TEdicion::AplicarFormatos(std::vector<CampoDatos>& campos) const
{
    for (CampoDatos& campo : campos)
        AplicarFormato(campo);
}

QString CampoDatos::mostrar(const QVariant& valor) const
{
    if (valor.isNull())
        return QString();
    if (esFecha()) {
        const QDateTime dt = valor.toDateTime();
        // The suite's masks write the month "mm" and the minutes "nn".
        QString formato = displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : displayFormat;
        // Months must be converted first. In the other order, the minutes of "hh:nn" would become
        // "mm" and then "MM", the month.
        formato.replace(QLatin1String("mm"), QLatin1String("MM"));
        formato.replace(QLatin1String("nn"), QLatin1String("mm"));
        // A value that is no date is shown as its own text.
        return dt.isValid() ? dt.toString(formato) : valor.toString();
    }
    if (esNumerico() && !displayFormat.isEmpty()) {
        // Stored decimals are shown from their exact text, whatever their size.
        if (tipo == Tipo::Decimal)
            if (const std::optional<Importe> importe = Importe::Leer(valor.toString()))
                return FormatearNumero(*importe, displayFormat);
        // Also reached by a Decimal whose text Importe::Leer could not read.
        return FormatearNumero(valor.toDouble(), displayFormat);
    }
    return valor.toString();
}

}  // namespace infra
