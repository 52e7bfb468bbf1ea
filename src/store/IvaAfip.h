#pragma once

#include "infra/Importe.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace store {

// The installation settings that translate the suite's VAT data for the authority, with
// the defaults our schema and demo data follow.
inline constexpr char kColumnaCondicionIva[] = "COND_IVA";
inline constexpr char kCondicionesIvaAfip[] = "RI=1;EX=4;CF=5;MT=6;NC=7;PE=8;CE=9;LI=10;MS=13;NA=15;MP=16";
inline constexpr char kAlicuotasIvaAfip[] = "1=5:21;2=4:10.5;3=6:27;4=8:5;5=9:2.5;6=3:0";

// The "code=value" elements of the list setting `parametro`, joined by ";"; raises
// infra::Exception naming the setting and the element when one has no code, or a value that
// `valorValido` refuses (`ejemplo` shows the right form).
QList<std::pair<QString, QString>> ElementosParametro(const QString& texto, const char* parametro, const char* ejemplo,
                                                      const std::function<bool(const QString&)>& valorValido);

// The customer column that holds the VAT condition (ColumnaCondicionIva), the same in gva14
// and gva38. It goes into the pending statement, so only a plain name is taken: letters,
// digits and underscores, not starting with a digit; anything else raises infra::Exception.
QString LeerColumnaCondicionIva(const QString& nombre);

// The customers' VAT conditions as the authority's ids (CondicionesIvaAfip): "code=id"
// joined by ";", the codes compared without case or surrounding blanks.
class CondicionesIva {
public:
    // Raises infra::Exception naming the setting when `texto` is not such a list.
    explicit CondicionesIva(const QString& texto = QString::fromLatin1(kCondicionesIvaAfip));
    // The authority's id of a stored condition; none for an empty or unknown one.
    std::optional<int> Afip(const QString& condicion) const;

private:
    QHash<QString, int> ids_;
};

// A VAT line of a voucher (gva42): the suite's rate code and its amount.
struct LineaIva {
    int codigo = 0;
    infra::Importe importe;
};

// The suite's VAT rate codes as the authority's VAT ids and percentages (AlicuotasIvaAfip):
// "code=id:percent" joined by ";" ("1=5:21;2=4:10.5").
class AlicuotasIva {
public:
    // Raises infra::Exception naming the setting when `texto` is not such a list.
    explicit AlicuotasIva(const QString& texto = QString::fromLatin1(kAlicuotasIvaAfip));

    struct Reparto {
        QString alicuotas;  // "Id:BaseImp:Importe" per rate joined by ";"; empty without lines
        QString problema;   // why the lines cannot be told per rate; empty when they can
    };
    // Splits the net `neto` among the voucher's VAT lines (`iva` is what they add up to), lines of
    // one authority id together. One rate takes the whole net; with several, each base is its
    // amount over its percentage to the cent, and the rounding goes to the largest base, or a line
    // whose base its amount does not give (0 %, or no amount) takes what the others leave. Every
    // amount must stay its rate on its base within a cent, as the library checks.
    Reparto Repartir(const std::vector<LineaIva>& lineas, infra::Importe neto, infra::Importe iva) const;

private:
    struct Alicuota {
        int id = 0;
        infra::Tasa tasa;
    };
    QHash<int, Alicuota> alicuotas_;
};

}  // namespace store
