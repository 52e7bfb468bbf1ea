/*
 * Does exact arithmetic on amounts counted in whole ten-thousandths: it reads them from decimal
 * text, writes them back, and rounds them to a number of places or through a percentage rate. Each
 * rounding runs through multiplicarDividir, which yields a count of kept places, and the caller
 * multiplies that by paso to return to ten-thousandths. The text side leans on the same path,
 * since texto trims what digitos writes and digitos first calls Redondeado.
 */
#include "infra/Importe.h"

#include <QRegularExpression>

namespace infra {

namespace {

constexpr qint64 potencia10(int n)
{
    qint64 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// a * m / d rounded as `modo` says, for m >= 0 and d > 0. The product is never formed
// whole, so amounts up to 10^14 units times a rate do not overflow.
qint64 multiplicarDividir(qint64 a, qint64 m, qint64 d, Importe::Redondeo modo)
{
    const bool negativo = a < 0;
    const qint64 absoluto = negativo ? -a : a;
    // Splitting a by d gives the same quotient as a * m / d: for 12345, 1 and 100 it is 123 with
    // remainder 45, and half away from zero leaves 123.
    const qint64 parcial = (absoluto % d) * m;
    qint64 cociente = (absoluto / d) * m + parcial / d;
    const qint64 resto = parcial % d;
    if (resto != 0) {
        switch (modo) {
        case Importe::Redondeo::MitadAfuera:
            if (2 * resto >= d)
                ++cociente;
            break;
        case Importe::Redondeo::Abajo:
            // The quotient is a magnitude, so going down means growing it for a negative amount:
            // -12345 over 100 gives -124.
            if (negativo)
                ++cociente;
            break;
        case Importe::Redondeo::Arriba:
            if (!negativo)
                ++cociente;
            break;
        }
    }
    return negativo ? -cociente : cociente;
}

// The size of the last place kept with `decimales` decimals, in ten-thousandths.
qint64 paso(int decimales)
{
    Q_ASSERT(decimales >= 0 && decimales <= Importe::kDecimales);
    return potencia10(Importe::kDecimales - decimales);
}

}  // namespace

std::optional<Importe> Importe::Leer(const QString& texto)
{
    static const QRegularExpression decimal(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]{0,4}))?$"));
    const QRegularExpressionMatch m = decimal.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 entero = m.captured(2).toLongLong(&ok);
    // 10^14 units are 10^18 ten-thousandths, which still fit in a qint64.
    if (!ok || entero > Q_INT64_C(100000000000000))
        return std::nullopt;
    // Padding on the right gives the decimals their weight: "52.5" becomes 520000 + 5000.
    const qint64 cantidad =
        entero * potencia10(kDecimales) + m.captured(3).leftJustified(kDecimales, u'0').toLongLong();
    return DeDiezmilesimos(m.captured(1).isEmpty() ? cantidad : -cantidad);
}

QString Importe::texto() const
{
    QString r = digitos(kDecimales);
    while (r.endsWith(u'0'))
        r.chop(1);
    if (r.endsWith(u'.'))
        r.chop(1);
    return negativo() ? u'-' + r : r;
}

QString Importe::digitos(int decimales) const
{
    const int propios = qMin(decimales, kDecimales);
    const qint64 unidades = Redondeado(propios).absoluto().diezmilesimos();
    QString r = QString::number(unidades / potencia10(kDecimales));
    if (decimales > 0) {
        // For 1234.50 and 2 decimals, 5000 / 100 gives 50; places beyond four are filled with
        // zeros.
        const qint64 fraccion = unidades % potencia10(kDecimales) / paso(propios);
        r += u'.' + QStringLiteral("%1").arg(fraccion, propios, 10, QLatin1Char('0')) +
             QString(decimales - propios, u'0');
    }
    return r;
}

Importe Importe::Redondeado(int decimales, Redondeo modo) const
{
    const qint64 p = paso(decimales);
    return DeDiezmilesimos(multiplicarDividir(diezmilesimos_, 1, p, modo) * p);
}

Importe Importe::PorTasa(Tasa tasa, int decimales, Redondeo modo) const
{
    // The rate is a factor of ten-thousandths: 2100 hundredths of a percent are 0.2100.
    const qint64 p = paso(decimales);
    // Moving the rate's sign to the amount keeps the factor non-negative without changing the
    // result's sign, so the directed roundings stay correct. 100 at 21 % is 1000000 * 2100 /
    // 1000000 = 2100 cents.
    const qint64 signo = tasa.centesimos < 0 ? -1 : 1;
    return DeDiezmilesimos(
        multiplicarDividir(signo * diezmilesimos_, signo * tasa.centesimos, potencia10(kDecimales) * p, modo) * p);
}

Importe Importe::EntreTasa(Tasa tasa, int decimales, Redondeo modo) const
{
    Q_ASSERT(tasa.centesimos != 0);
    const qint64 p = paso(decimales);
    const qint64 signo = tasa.centesimos < 0 ? -1 : 1;
    // The inverse of PorTasa: 21 at 21 % to 2 decimals is 210000 * 100 / 2100 = 10000 cents, that
    // is 100.
    return DeDiezmilesimos(
        multiplicarDividir(signo * diezmilesimos_, potencia10(decimales), signo * tasa.centesimos, modo) * p);
}

}  // namespace infra
