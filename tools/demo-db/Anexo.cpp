/*
 * Turns a voucher into the text annex stored with it, built from fixed-width lines that are found
 * by position. The emitter line comes first, then the header with the totals computed by the
 * voucher itself, then a line per item. Header and items share the same key of date, class, branch
 * and number. Because fields have no separators, a change in one width moves everything after it.
 */
#include "Anexo.h"

#include "Imagen.h"

#include <QStringList>

#include <algorithm>

namespace demodb {

namespace {

// Fixed-width record fields: texts left-aligned and blank-padded, numbers zero-padded.
QString texto(const QString& s, int ancho) { return s.toUpper().left(ancho).leftJustified(ancho); }
// The width is a minimum: a number with more digits is not cut and pushes the later fields to the
// right.
QString numero(qint64 n, int ancho) { return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0')); }
QString fecha(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
QString soloDigitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r.append(c);
    return r;
}

// Common start of the voucher header and the detail lines.
QString claveComprobante(const Comprobante& c)
{
    return fecha(c.emision.date()) + c.claseAfip() + QLatin1Char(' ') + numero(c.sucursal, 4) + numero(c.numero, 8) +
           numero(c.numero, 8);
}

QString lineaEmisor(const Comprobante& c)
{
    const Empresa& e = empresaDemo();
    return QLatin1Char('1') + soloDigitos(e.cuit) + texto(e.razonSocial, 60) + texto(e.domicilio, 60) +
           texto(e.ingresosBrutos, 20) + texto(e.inicioActividades, 10) + QStringLiteral("01") +
           c.emision.date().toString(QStringLiteral("yyyyMM"));
}

QString lineaCabecera(const Comprobante& c)
{
    // Rounds up, so one item beyond a full sheet makes a second one, and a voucher without items
    // still counts one.
    const int hojas = std::max<int>(1, (c.items.size() + kItemsPorHoja - 1) / kItemsPorHoja);
    const int alicuotas = (c.iva(kAlicuota21) != 0 ? 1 : 0) + (c.iva(kAlicuota105) != 0 ? 1 : 0);
    // The rate is kept as text and written with six implied decimals: 875.5 becomes 875500000,
    // then 0875500000 in its ten places.
    const qint64 cotizacion = qRound64(c.cotizacion.toDouble() * 1000000);
    const QDate vencimiento = c.vencimientos.isEmpty() ? c.emision.date() : c.vencimientos.first();
    QString l = QLatin1Char('2') + claveComprobante(c) + numero(hojas, 3) + numero(c.cliente.tipoDoc, 2) +
                numero(soloDigitos(c.cliente.documento).toLongLong(), 11) + texto(c.cliente.razonSocial, 30) +
                numero(c.total(), 15) + numero(0, 15) + numero(c.neto(), 15) +
                numero(c.iva(kAlicuota21) + c.iva(kAlicuota105), 15) + numero(0, 15) + numero(c.exento(), 15) +
                numero(0, 15) + numero(c.percepcion, 15) + numero(0, 15) + numero(0, 15) + numero(0, 15) +
                numero(condicionIvaAfip(c.cliente.condicionIva), 2) +
                (c.monedaLocal ? QStringLiteral("PES") : QStringLiteral("DOL")) + numero(cotizacion, 10) +
                numero(alicuotas, 1) + QLatin1Char(' ') + texto(c.cliente.domicilio, 40) +
                texto(descripcionCondicionIva(c.cliente.condicionIva), 30) + texto(QStringLiteral("Cta. Cte."), 16);
    // The fields so far add up to 346 characters, so the zeros begin at position 347. Any change
    // in a width above must keep this sum.
    Q_ASSERT(l.size() == kPosicionCae - 1);
    l += QString(kAnchoCaeVencimiento, QLatin1Char('0'));
    l += fecha(vencimiento);
    l += c.servDesde ? fecha(*c.servDesde) : numero(0, 8);
    l += c.servHasta ? fecha(*c.servHasta) : numero(0, 8);
    return texto(l, kLargoCabeceraComprobante);
}

QString lineaDetalle(const Comprobante& c, const Item& it)
{
    // Quantities carry five implied decimals and prices three: 4 units are 400000, and a price of
    // 1250000 cents is 12500000.
    return QLatin1Char('3') + claveComprobante(c) + numero(qint64(it.cantidad) * 100000, 12) + QStringLiteral("07") +
           numero(it.precio * 10, 16) + numero(0, 15) + numero(it.cantidad * it.precio * 10, 16) +
           numero(tasaAlicuota(it.alicuota), 4) + (it.alicuota == 0 ? QLatin1Char('E') : QLatin1Char('G')) +
           QLatin1Char(' ') + texto(it.descripcion, 75);
}

}  // namespace

QString anexoComprobante(const Comprobante& c)
{
    QStringList lineas{lineaEmisor(c), lineaCabecera(c)};
    for (const Item& it : c.items)
        lineas << lineaDetalle(c, it);
    return lineas.join(QStringLiteral("\r\n"));
}

}  // namespace demodb
