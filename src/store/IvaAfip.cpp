/*
 * Reads the installation's VAT parameters and splits a voucher's net amount into the taxable base
 * of each rate. ElementosParametro cuts a parameter into code and value pairs for both
 * CondicionesIva and AlicuotasIva, whose constructors raise on a bad element. Repartir then uses
 * the rates table: it groups the voucher's lines by the authority's id, derives each base from its
 * VAT amount, fits the bases to the net and checks every one. Its problems come back as text in
 * the result instead of being raised.
 */
#include "store/IvaAfip.h"

#include "infra/Excepciones.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace store {

namespace {

using infra::Importe;
using infra::kCentavo;
using Redondeo = infra::Importe::Redondeo;

}  // namespace

// Elements come back in the order written, repeats included. Blank ones, as after a closing
// semicolon, are skipped; the first invalid one raises, quoting it and the expected form.
QList<std::pair<QString, QString>> ElementosParametro(const QString& texto, const char* parametro, const char* ejemplo,
                                                      const std::function<bool(const QString&)>& valorValido)
{
    QList<std::pair<QString, QString>> r;
    for (const QString& elemento : texto.split(u';', Qt::SkipEmptyParts)) {
        if (elemento.trimmed().isEmpty())
            continue;
        const QString codigo = elemento.section(u'=', 0, 0).trimmed();
        // Takes everything after the first equals sign: "1=5:21" gives the code "1" and the value
        // "5:21".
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

// Returns the name trimmed. Blanks inside, quotes, dots and accented letters are refused, so the
// result is one plain identifier.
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
    // Accepts whole numbers from 1 to 99.
    const auto entero = [](const QString& v) {
        bool ok = false;
        const int id = v.toInt(&ok);
        return ok && id > 0 && id < 100;
    };
    for (const auto& [codigo, id] :
         ElementosParametro(texto, "CondicionesIvaAfip", "condición de la A.F.I.P. (por ejemplo RI=1)", entero))
        ids_.insert(codigo.toUpper(), id.toInt());
}

// Looks up the condition trimmed and in capitals, the form the constructor stores: " ri " finds
// "RI". An unknown condition gives no value, and the caller decides what that means.
std::optional<int> CondicionesIva::Afip(const QString& condicion) const
{
    const auto id = ids_.constFind(condicion.trimmed().toUpper());
    if (id == ids_.cend())
        return std::nullopt;
    return *id;
}

AlicuotasIva::AlicuotasIva(const QString& texto)
{
    // id:percent, the percent with up to two decimals.
    const auto leer = [](const QString& v) -> std::optional<Alicuota> {
        bool ok = false;
        const int id = v.section(u':', 0, 0).trimmed().toInt(&ok);
        // The rate must lie between 0 and 100 (1000000 ten-thousandths) and equal itself rounded
        // to two decimals. The missing-value test comes before those that dereference it.
        const std::optional<Importe> tasa = Importe::Leer(v.section(u':', 1));
        if (!ok || id <= 0 || v.count(u':') != 1 || !tasa || tasa->negativo() ||
            *tasa > Importe::DeDiezmilesimos(1000000) || *tasa != tasa->Redondeado(2))
            return std::nullopt;
        // Ten-thousandths become hundredths of a percent: 21 is 210000, stored as 2100. The
        // two-decimal check above makes this division exact.
        return Alicuota{id, infra::Tasa{tasa->diezmilesimos() / 100}};
    };
    for (const auto& [codigo, valor] :
         ElementosParametro(texto, "AlicuotasIvaAfip", "alícuota de la A.F.I.P.:porcentaje (por ejemplo 1=5:21)",
                            [&](const QString& v) { return leer(v).has_value(); })) {
        bool ok = false;
        const int c = codigo.toInt(&ok);
        // Has a value here because ElementosParametro has already passed the same text through
        // `leer`.
        const Alicuota a = *leer(valor);
        // Several local codes may share an id, but only at one percentage, since Repartir merges
        // them under a single rate: "1=5:21;2=5:21" is accepted, "1=5:21;2=5:10" is not.
        const bool otroPorcentaje = std::any_of(alicuotas_.cbegin(), alicuotas_.cend(), [&](const Alicuota& x) {
            return x.id == a.id && x.tasa.centesimos != a.tasa.centesimos;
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

// The result holds either the entries or the text of a problem; with no lines, both are empty.
AlicuotasIva::Reparto AlicuotasIva::Repartir(const std::vector<LineaIva>& lineas, Importe neto, Importe iva) const
{
    struct Grupo {
        Alicuota alicuota;
        Importe importe;
        Importe base;
    };
    const auto problema = [](const QString& texto) { return Reparto{QString(), texto}; };
    std::vector<Grupo> grupos;
    Importe suma;
    for (const LineaIva& l : lineas) {
        const auto a = alicuotas_.constFind(l.codigo);
        if (a == alicuotas_.cend())
            return problema(
                QStringLiteral("la alícuota %1 no figura en AlicuotasIvaAfip de la instalación").arg(l.codigo));
        // Grouped by the authority's id, not the local code, so two codes with one id end up in a
        // single entry.
        auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& x) { return x.alicuota.id == a->id; });
        // insert may move the vector's contents, so `g` is taken again from what it returns.
        if (g == grupos.end())
            g = grupos.insert(grupos.end(), Grupo{*a, {}, {}});
        g->importe += l.importe;
        suma += l.importe;
    }
    if (grupos.empty())
        return {};
    // A difference of one whole cent is already refused here, while `cuadra` below still accepts
    // one.
    if ((suma - iva).absoluto() >= kCentavo)
        return problema(QStringLiteral("suman %1 y el IVA del comprobante es %2").arg(suma.texto(), iva.texto()));

    // What the library checks: each amount is its rate on its base within a cent. The exact
    // product lies between its rounding down and its rounding up, so both bounds hold exactly.
    const auto cuadra = [](const Grupo& g) {
        // With an amount of 21.00 at 21 %, a base of 100.03 gives 21.0063 and passes; 100.05 gives
        // 21.0105, over 21.01, and fails.
        return g.base.PorTasa(g.alicuota.tasa, Importe::kDecimales, Redondeo::Abajo) >= g.importe - kCentavo &&
               g.base.PorTasa(g.alicuota.tasa, Importe::kDecimales, Redondeo::Arriba) <= g.importe + kCentavo;
    };
    // A single rate takes the whole net as its base, with no rounding from a division; the final
    // check still tests it.
    if (grupos.size() == 1) {
        grupos[0].base = neto;
    } else {
        Grupo* resto = nullptr;  // the line whose base is what the others leave
        Importe bases;
        for (Grupo& g : grupos) {
            // No base can be worked out from a zero rate or a zero amount, so that group gets the
            // remainder. Two such groups would leave the split undetermined.
            if (g.alicuota.tasa.centesimos == 0 || g.importe.esCero()) {
                if (resto)
                    return problema(QStringLiteral("más de una alícuota (al 0 % o sin importe) no tiene una base que "
                                                   "se deduzca de su importe"));
                resto = &g;
                continue;
            }
            // The amount divided by its rate: 21.00 at 21 % gives a base of 100.00.
            g.base = g.importe.EntreTasa(g.alicuota.tasa, 2, Redondeo::MitadAfuera);
            bases += g.base;
        }
        const Importe diferencia = neto - bases;
        if (resto) {
            if (diferencia.negativo())
                return problema(QStringLiteral("las bases de las demás alícuotas suman %1 y superan el neto gravado %2")
                                    .arg(bases.texto(), neto.texto()));
            // With a net of 150.00 and 100.00 taken by the 21 % group, the 0 % group gets 50.00.
            resto->base = diferencia;
        } else {
            // Amounts rounded to the cent give bases a few cents off; the largest base takes the
            // difference while its amount still is its rate on it.
            Grupo& mayor = *std::max_element(grupos.begin(), grupos.end(),
                                             [](const Grupo& x, const Grupo& y) { return x.base < y.base; });
            // Two bases of 100.00 against a net of 200.03 leave 0.03, and the first of them
            // becomes 100.03. After this the bases add up exactly to the net.
            mayor.base += diferencia;
            if (!cuadra(mayor))
                return problema(QStringLiteral("las bases que dan sus importes suman %1 y el neto gravado es %2")
                                    .arg(bases.texto(), neto.texto()));
        }
    }

    QStringList entradas;
    for (const Grupo& g : grupos) {
        // Also tests a remainder given to a group with a rate but no amount: at 21 %, a base of
        // 0.04 passes (0.0084) and 0.05 does not (0.0105).
        if (!cuadra(g))
            return problema(QStringLiteral("el %1 % de la base %2 no da el importe %3")
                                .arg(Importe::DeDiezmilesimos(g.alicuota.tasa.centesimos * 100).texto(), g.base.texto(),
                                     g.importe.texto()));
        // Each entry is id:base:amount, in the order the ids first appeared in the lines.
        entradas << QStringLiteral("%1:%2:%3").arg(g.alicuota.id).arg(g.base.texto(), g.importe.texto());
    }
    return {entradas.join(u';'), QString()};
}

}  // namespace store
