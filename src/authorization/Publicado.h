#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <type_traits>
#include <vector>

namespace authorization {

// The kinds of published property the records use, named after the original's type kinds:
// 32-bit and 64-bit integers, single-byte and wide texts.
enum class TTipoPropiedad { tkInteger, tkInt64, tkLString, tkWString };

class TPublicado;

// One published property: its declared name and kind and how to read and assign it. Values
// travel as int, qlonglong or QString according to the kind.
struct TPropiedad {
    QString nombre;
    TTipoPropiedad tipo;
    std::function<QVariant(const TPublicado&)> leer;
    std::function<void(TPublicado&, const QVariant&)> asignar;
};

// An object whose published properties the XML serializer walks in declaration order, as the
// original's type information lists them.
class TPublicado {
public:
    virtual ~TPublicado() = default;
    virtual QString ClassName() const = 0;
    virtual const std::vector<TPropiedad>& Propiedades() const = 0;
};

// A published object that owns items, written after its own properties.
class TColeccionPublicada : public TPublicado {
public:
    virtual int Count() const = 0;
    virtual const TPublicado& Item(int indice) const = 0;
    virtual TPublicado& AgregarItem() = 0;
    virtual void Clear() = 0;
};

// A property row from a getter and a setter of `T`.
template <class T, class G, class S>
TPropiedad Publicar(const char* nombre, TTipoPropiedad tipo, G (T::*leer)() const, void (T::*asignar)(S))
{
    using Valor = std::remove_cvref_t<S>;
    return {QString::fromLatin1(nombre), tipo,
            [leer](const TPublicado& o) { return QVariant::fromValue((static_cast<const T&>(o).*leer)()); },
            [asignar](TPublicado& o, const QVariant& v) { (static_cast<T&>(o).*asignar)(v.value<Valor>()); }};
}

// The runtime's text-to-integer conversions: decimal with an optional sign; anything else
// raises infra::EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& texto);
qint64 StrToInt64(const QString& texto);

}  // namespace authorization
