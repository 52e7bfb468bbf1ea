#include "store/IvaAfip.h"

#include "infra/Excepciones.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace store {

namespace {

constexpr Diezmilesimos kCentavo = 100;

// a / b rounded half away from zero, for b > 0.
qint64 dividir(qint64 a, qint64 b)
{
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

}  // namespace

QList<std::pair<QString, QString>> ElementosParametro(const QString& texto, const char* parametro, const char* ejemplo,
                                                      const std::function<bool(const QString&)>& valorValido)
{
    QList<std::pair<QString, QString>> r;
    for (const QString& elemento : texto.split(u';', Qt::SkipEmptyParts)) {
        if (elemento.trimmed().isEmpty())
            continue;
        const QString codigo = elemento.section(u'=', 0, 0).trimmed();
        const QString valor = elemento.section(u'=', 1).trimmed();
        if (!elemento.contains(u'=') || codigo.isEmpty() || !valorValido(valor))
            throw infra::Exception(
                QStringLiteral("El parámetro %1 de la instalación no es válido en \"%2\": cada elemento es "
                               "código=%3, separados por punto y coma.")
                    .arg(QLatin1String(parametro), elemento.trimmed(), QString::fromUtf8(ejemplo)));
        r.append({codigo, valor});
    }
    return r;
}

QString LeerColumnaCondicionIva(const QString& nombre)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString columna = nombre.trimmed();
    if (!identificador.match(columna).hasMatch())
        throw infra::Exception(
            QStringLiteral("El parámetro ColumnaCondicionIva de la instalación (\"%1\") no es un nombre de columna: "
                           "solo se admiten letras, dígitos y guiones bajos, sin empezar por un dígito.")
                .arg(nombre));
    return columna;
}

CondicionesIva::CondicionesIva(const QString& texto)
{
    const auto entero = [](const QString& v) {
        bool ok = false;
        const int id = v.toInt(&ok);
        return ok && id > 0 && id < 100;
    };
    for (const auto& [codigo, id] :
         ElementosParametro(texto, "CondicionesIvaAfip", "condición de la A.F.I.P. (por ejemplo RI=1)", entero))
        ids_.insert(codigo.toUpper(), id.toInt());
}

std::optional<int> CondicionesIva::Afip(const QString& condicion) const
{
    const auto id = ids_.constFind(condicion.trimmed().toUpper());
    if (id == ids_.cend())
        return std::nullopt;
    return *id;
}

std::optional<Diezmilesimos> LeerImporte(const QString& texto)
{
    static const QRegularExpression decimal(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]{0,4}))?$"));
    const QRegularExpressionMatch m = decimal.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const Diezmilesimos entero = m.captured(2).toLongLong(&ok);
    if (!ok || entero > Q_INT64_C(100000000000000))
        return std::nullopt;
    const Diezmilesimos importe = entero * 10000 + m.captured(3).leftJustified(4, u'0').toLongLong();
    return m.captured(1).isEmpty() ? importe : -importe;
}

QString TextoImporte(Diezmilesimos importe)
{
    const Diezmilesimos absoluto = importe < 0 ? -importe : importe;
    QString texto = QString::number(absoluto / 10000);
    QString fraccion = QStringLiteral("%1").arg(absoluto % 10000, 4, 10, QLatin1Char('0'));
    while (fraccion.endsWith(u'0'))
        fraccion.chop(1);
    if (!fraccion.isEmpty())
        texto += u'.' + fraccion;
    return importe < 0 ? u'-' + texto : texto;
}

AlicuotasIva::AlicuotasIva(const QString& texto)
{
    // id:percent, the percent with up to two decimals.
    const auto leer = [](const QString& v) -> std::optional<Alicuota> {
        bool ok = false;
        const int id = v.section(u':', 0, 0).trimmed().toInt(&ok);
        const std::optional<Diezmilesimos> tasa = LeerImporte(v.section(u':', 1));
        if (!ok || id <= 0 || v.count(u':') != 1 || !tasa || *tasa < 0 || *tasa > 1000000 || *tasa % 100 != 0)
            return std::nullopt;
        return Alicuota{id, int(*tasa / 100)};
    };
    for (const auto& [codigo, valor] : ElementosParametro(texto, "AlicuotasIvaAfip",
                                                  "alícuota de la A.F.I.P.:porcentaje (por ejemplo 1=5:21)",
                                                  [&](const QString& v) { return leer(v).has_value(); })) {
        bool ok = false;
        const int c = codigo.toInt(&ok);
        const Alicuota a = *leer(valor);
        const bool otroPorcentaje = std::any_of(alicuotas_.cbegin(), alicuotas_.cend(), [&](const Alicuota& x) {
            return x.id == a.id && x.centesimos != a.centesimos;
        });
        if (!ok || otroPorcentaje)
            throw infra::Exception(QStringLiteral("El parámetro AlicuotasIvaAfip de la instalación no es válido en "
                                                  "\"%1=%2\": %3.")
                                       .arg(codigo, valor,
                                            ok ? QStringLiteral("otra alícuota de la A.F.I.P. con el mismo número "
                                                                "tiene otro porcentaje")
                                               : QStringLiteral("el código de alícuota es un número")));
        alicuotas_.insert(c, a);
    }
}

AlicuotasIva::Reparto AlicuotasIva::Repartir(const std::vector<LineaIva>& lineas, Diezmilesimos neto,
                                             Diezmilesimos iva) const
{
    struct Grupo {
        Alicuota alicuota;
        Diezmilesimos importe = 0;
        Diezmilesimos base = 0;
    };
    const auto problema = [](const QString& texto) { return Reparto{QString(), texto}; };
    std::vector<Grupo> grupos;
    Diezmilesimos suma = 0;
    for (const LineaIva& l : lineas) {
        const auto a = alicuotas_.constFind(l.codigo);
        if (a == alicuotas_.cend())
            return problema(
                QStringLiteral("la alícuota %1 no figura en AlicuotasIvaAfip de la instalación").arg(l.codigo));
        auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& x) { return x.alicuota.id == a->id; });
        if (g == grupos.end())
            g = grupos.insert(grupos.end(), Grupo{*a});
        g->importe += l.importe;
        suma += l.importe;
    }
    if (grupos.empty())
        return {};
    if (std::llabs(suma - iva) >= kCentavo)
        return problema(
            QStringLiteral("suman %1 y el IVA del comprobante es %2").arg(TextoImporte(suma), TextoImporte(iva)));

    // What the library checks: each amount is its rate on its base within a cent.
    const auto cuadra = [](const Grupo& g) {
        const long double calculado = static_cast<long double>(g.base) * g.alicuota.centesimos / 10000;
        return std::fabs(calculado - static_cast<long double>(g.importe)) <= kCentavo;
    };
    if (grupos.size() == 1) {
        grupos[0].base = neto;
    } else {
        Grupo* resto = nullptr;  // the line whose base is what the others leave
        Diezmilesimos bases = 0;
        for (Grupo& g : grupos) {
            if (g.alicuota.centesimos == 0 || g.importe == 0) {
                if (resto)
                    return problema(QStringLiteral("más de una alícuota (al 0 % o sin importe) no tiene una base que "
                                                   "se deduzca de su importe"));
                resto = &g;
                continue;
            }
            g.base = dividir(g.importe * 100, g.alicuota.centesimos) * kCentavo;
            bases += g.base;
        }
        const Diezmilesimos diferencia = neto - bases;
        if (resto) {
            if (diferencia < 0)
                return problema(
                    QStringLiteral("las bases de las demás alícuotas suman %1 y superan el neto gravado %2")
                        .arg(TextoImporte(bases), TextoImporte(neto)));
            resto->base = diferencia;
        } else {
            // Amounts rounded to the cent give bases a few cents off; the largest base takes the
            // difference while its amount still is its rate on it.
            Grupo& mayor = *std::max_element(grupos.begin(), grupos.end(),
                                             [](const Grupo& x, const Grupo& y) { return x.base < y.base; });
            mayor.base += diferencia;
            if (!cuadra(mayor))
                return problema(QStringLiteral("las bases que dan sus importes suman %1 y el neto gravado es %2")
                                    .arg(TextoImporte(bases), TextoImporte(neto)));
        }
    }

    QStringList entradas;
    for (const Grupo& g : grupos) {
        if (!cuadra(g))
            return problema(QStringLiteral("el %1 % de la base %2 no da el importe %3")
                                .arg(TextoImporte(Diezmilesimos(g.alicuota.centesimos) * 100), TextoImporte(g.base),
                                     TextoImporte(g.importe)));
        entradas << QStringLiteral("%1:%2:%3").arg(g.alicuota.id).arg(TextoImporte(g.base), TextoImporte(g.importe));
    }
    return {entradas.join(u';'), QString()};
}

}  // namespace store
