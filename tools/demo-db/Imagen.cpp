/*
 * Builds the print image of a voucher as XML text. imagenComprobante works out the number of
 * sheets and, for each sheet and copy, asks hoja for the lines; hoja composes them as lists of
 * fields placed by column on a page 80 columns wide. The text stays in Unicode until a field is
 * written, when textoOem turns it into CP850 codes and escapar protects the XML characters. The
 * helpers in between set widths, borders and number formats, so the frame lines up only while
 * their column numbers agree.
 */
#include "Imagen.h"

#include "Errores.h"
#include "emission/Cp850.h"

#include <QHash>

#include <QStringList>
#include <algorithm>

namespace demodb {

namespace {

constexpr int kAncho = 80;

// A piece of text on a line. pos is its first column, counted from 1; atributos is ready-made XML
// pasted into the tag as it stands, so it must begin with a space when it is not empty.
struct Campo {
    int pos;
    QString valor;
    QString nombre = QString();
    QString atributos = QString();
};
using Renglon = QList<Campo>;

QString repetir(QChar c, int n) { return QString(n, c); }

// The image is printed in capitals, as the suite's forms are.
QString mayusculas(const QString& s) { return s.toUpper(); }

QString ajustar(const QString& s, int ancho) { return s.left(ancho); }
// Cut first and padded afterwards, so the result has exactly ancho characters and cannot run into
// the border to its right.
QString derecha(const QString& s, int ancho) { return s.left(ancho).rightJustified(ancho); }

QString fechaTexto(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Amounts as the suite shows them: "," between thousands, "." before the cents.
QString importeTexto(qint64 centavos)
{
    QString entero = QString::number(centavos / 100);
    // Goes from right to left so that an inserted comma does not move the places still to visit.
    // 123456789 cents give "1234567", then "1234,567" at 4 and "1,234,567" at 1; with the cents
    // the result is "1,234,567.89".
    for (int i = entero.size() - 3; i > 0; i -= 3)
        entero.insert(i, QLatin1Char(','));
    return QStringLiteral("%1.%2").arg(entero).arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

QString escapar(QString s)
{
    // The ampersand goes first; replaced later, it would also hit the one in "&lt;" and turn it
    // into "&amp;lt;".
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

const QChar kVertical(0x2502);
const QChar kHorizontal(0x2500);

// A line framed by the two outer borders.
Renglon enMarco(Renglon campos)
{
    campos.prepend({1, QString(kVertical)});
    campos.append({kAncho, QString(kVertical)});
    return campos;
}

// A horizontal rule across the full width, returned as a single field at column 1. cruces holds
// columns counted from 1 while the string is indexed from 0, hence pos - 1: the crossing for
// column 9 goes to s[8].
Renglon separador(QChar izquierda, const QList<int>& cruces, QChar cruce, QChar derecha)
{
    QString s = repetir(kHorizontal, kAncho);
    s[0] = izquierda;
    s[kAncho - 1] = derecha;
    for (int pos : cruces)
        s[pos - 1] = cruce;
    return {{1, s}};
}

// Columns of the item grid: quantity, description, unit price, rate, amount.
const QList<int> kColumnas = {9, 46, 59, 66};

Renglon renglonItem(const QString& cantidad, const QString& descripcion, const QString& precio, const QString& tasa,
                    const QString& importe, const QString& atributos = QString())
{
    // The widths follow from kColumnas: the description starts at 10 and takes 36 characters, up
    // to 45, just before the border at 46. The amount takes 67 to 78. Moving a border means
    // changing kColumnas, this list and renglonVacio together.
    return enMarco({{2, derecha(cantidad, 6), {}, atributos},
                    {9, QString(kVertical)},
                    {10, ajustar(descripcion, 36), {}, atributos},
                    {46, QString(kVertical)},
                    {47, derecha(precio, 11), {}, atributos},
                    {59, QString(kVertical)},
                    {60, derecha(tasa, 6), {}, atributos},
                    {66, QString(kVertical)},
                    {67, derecha(importe, 12), {}, atributos}});
}

Renglon renglonVacio()
{
    return enMarco(
        {{9, QString(kVertical)}, {46, QString(kVertical)}, {59, QString(kVertical)}, {66, QString(kVertical)}});
}

Renglon renglonTotal(const QString& leyenda, qint64 centavos, const QString& atributos = QString())
{
    // The amount uses the same column and width as the item amounts, so totals line up under them.
    return enMarco({{47, leyenda, {}, atributos}, {67, derecha(importeTexto(centavos), 12), {}, atributos}});
}

QString tituloComprobante(const Comprobante& c)
{
    if (c.tComp == QLatin1String("N/D"))
        return QStringLiteral("NOTA DE DÉBITO");
    if (c.tComp == QLatin1String("N/C"))
        return QStringLiteral("NOTA DE CRÉDITO");
    // Any type other than the two notes is titled as an invoice.
    return QStringLiteral("FACTURA");
}

QString tasaTexto(int alicuota)
{
    // The rate comes in hundredths of a percent: 1050 is printed as "10.50" and 2100 as "21.00". A
    // zero rate is shown as a word instead of a number.
    const int tasa = tasaAlicuota(alicuota);
    return tasa == 0 ? QStringLiteral("EXENTO")
                     : QStringLiteral("%1.%2").arg(tasa / 100).arg(tasa % 100, 2, 10, QLatin1Char('0'));
}

// Composes one copy of one sheet from top to bottom: heading, customer, item grid, totals or
// continuation notice, authorization line and footer. The order of the appends is the order on
// paper.
QList<Renglon> hoja(const Comprobante& c, int pagina, int paginas, const QString& copia)
{
    const Empresa& e = empresaDemo();
    const Cliente& cli = c.cliente;
    const QString negrita = QStringLiteral(" NEGR=\"SI\"");
    QList<Renglon> r;

    r << Renglon{{1, copia, QStringLiteral("COPIA"), QStringLiteral(" NEGR=\"SI\" COMP=\"EXP\"")}};
    // The pieces add up to 80 columns: 1 + 39 + 1 + 3 + 1 + 34 + 1. The two junctions fall on
    // columns 41 and 45, where the box around the letter has its sides in the next line.
    r << Renglon{{1, QString(QChar(0x250C)) + repetir(kHorizontal, 39) + QChar(0x252C) + repetir(kHorizontal, 3) +
                         QChar(0x252C) + repetir(kHorizontal, 34) + QChar(0x2510)}};
    r << enMarco({{3, mayusculas(e.razonSocial), QStringLiteral("EMPRESA"), negrita},
                  {41, QString(kVertical)},
                  {43, QString(c.letra), QStringLiteral("LETRA"), negrita},
                  {45, QString(kVertical)},
                  {47, tituloComprobante(c), QStringLiteral("TITULO"), negrita}});
    // The five characters at column 41 close the letter box, covering 41 to 45. The address is cut
    // to 37 characters and so ends at 39, before that corner.
    r << enMarco(
        {{3, ajustar(mayusculas(e.domicilio), 37)},
         {41, QString(QChar(0x2514)) + repetir(kHorizontal, 3) + QChar(0x2518)},
         {47,
          QStringLiteral("N° %1-%2").arg(c.sucursal, 4, 10, QLatin1Char('0')).arg(c.numero, 8, 10, QLatin1Char('0')),
          QStringLiteral("NUMERO"), negrita}});
    r << enMarco({{3, QStringLiteral("IVA RESPONSABLE INSCRIPTO")},
                  {47, QStringLiteral("FECHA: ") + fechaTexto(c.emision.date()), QStringLiteral("FECHA")}});
    r << enMarco({{3, QStringLiteral("CUIT: ") + e.cuit}, {47, QStringLiteral("ING. BRUTOS: ") + e.ingresosBrutos}});
    r << enMarco({{3, QStringLiteral("COMPROBANTE COD. ") + c.claseAfip()},
                  {47, QStringLiteral("INICIO DE ACTIVIDADES: ") + e.inicioActividades}});
    r << separador(QChar(0x251C), {}, kHorizontal, QChar(0x2524));
    r << enMarco({{3, QStringLiteral("SEÑOR(ES): ") + mayusculas(cli.razonSocial), QStringLiteral("RAZON_SOCI")},
                  {52, (cli.tipoDoc == 80 ? QStringLiteral("CUIT: ") : QStringLiteral("DOC.: ")) + cli.documento,
                   QStringLiteral("DOCUMENTO")}});
    r << enMarco({{3, QStringLiteral("DOMICILIO: ") + ajustar(mayusculas(cli.domicilio), 38)}});
    r << enMarco({{3, QStringLiteral("IVA: ") + mayusculas(descripcionCondicionIva(cli.condicionIva))},
                  {52, QStringLiteral("COND. VENTA: CTA. CTE.")}});
    // Without due dates the voucher falls due on its day of issue; with several, the first in the
    // list is printed.
    const QDate vencimiento = c.vencimientos.isEmpty() ? c.emision.date() : c.vencimientos.first();
    r << enMarco({{3, QStringLiteral("VENDEDOR: ") + c.vendedor},
                  {52, QStringLiteral("VENCIMIENTO: ") + fechaTexto(vencimiento)}});
    // The period line appears when both service dates are present, so such vouchers have one line
    // more per sheet.
    if (c.servDesde && c.servHasta)
        r << enMarco({{3, QStringLiteral("PERIODO FACTURADO DESDE:")},
                      {28, fechaTexto(*c.servDesde), QStringLiteral("@FD")},
                      {40, QStringLiteral("HASTA:")},
                      {47, fechaTexto(*c.servHasta), QStringLiteral("@FH")}});
    r << separador(QChar(0x251C), kColumnas, QChar(0x252C), QChar(0x2524));
    r << renglonItem(QStringLiteral("CANT."), QStringLiteral("DESCRIPCION"), QStringLiteral("P. UNITARIO"),
                     QStringLiteral("% IVA"), QStringLiteral("IMPORTE"), negrita);
    r << separador(QChar(0x251C), kColumnas, QChar(0x253C), QChar(0x2524));

    // Sheet 1 shows items 0 to 11 and sheet 2 items 12 to 23. Past the last item the loop goes on
    // with empty rows, which keeps the grid the same height on a sheet that is not full.
    const int desde = (pagina - 1) * kItemsPorHoja;
    for (int i = desde; i < desde + kItemsPorHoja; ++i) {
        if (i < c.items.size()) {
            const Item& it = c.items[i];
            r << renglonItem(QString::number(it.cantidad), mayusculas(it.descripcion), importeTexto(it.precio),
                             tasaTexto(it.alicuota), importeTexto(it.cantidad * it.precio));
        } else {
            r << renglonVacio();
        }
    }
    r << separador(QChar(0x251C), kColumnas, QChar(0x2534), QChar(0x2524));

    // Totals go on the last sheet alone. Letter A breaks them down into net, tax and exempt
    // amounts, with the perception line left out when it is zero; other letters show just the
    // total.
    if (pagina < paginas) {
        r << enMarco({{47, QStringLiteral("CONTINUA EN HOJA SIGUIENTE")}});
    } else if (c.letra == QLatin1Char('A')) {
        r << renglonTotal(QStringLiteral("SUBTOTAL GRAVADO:"), c.neto());
        r << renglonTotal(QStringLiteral("IVA 21%:"), c.iva(kAlicuota21));
        r << renglonTotal(QStringLiteral("IVA 10,5%:"), c.iva(kAlicuota105));
        if (c.percepcion != 0)
            r << renglonTotal(QStringLiteral("PERCEPCION IIBB:"), c.percepcion);
        r << renglonTotal(QStringLiteral("EXENTO/NO GRAVADO:"), c.exento());
        r << renglonTotal(QStringLiteral("TOTAL:"), c.total(), negrita);
    } else {
        r << renglonTotal(QStringLiteral("TOTAL:"), c.total(), negrita);
    }
    r << separador(QChar(0x251C), {}, kHorizontal, QChar(0x2524));
    // The two authorization fields are written with an empty value, so their name and position are
    // in the image although hoja has no text for them. The sheet number has a named field of its
    // own, separate from the sheet count.
    r << enMarco({{3, QStringLiteral("C.A.E. N°:")},
                  {14, QString(), QStringLiteral("@AE"), negrita},
                  {32, QStringLiteral("VTO. C.A.E.:")},
                  {45, QString(), QStringLiteral("@VO"), negrita},
                  {64, QStringLiteral("HOJA")},
                  {69, QString::number(pagina), QStringLiteral("@NH")},
                  {71, QStringLiteral("DE %1").arg(paginas)}});
    r << separador(QChar(0x2514), {}, kHorizontal, QChar(0x2518));
    const QString comprimido = QStringLiteral(" COMP=\"COM\"");
    r << Renglon{{3, QString(), QStringLiteral("@O1"), comprimido}};
    r << Renglon{{3, QString(), QStringLiteral("@O2"), comprimido}};
    r << Renglon{{3, QString(), QStringLiteral("@O3"), comprimido}};
    r << Renglon{{3, QString(), QStringLiteral("@AE"), QStringLiteral(" CBAR=\"SI\"")}};
    // The barcode takes the blank lines under its own.
    r << Renglon{} << Renglon{} << Renglon{};
    r << Renglon{{3, QStringLiteral("COMPROBANTE AUTORIZADO"), {}, QStringLiteral(" SUBR=\"SI\"")}};
    r << Renglon{{3, QStringLiteral("Notas de crédito y débito: José Núñez, Güemes 1540 1° (Ñuñoa)"), {}, comprimido}};
    r << Renglon{{3, QStringLiteral("Envíos a Curaçao y Açores: más información en su sucursal"), {}, comprimido}};
    return r;
}

}  // namespace

QString textoOem(const QString& texto)
{
    QString oem;
    oem.reserve(texto.size());
    for (QChar ch : texto) {
        // A negative code means that the character has no CP850 equivalent, and the whole image is
        // refused rather than printed with a gap. Otherwise the code itself becomes the character:
        // "│" has code 0xB3 and is stored as "³".
        const int codigo = emission::UnicodeACp850(ch);
        if (codigo < 0)
            throw EDemoDb(QStringLiteral("El carácter «%1» no tiene código OEM en la imagen del comprobante.").arg(ch));
        oem.append(QChar(char16_t(codigo)));
    }
    return oem;
}

QString imagenComprobante(const Comprobante& c)
{
    // Rounds up: 12 items give 23 / 12 = 1 sheet and 13 give 24 / 12 = 2. A voucher without items
    // still gets one sheet, thanks to the lower bound of 1.
    const int paginas = std::max<int>(1, (c.items.size() + kItemsPorHoja - 1) / kItemsPorHoja);
    QStringList lineas{QStringLiteral("<XML>")};
    for (int pagina = 1; pagina <= paginas; ++pagina) {
        lineas << QStringLiteral("<PAGINA NUMERO=\"%1\">").arg(pagina);
        int numeroCopia = 0;
        for (const QString& copia : {QStringLiteral("ORIGINAL"), QStringLiteral("DUPLICADO")}) {
            lineas << QStringLiteral("<COPIA NUMERO=\"%1\">").arg(++numeroCopia);
            for (const Renglon& renglon : hoja(c, pagina, paginas, copia)) {
                lineas << QStringLiteral("<LINEA>");
                // A line without fields still gets its LINEA pair, which is how the blank lines
                // under the barcode are kept. The value goes in with the last arg call, together
                // with the attributes, so a "%1" inside a description is not taken for a place
                // marker.
                for (const Campo& campo : renglon)
                    lineas << QStringLiteral("<CAMPO NOMBRE=\"%1\" POS=\"%2\"%3>%4</CAMPO>")
                                  .arg(campo.nombre)
                                  .arg(campo.pos)
                                  .arg(campo.atributos, escapar(textoOem(campo.valor)));
                lineas << QStringLiteral("</LINEA>");
            }
            lineas << QStringLiteral("</COPIA>");
        }
        lineas << QStringLiteral("</PAGINA>");
    }
    lineas << QStringLiteral("</XML>");
    return lineas.join(QStringLiteral("\r\n"));
}

}  // namespace demodb
