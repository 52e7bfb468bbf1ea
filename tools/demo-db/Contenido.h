#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <variant>

namespace demodb {

// An exact amount written as decimal text ("12100.50").
struct Decimal {
    QString texto;
};

// A column value: NULL, text, integer, exact amount or date and time.
using Valor = std::variant<std::monostate, QString, qint64, Decimal, QDateTime>;

// One row to insert: the table and its columns in order.
struct Fila {
    QString tabla;
    QList<QPair<QString, Valor>> campos;
};

struct Cliente {
    QString codigo;  // "000000" for the occasional customer
    QString razonSocial;
    int tipoDoc = 80;  // 80 CUIT, 96 DNI, 99 none
    QString documento;
    QString email;
    QString domicilio;
    QString condicionIva;  // the suite's code (COND_IVA): "RI", "MT", "EX", "CF", "NC"
    std::optional<int> alicuotaNoCategorizado;
};

// What a VAT condition code of the demo stands for: the authority's id (the installation's
// default CondicionesIvaAfip) and the text printed on vouchers. An unknown code gives 0 and
// the code itself.
int condicionIvaAfip(const QString& codigo);
QString descripcionCondicionIva(const QString& codigo);
// Customers of these conditions receive letter A vouchers (Ley 27.618); the others, B.
bool recibeLetraA(const QString& codigo);

// A line of the voucher; `alicuota` is the suite's rate code, 0 for an exempt line.
struct Item {
    QString descripcion;
    int cantidad = 1;
    qint64 precio = 0;  // cents
    int alicuota = 1;
};

// A voucher as the invoicing process leaves it, with the state the authorization reached.
struct Comprobante {
    QString tComp;  // "FAC", "N/D", "N/C"
    QChar letra;
    int sucursal = 1;
    qint64 numero = 0;
    int talonario = 0;
    QDateTime emision;
    Cliente cliente;
    bool conGva38 = true;  // occasional customer only
    QString vendedor;
    QList<Item> items;
    qint64 percepcion = 0;  // cents, rate code 90
    std::optional<QDate> servDesde;
    std::optional<QDate> servHasta;
    QList<QDate> vencimientos;
    bool electronico = true;
    std::optional<QString> estado;  // nullopt is NULL
    qint64 lote = 0;
    QString cae;
    std::optional<QDate> vtoCae;
    QString motivo;
    QString moNoCred;
    QString filler;
    int cantImp = 0;
    bool monedaLocal = true;
    QString cotizacion = QStringLiteral("1");

    QString nComp() const;
    QString claseAfip() const;  // "01", "06", "02", ...
    qint64 neto() const;
    qint64 exento() const;
    qint64 iva(int alicuota) const;
    qint64 total() const;
    int unidades() const;
};

// Rate of a suite VAT code in hundredths of a percent (2100 = 21 %); 0 for others.
int tasaAlicuota(int codigo);
// Cents as decimal text with two decimals.
QString textoImporte(qint64 centavos);
// The start of a day. Stored dates carry no time zone, so they are handled in UTC,
// where no day lacks its midnight and no conversion touches the clock.
QDateTime medianoche(const QDate& d);
// A date as SQLite keeps it: ISO text "yyyy-mm-dd hh:mm:ss".
QString fechaSqlite(const QDateTime& d);
// Lot number of a send time: days since 30/12/1899 times 1,000,000.
qint64 numeroLote(const QDateTime& envio);

inline constexpr int kAlicuota21 = 1;
inline constexpr int kAlicuota105 = 2;
inline constexpr int kCodigoPercepcion = 90;

// The password kept hex-encoded in gva16.clave_mail of the demo company.
inline constexpr char kClaveMailDemo[] = "Demo.2024";

struct Empresa {
    QString razonSocial;
    QString cuit;
    QString domicilio;
    QString ingresosBrutos;
    QString inicioActividades;
};
const Empresa& empresaDemo();

// Class of the book of a voucher type: "FAC", "DEB" for "N/D", "CRE" for "N/C".
QString claseTalonario(const QString& tComp);
// Talonario of an electronic book of the demo: point of sale 1 or 2, class "FAC",
// "DEB" or "CRE", letter A or B.
int talonarioDemo(int sucursal, const QString& clase, QChar letra);
// The demo customers of gva14.
QList<Cliente> clientesDemo();

// Rows of every table except the vouchers (gva12, gva12de, gva38, gva42, gva46).
// `imagenFondo` is the background picture path of the book that has one.
QList<Fila> filasReferencia(const QString& imagenFondo);
// The demo vouchers, dated around `hoy` (pending ones on the last days).
QList<Comprobante> comprobantesDemo(const QDate& hoy);
// The rows that store one voucher; without `conImagen` its image and annex are NULL.
QList<Fila> filasComprobante(const Comprobante& c, bool conImagen = true);
// Pending copies of the demo's last FAC A 0001, numbered on after it up to `hasta`: a backlog
// of consecutive vouchers of one series.
QList<Fila> copiasUltimaFacturaA(int hasta, const QDate& hoy = QDate::currentDate());
// Reference rows followed by the rows of every demo voucher.
QList<Fila> contenidoDemo(const QString& imagenFondo, const QDate& hoy);

}  // namespace demodb
