#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace infra {

// A percentage rate in hundredths of a percent: 2100 is 21 %, 1050 is 10.5 %.
struct Tasa {
    qint64 centesimos = 0;
};

// An amount of money held exactly as a whole count of ten-thousandths, the precision the
// suite's currency fields are read with. Nothing goes through a binary fraction: sums are
// exact, and every step that drops digits (a rate, a division, a mask) says how it rounds.
class Importe {
public:
    static constexpr int kDecimales = 4;

    enum class Redondeo {
        MitadAfuera,  // half away from zero, as the suite rounds amounts
        Abajo,        // towards minus infinity
        Arriba,       // towards plus infinity
    };

    constexpr Importe() = default;
    static constexpr Importe DeDiezmilesimos(qint64 cantidad)
    {
        Importe i;
        i.diezmilesimos_ = cantidad;
        return i;
    }
    // "[-]digits[.digits]" with up to four decimals and blanks around, as stored decimals are
    // written; none for any other text or for more than 10^14 units.
    static std::optional<Importe> Leer(const QString& texto);

    constexpr qint64 diezmilesimos() const { return diezmilesimos_; }
    constexpr bool esCero() const { return diezmilesimos_ == 0; }
    constexpr bool negativo() const { return diezmilesimos_ < 0; }
    constexpr Importe absoluto() const
    {
        return DeDiezmilesimos(diezmilesimos_ < 0 ? -diezmilesimos_ : diezmilesimos_);
    }

    // The shortest decimal text: "1000", "52.5", "-0.0001".
    QString texto() const;
    // The absolute value with exactly `decimales` decimals, rounded half away from zero when
    // fewer than four: "1234.50" for 2. No sign, no separators.
    QString digitos(int decimales) const;

    // Rounded to `decimales` (0 to 4) decimals.
    Importe Redondeado(int decimales, Redondeo modo = Redondeo::MitadAfuera) const;
    // This amount times `tasa`, rounded to `decimales` (0 to 4) decimals.
    Importe PorTasa(Tasa tasa, int decimales, Redondeo modo) const;
    // The amount that `tasa` turns into this one, rounded to `decimales` (0 to 4) decimals;
    // `tasa` must not be zero.
    Importe EntreTasa(Tasa tasa, int decimales, Redondeo modo) const;

    constexpr Importe operator-() const { return DeDiezmilesimos(-diezmilesimos_); }
    constexpr Importe& operator+=(Importe otro)
    {
        diezmilesimos_ += otro.diezmilesimos_;
        return *this;
    }
    constexpr Importe& operator-=(Importe otro)
    {
        diezmilesimos_ -= otro.diezmilesimos_;
        return *this;
    }
    friend constexpr Importe operator+(Importe a, Importe b) { return a += b; }
    friend constexpr Importe operator-(Importe a, Importe b) { return a -= b; }
    friend constexpr auto operator<=>(Importe a, Importe b) = default;
    friend constexpr bool operator==(Importe a, Importe b) = default;

private:
    qint64 diezmilesimos_ = 0;
};

// One cent, the authority's tolerance between an amount and its rate on its base.
inline constexpr Importe kCentavo = Importe::DeDiezmilesimos(100);

}  // namespace infra
