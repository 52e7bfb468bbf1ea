#pragma once

#include "infra/Importe.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace infra {

// Display mask of `total` digits with `decimales` decimals ("##,###,##0.00" for 11 and 2).
QString ArmarMascara(int total, int decimales);
// Largest value of `total` digits with `decimales` decimals, as text ("99999999.99" for 11 and 2).
QString ArmarMaximo(int total, int decimales);
// Decimals of a mask: the "0" or "#" right after its first ".", 0 without one.
int DecimalesDeMascara(const QString& mascara);
// A number shown through a display mask ("#", "0", ",", ".", and up to three ";" sections
// for positive, negative and zero values), with the program's fixed separators.
QString FormatearNumero(double valor, const QString& mascara);
// The same for an amount, rounded exactly (half away from zero) to the mask's decimals.
QString FormatearNumero(const Importe& valor, const QString& mascara);

// The company's number of decimals per kind of quantity, and the masks and largest values
// built from them.
class TFormatos {
public:
    struct Decimales {
        int cantidades = 2, importes = 2, unidades = 2, contables = 2, precios = 2, cotizacion = 2;
    };

    // Reads the decimals from the first row of the table "BRANUM" of the database object
    // registered under `databaseName`; fails with the table's error.
    TFormatos(const QString& databaseName, quint8 pais);
    TFormatos(const Decimales& decimales, quint8 pais);

    quint8 Pais() const { return pais_; }
    const Decimales& decimales() const { return dec_; }

    const QString& Cantidades() const { return cantidades_; }
    const QString& Importes() const { return importes_; }
    const QString& Unidades() const { return unidades_; }
    const QString& Contables() const { return contables_; }
    const QString& Precios() const { return precios_; }
    const QString& Cotizacion() const { return cotizacion_; }
    const QString& Cotizacion2() const { return cotizacion_; }
    QString FormatoFecha() const { return QStringLiteral("dd/mm/yyyy"); }

    long double MaxCantidades() const { return maxCantidades_; }
    long double MaxImportes() const { return maxImportes_; }
    long double MaxUnidades() const { return maxUnidades_; }
    long double MaxContables() const { return maxContables_; }
    long double MaxPrecios() const { return maxPrecios_; }
    long double MaxCotizacion() const { return maxCotizacion_; }
    long double MaxCotizacion2() const { return maxCotizacion_; }

private:
    void construir();

    quint8 pais_;
    Decimales dec_;
    QString cantidades_, importes_, unidades_, contables_, precios_, cotizacion_;
    long double maxCantidades_ = 0, maxImportes_ = 0, maxUnidades_ = 0, maxContables_ = 0, maxPrecios_ = 0,
                maxCotizacion_ = 0;
};

// How one field of a data model is shown and edited. Models declare their fields with a
// keyword ("importe", "unidad", ...) as display format; `TEdicion::AplicarFormatos`
// replaces the keywords with the company's masks.
struct CampoDatos {
    enum class Tipo { Texto, Entero, Flotante, Decimal, Fecha, FechaHora, Booleano };

    QString nombre;
    Tipo tipo = Tipo::Texto;
    QString displayFormat;
    QString editFormat;
    QString editMask;
    long double minimo = 0;
    long double maximo = 0;

    bool esNumerico() const { return tipo == Tipo::Entero || tipo == Tipo::Flotante || tipo == Tipo::Decimal; }
    bool esFecha() const { return tipo == Tipo::Fecha || tipo == Tipo::FechaHora; }
    // The value as the field shows it.
    QString mostrar(const QVariant& valor) const;
};

// The company's masks by keyword, for fields and edit controls.
class TEdicion {
public:
    explicit TEdicion(const TFormatos& formatos);

    // The result for an unknown keyword is the keyword itself in upper case.
    QString FormatoVisual(const QString& palabra) const;
    QString FormatoEdicion(const QString& palabra) const;
    QString ValorMaximo(const QString& palabra) const;

    void AplicarFormatos(std::vector<CampoDatos>& campos) const;
    void AplicarFormato(CampoDatos& campo) const;

private:
    struct Entrada {
        QString visual;
        QString edicion;
        QString maximo;
    };
    const Entrada* buscar(const QString& palabra) const;

    std::vector<std::pair<QString, Entrada>> entradas_;
};

}  // namespace infra
