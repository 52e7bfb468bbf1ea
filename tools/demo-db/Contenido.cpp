/*
 * Holds the demo company's data and converts it into table rows that a database writer can insert
 * without knowing their meaning. Reference rows are fixed, while vouchers are placed in time by
 * counting back from a given day. A voucher stores only its items, perception and state; net, tax,
 * total and printed number are computed from them each time, so its rows and its annex agree. All
 * money is in whole cents until it becomes decimal text at the edge. Book numbers come from one
 * formula, which ties vouchers to the books defined among the reference rows.
 */
#include "Contenido.h"

#include "Anexo.h"
#include "Imagen.h"

#include <QHash>

namespace demodb {

namespace {

// These helpers choose the kind of value a column gets: text, integer, decimal, date or, with an
// empty Valor, NULL.
Valor texto(const QString& v) { return v; }
Valor entero(qint64 v) { return v; }
Valor importe(qint64 centavos) { return Decimal{textoImporte(centavos)}; }
Valor fecha(const QDate& d) { return medianoche(d); }
// An absent date becomes NULL, not an empty text or a zero date.
Valor fechaOpcional(const std::optional<QDate>& d) { return d ? fecha(*d) : Valor{}; }

Fila fila(const QString& tabla, QList<QPair<QString, Valor>> campos) { return Fila{tabla, std::move(campos)}; }

// gva43.filler: position 10 prints after authorization, position 11 mails.
QString fillerTalonario(bool imprime, bool mail)
{
    // Nine blanks put the two flags in positions 10 and 11: a book that prints but does not mail
    // ends in SN.
    return QString(9, QLatin1Char(' ')) + QLatin1Char(imprime ? 'S' : 'N') + QLatin1Char(mail ? 'S' : 'N');
}

QString yymmdd(const QDate& d) { return d.toString(QStringLiteral("yyMMdd")); }

struct CondicionIva {
    const char* codigo;
    int afip;
    const char* descripcion;
};
// Adding a tax condition here is enough for the lookups below, but recibeLetraA() decides
// separately, by the numeric code, which letter it receives.
constexpr CondicionIva kCondicionesIva[] = {
    {"RI", 1, "Responsable Inscripto"},   {"EX", 4, "IVA Sujeto Exento"},      {"CF", 5, "Consumidor Final"},
    {"MT", 6, "Responsable Monotributo"}, {"NC", 7, "Sujeto No Categorizado"},
};

// Returns a pointer into the constant table, so it stays valid, or null for an unknown code. Both
// callers handle the null.
const CondicionIva* condicionIva(const QString& codigo)
{
    for (const CondicionIva& c : kCondicionesIva)
        if (codigo == QLatin1String(c.codigo))
            return &c;
    return nullptr;
}

}  // namespace

int condicionIvaAfip(const QString& codigo)
{
    const CondicionIva* c = condicionIva(codigo);
    // Zero stands for an unknown code, and recibeLetraA() then answers false, so such a customer
    // gets letter B.
    return c ? c->afip : 0;
}

QString descripcionCondicionIva(const QString& codigo)
{
    const CondicionIva* c = condicionIva(codigo);
    // An unknown code is shown as it is, which leaves something readable in the annex.
    return c ? QString::fromLatin1(c->descripcion) : codigo;
}

bool recibeLetraA(const QString& codigo)
{
    const int afip = condicionIvaAfip(codigo);
    // Of the conditions in the table, RI and MT pass this test; EX, CF and NC do not.
    return afip == 1 || afip == 6 || afip == 13 || afip == 16;
}

QString Comprobante::nComp() const
{
    // Letter, four digits of branch and eight of number: A, 1 and 42 give A000100000042. Together
    // with T_COMP this text links the rows of a voucher, so its padding must be the same in all
    // tables.
    return QStringLiteral("%1%2%3")
        .arg(letra)
        .arg(sucursal, 4, 10, QLatin1Char('0'))
        .arg(numero, 8, 10, QLatin1Char('0'));
}

QString Comprobante::claseAfip() const
{
    // Invoices take 1, debit notes 2 and anything else 3; letters other than A add 5. An invoice A
    // is 01, a credit note A is 03 and a credit note B is 08.
    const int base = tComp == QLatin1String("FAC") ? 1 : tComp == QLatin1String("N/D") ? 2 : 3;
    return QStringLiteral("%1").arg(letra == QLatin1Char('A') ? base : base + 5, 2, 10, QLatin1Char('0'));
}

qint64 Comprobante::neto() const
{
    qint64 suma = 0;
    // Items with rate code 0 are left to exento(), so each item enters exactly one of the two
    // sums.
    for (const Item& i : items)
        if (i.alicuota != 0)
            suma += i.cantidad * i.precio;
    return suma;
}

qint64 Comprobante::exento() const
{
    qint64 suma = 0;
    for (const Item& i : items)
        if (i.alicuota == 0)
            suma += i.cantidad * i.precio;
    return suma;
}

// The tax is worked out once on the sum of the rate's items, not item by item, so rounding happens
// a single time. Adding 5000 before dividing by 10000 rounds to the nearest cent: a base of 103
// cents at 2100 gives 221300 / 10000, which is 22.
qint64 Comprobante::iva(int alicuota) const
{
    qint64 base = 0;
    for (const Item& i : items)
        if (i.alicuota == alicuota)
            base += i.cantidad * i.precio;
    return (base * tasaAlicuota(alicuota) + 5000) / 10000;
}

// Every part is already in whole cents, so the total always equals the sum of the stored amounts.
qint64 Comprobante::total() const { return neto() + exento() + iva(kAlicuota21) + iva(kAlicuota105) + percepcion; }

int Comprobante::unidades() const
{
    int suma = 0;
    for (const Item& i : items)
        suma += i.cantidad;
    return suma;
}

int tasaAlicuota(int codigo)
{
    // Rates are in hundredths of a percent, hence the division by 10000 in iva(). An unknown code
    // yields no tax, although neto() still counts its items.
    switch (codigo) {
    case kAlicuota21:
        return 2100;
    case kAlicuota105:
        return 1050;
    default:
        return 0;
    }
}

QString textoImporte(qint64 centavos)
{
    // The sign is taken apart first because integer division would lose it: -5 / 100 is 0, and the
    // result has to be -0.05. Cents are padded to two digits, so 1205 becomes 12.05.
    const QString signo = centavos < 0 ? QStringLiteral("-") : QString();
    const qint64 absoluto = centavos < 0 ? -centavos : centavos;
    return QStringLiteral("%1%2.%3").arg(signo).arg(absoluto / 100).arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

// UTC has no daylight saving changes, so midnight exists on every day and adding seconds gives the
// expected clock time.
QDateTime medianoche(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

QString fechaSqlite(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

qint64 numeroLote(const QDateTime& envio)
{
    // Days since 30 December 1899 followed by the fraction of the day in six digits: 1 January
    // 1900 at noon is day 2 and half a day, so 2500000. Multiplying by 10 before dividing by 864
    // keeps the arithmetic in integers, and the remainder is dropped.
    const qint64 dias = QDate(1899, 12, 30).daysTo(envio.date());
    const qint64 ms = envio.time().msecsSinceStartOfDay();
    // A day is 1,000,000 units of 86.4 ms.
    return dias * 1000000 + ms * 10 / 864;
}

const Empresa& empresaDemo()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Empresa empresa{QStringLiteral("Soluciones Técnicas del Litoral S.A."),
                                 QStringLiteral("30-71234567-1"), QStringLiteral("Av. Pellegrini 1450, Rosario"),
                                 QStringLiteral("021-123456-7"), QStringLiteral("01/03/2012")};
    return empresa;
}

QString claseTalonario(const QString& tComp)
{
    if (tComp == QLatin1String("N/D"))
        return QStringLiteral("DEB");
    if (tComp == QLatin1String("N/C"))
        return QStringLiteral("CRE");
    // Any other type counts as an invoice, the same class talonarioDemo() expects for its first
    // two books.
    return QStringLiteral("FAC");
}

int talonarioDemo(int sucursal, const QString& clase, QChar letra)
{
    // Each branch owns six consecutive books: invoices, debit notes and credit notes, with A
    // before B in each pair. Branch 1 has 1 to 6; a credit note A of branch 2 is 6 + 4 + 0 + 1 =
    // 11. Any letter other than B counts as A.
    const int orden = clase == QLatin1String("FAC") ? 0 : clase == QLatin1String("DEB") ? 2 : 4;
    return (sucursal - 1) * 6 + orden + (letra == QLatin1Char('B') ? 1 : 0) + 1;
}

QList<Cliente> clientesDemo()
{
    // Customer 000005 has no mail address, and the two CF customers have no value for the last
    // field, so rows with missing data are represented. Code 000000 is absent on purpose of the
    // lookups below: vouchers to it bring their own customer data.
    return {
        {"000001", "Distribuidora del Plata S.A.", 80, "30-70951234-6", "compras@delplata.example.com",
         "Av. Corrientes 2450, CABA", "RI", 0},
        {"000002", "Ferretería Los Andes S.R.L.", 80, "30-66554433-4", "administracion@losandes.example.com",
         "San Martín 875, Mendoza", "RI", 0},
        {"000003", "Martínez, Juan Carlos", 96, "23456789", "jcmartinez@example.com", "Belgrano 320, Rosario", "CF",
         std::nullopt},
        {"000004", "Agropecuaria O'Higgins S.A.", 80, "30-71122334-3", "pagos@ohiggins.example.com",
         "Ruta 8 km 412, Venado Tuerto", "RI", 0},
        {"000005", "Gómez, María Laura", 96, "33445566", "", "Mitre 1540, Santa Fe", "CF", std::nullopt},
        {"000006", "Servicios Patagónicos S.A.", 80, "30-68901234-1", "facturas@serpat.example.com",
         "Av. Roca 980, Neuquén", "RI", 0},
        {"000007", "Ruiz, Pablo Andrés", 80, "20-26111222-2", "pabloruiz@example.com", "Lavalle 45, Paraná", "MT", 0},
        {"000008", "Fundación Hospital del Litoral", 80, "30-58765432-2", "compras@fhlitoral.example.com",
         "Urquiza 1830, Santa Fe", "EX", 0},
        {"000009", "Benítez, Carlos Alberto", 80, "20-25333444-5", "cbenitez@example.com", "Sarmiento 612, Reconquista",
         "NC", 0},
    };
}

QList<Fila> filasReferencia(const QString& imagenFondo)
{
    QList<Fila> filas;

    const QByteArray clave(kClaveMailDemo);
    // The password column receives the bytes of the demo constant as uppercase hexadecimal text,
    // two digits per byte.
    filas << fila("gva16", {
                               {"CUIT", texto(empresaDemo().cuit)},
                               {"SERV_SMTP", texto("127.0.0.1")},
                               {"USU_MAIL", texto("facturacion@example.com")},
                               {"ORI_MAIL", texto("facturacion@example.com")},
                               {"CUER_MAIL", texto("Estimado cliente:\r\n\r\n"
                                                   "Le enviamos adjunto su comprobante electrónico y los archivos de "
                                                   "duplicado correspondientes.\r\n\r\n"
                                                   "Ante cualquier consulta, responda este correo.\r\n\r\n"
                                                   "Saludos cordiales,\r\n"
                                                   "Administración - Soluciones Técnicas del Litoral S.A.")},
                               {"CLAVE_MAIL", texto(QString::fromLatin1(clave.toHex().toUpper()))},
                               {"ASUN_MAIL", texto("Comprobante electrónico - Soluciones Técnicas del Litoral S.A.")},
                               // Position 3: sells services; position 5: the SMTP server asks for authentication.
                               {"FILLER", texto("00101")},
                           });

    // Invoices and debit notes carry D, credit notes and receipts C. No demo voucher uses the
    // receipt type.
    filas << fila("gva15", {{"IDENT_COMP", texto("FAC")}, {"DESCRIPCIO", texto("Factura")}, {"TIPO_COMP", texto("D")}});
    filas << fila("gva15",
                  {{"IDENT_COMP", texto("N/D")}, {"DESCRIPCIO", texto("Nota de débito")}, {"TIPO_COMP", texto("D")}});
    filas << fila("gva15",
                  {{"IDENT_COMP", texto("N/C")}, {"DESCRIPCIO", texto("Nota de crédito")}, {"TIPO_COMP", texto("C")}});
    filas << fila("gva15", {{"IDENT_COMP", texto("REC")}, {"DESCRIPCIO", texto("Recibo")}, {"TIPO_COMP", texto("C")}});

    // An absent ALI_NO_CAT is written as NULL, which stays distinct from the 0 that other
    // customers have.
    for (const Cliente& c : clientesDemo())
        filas << fila("gva14",
                      {
                          {"COD_CLIENT", texto(c.codigo)},
                          {"RAZON_SOCI", texto(c.razonSocial)},
                          {"TIPO_DOC", entero(c.tipoDoc)},
                          {"CUIT", texto(c.documento)},
                          {"ALI_NO_CAT", c.alicuotaNoCategorizado ? entero(*c.alicuotaNoCategorizado) : Valor{}},
                          {"E_MAIL", texto(c.email)},
                          {"COND_IVA", texto(c.condicionIva)},
                      });

    filas << fila("gva23", {{"COD_VENDED", texto("01")}, {"NOMBRE_VEN", texto("Pereyra, Roberto")}});
    filas << fila("gva23", {{"COD_VENDED", texto("02")}, {"NOMBRE_VEN", texto("Fernández, Lucía")}});
    filas << fila("gva23", {{"COD_VENDED", texto("03")}, {"NOMBRE_VEN", texto("Sosa, Martín")}});

    struct Talonario {
        int sucursal;
        const char* clase;
        char letra;
        const char* descripcion;
        const char* destino;
        bool imprime;
        bool mail;
    };
    // Branch 1 alone covers the four combinations of printing and mailing. Some books name no
    // printer, among them one that is marked to print.
    const Talonario talonarios[] = {
        {1, "FAC", 'A', "Factura A electrónica Suc. 1", "EPSON-LX350", true, true},
        {1, "FAC", 'B', "Factura B electrónica Suc. 1", "EPSON-LX350", true, true},
        {1, "DEB", 'A', "Nota de débito A Suc. 1", "EPSON-LX350", true, false},
        {1, "DEB", 'B', "Nota de débito B Suc. 1", "EPSON-LX350", false, true},
        {1, "CRE", 'A', "Nota de crédito A Suc. 1", "EPSON-LX350", true, true},
        {1, "CRE", 'B', "Nota de crédito B Suc. 1", "EPSON-LX350", false, false},
        {2, "FAC", 'A', "Factura A electrónica Suc. 2", "HP-LaserJet-M404", false, true},
        {2, "FAC", 'B', "Factura B electrónica Suc. 2", "HP-LaserJet-M404", true, false},
        {2, "DEB", 'A', "Nota de débito A Suc. 2", "", true, true},
        {2, "DEB", 'B', "Nota de débito B Suc. 2", "", false, false},
        {2, "CRE", 'A', "Nota de crédito A Suc. 2", "HP-LaserJet-M404", true, true},
        {2, "CRE", 'B', "Nota de crédito B Suc. 2", "", false, true},
    };
    for (const Talonario& t : talonarios) {
        const QString clase = QString::fromLatin1(t.clase);
        const QChar letra = QLatin1Char(t.letra);
        // Only the invoice A book of branch 1 gets the background picture. The others store an
        // empty text in DI_IMG_TYP, not NULL.
        const bool conFondo = t.sucursal == 1 && clase == QLatin1String("FAC") && letra == QLatin1Char('A');
        // The number comes from talonarioDemo(), as it does for the vouchers, so a change in that
        // formula moves both sides together.
        filas << fila("gva43", {
                                   {"TALONARIO", entero(talonarioDemo(t.sucursal, clase, letra))},
                                   {"SUCURSAL", texto(QStringLiteral("%1").arg(t.sucursal, 4, 10, QLatin1Char('0')))},
                                   {"DESCRIP", texto(QString::fromUtf8(t.descripcion))},
                                   {"DESTINO", texto(QString::fromLatin1(t.destino))},
                                   {"COMPROB", texto(clase)},
                                   {"TIPO", texto(QString(letra))},
                                   {"FILLER", texto(fillerTalonario(t.imprime, t.mail))},
                                   {"DI_IMG_TYP", texto(conFondo ? imagenFondo : QString())},
                                   {"DOC_ELECTR", entero(1)},
                               });
    }
    // A pre-printed book outside electronic invoicing.
    filas << fila("gva43", {
                               {"TALONARIO", entero(20)},
                               {"SUCURSAL", texto("0003")},
                               {"DESCRIP", texto("Factura A manual Suc. 3")},
                               {"DESTINO", texto("EPSON-LX350")},
                               {"COMPROB", texto("FAC")},
                               {"TIPO", texto("A")},
                               {"FILLER", texto(fillerTalonario(true, false))},
                               {"DI_IMG_TYP", texto("")},
                               {"DOC_ELECTR", entero(0)},
                           });

    filas << fila("Version", {{"VERSION", texto("870100")}});
    filas << fila("Version", {{"VERSION", texto("880101")}});

    // Table, column and visible description. The CUIT entry has an empty description, kept as
    // empty text.
    const QList<QStringList> ordenes = {
        {"GVA14", "COD_CLIENT", "Código"},
        {"GVA14", "RAZON_SOCI", "Razón social"},
        {"GVA14", "CUIT", ""},
        {"GVA23", "COD_VENDED", "Código"},
        {"GVA23", "NOMBRE_VEN", "Nombre"},
        {"GVA15", "IDENT_COMP", "Tipo"},
        {"GVA15", "DESCRIPCIO", "Descripción"},
        {"GVA43", "TALONARIO", "Talonario"},
        {"GVA43", "DESCRIP", "Descripción"},
    };
    for (const QStringList& o : ordenes)
        filas << fila("orden", {{"ARCHIVO", texto(o[0])}, {"CAMPO", texto(o[1])}, {"DESCRIPCIO", texto(o[2])}});

    const QString ventana = QStringLiteral("FacturaElectronicaAR_TfrmFacturaElectronicaAR");
    // Each row holds the action, its position as text, the current key and the default key. The
    // position is converted to a number when the row is built.
    const QList<QStringList> teclas = {
        {"ActObtenerCAE", "1", "F9", "F9"},
        {"actObtenerProcesados", "2", "F5", "F5"},
        {"actImprimirCompProcesados", "3", "Ctrl+E", "Ctrl+E"},
        {"actSeleccionar", "4", "Ctrl+T", "Ctrl+T"},
        {"actParametros", "0", "F2", "F2"},
        {"actObtenerUltNumComp", "0", "Ctrl+U", "Ctrl+U"},
        {"actEstadoAfip", "0", "Ctrl+Shift+E", "Ctrl+Shift+E"},
        {"actConfigurarTeclas", "0", "Ctrl+F1", "Ctrl+F1"},
        {"actAyuda", "0", "F1", "F1"},
        {"ActPerfil", "0", "", "Ctrl+P"},  // hidden here: a row with only a default key
        {"actSalir", "0", "Ctrl+F4", "Ctrl+F4"},
    };
    // Identifiers follow the order of the list, so inserting an action in the middle renumbers
    // those after it.
    qint64 idTecla = 1;
    for (const QStringList& t : teclas)
        filas << fila("TRA71", {
                                   {"ID_TRA71", entero(idTecla++)},
                                   {"ACCION", texto(t[0])},
                                   {"FORM", texto(ventana)},
                                   {"ORDEN", entero(t[1].toInt())},
                                   {"TECLAS", texto(t[2])},
                                   {"TECLAS_DEF", texto(t[3])},
                               });

    filas << fila("BRANUM", {
                                {"CANTIDADES", entero(2)},
                                {"IMPORTES", entero(2)},
                                {"UNIDADES", entero(4)},
                                {"CONTABLES", entero(2)},
                                {"PRECIOS", entero(3)},
                                {"COTIZACION", entero(4)},
                            });
    return filas;
}

QList<Comprobante> comprobantesDemo(const QDate& hoy)
{
    const QList<Cliente> clientes = clientesDemo();
    // Returns a copy, and an empty customer when the code is not in the list. The codes used below
    // must therefore exist in clientesDemo(), since a wrong one raises no error.
    auto cliente = [&](const char* codigo) {
        for (const Cliente& c : clientes)
            if (c.codigo == QLatin1String(codigo))
                return c;
        return Cliente{};
    };
    // Marks a one-off customer: filasComprobante() then writes the name, document and address for
    // mail in a gva38 row of the voucher's own.
    const QString ocasional = QStringLiteral("000000");
    const Cliente transportes{ocasional,
                              "Transportes del Sur S.R.L.",
                              80,
                              "30-70888999-3",
                              "logistica@transsur.example.com",
                              "Colón 1020, Bahía Blanca",
                              "RI",
                              0};
    const Cliente sanchez{
        ocasional, "Sánchez, Ana María", 96, "28123456", "anasanchez@example.com", "Catamarca 2210, Rosario",
        "CF",      std::nullopt};
    const Cliente consumidor{ocasional, "Consumidor Final", 99, "0", "", "", "CF", std::nullopt};

    QList<Comprobante> lista;
    // Last number used in each book. Numbers are given in the order of the calls, so moving or
    // inserting a voucher changes those that follow it in its book.
    QHash<int, qint64> ultimos;
    qint64 siguienteCae = 74182736450118;

    // The company sells services: every voucher carries the service period, the previous month.
    auto servicio = [&](Comprobante& v) {
        // When the previous month is shorter, addMonths lands on its last day, so the month is
        // always right: a voucher of 31 March 2023 covers 1 to 28 February. The day itself is then
        // replaced by the first and last of that month.
        const QDate mes = v.emision.date().addMonths(-1);
        v.servDesde = QDate(mes.year(), mes.month(), 1);
        v.servHasta = QDate(mes.year(), mes.month(), mes.daysInMonth());
    };
    // Creates a voucher in its pending form, adds it to the list and returns a reference to the
    // stored copy for the caller to adjust. The next append may move the list's elements, so the
    // reference is used only until the following call, which is why each one lives in its own
    // block. The letter is taken as given and must agree with recibeLetraA() for the customer.
    auto nuevo = [&](const char* tComp, char letra, int sucursal, const Cliente& c, int diasAtras, const char* vendedor,
                     QList<Item> items) -> Comprobante& {
        Comprobante v;
        v.tComp = QString::fromLatin1(tComp);
        v.letra = QLatin1Char(letra);
        v.sucursal = sucursal;
        v.talonario = talonarioDemo(sucursal, claseTalonario(v.tComp), v.letra);
        v.numero = ++ultimos[v.talonario];
        v.emision = medianoche(hoy.addDays(-diasAtras));
        v.cliente = c;
        v.vendedor = QString::fromLatin1(vendedor);
        v.items = std::move(items);
        v.vencimientos = {v.emision.date().addDays(30)};
        // A present but empty state, stored as empty text. This differs from an optional without a
        // value, which is stored as NULL.
        v.estado = QString();
        servicio(v);
        lista.append(v);
        return lista.last();
    };
    // Sending times start at 10:15 and move 97 seconds per number: number 1 goes at 10:16:37.
    // Vouchers of one book and day thus get different times, and so different lots.
    auto envio = [](const Comprobante& v) { return v.emision.addSecs(10 * 3600 + 15 * 60 + v.numero * 97); };
    auto autorizar = [&](Comprobante& v, int impresiones, bool enviado) {
        v.estado = QStringLiteral("A");
        v.lote = numeroLote(envio(v));
        v.cae = QString::number(siguienteCae);
        // Codes depend on the order of authorization: each call takes the current one and leaves a
        // new one for the next, so none repeats.
        siguienteCae += 7919;
        v.vtoCae = v.emision.date().addDays(10);
        v.cantImp = impresiones;
        const QDate dia = v.emision.date().addDays(1);
        // A mailed voucher gets 01, the printing date or six blanks, and the mailing date: issued
        // on 3 May 2024 and printed, it holds 01240504240504. One only printed gets two blanks and
        // a single date. With neither, the field keeps its initial value.
        if (enviado)
            v.filler = QStringLiteral("01") + (impresiones ? yymmdd(dia) : QString(6, QLatin1Char(' '))) + yymmdd(dia);
        else if (impresiones)
            v.filler = QStringLiteral("  ") + yymmdd(dia);
    };
    // A sent voucher has a lot but no CAE, which sets it apart both from one never sent and from
    // an authorized one.
    auto enviar = [&](Comprobante& v) {
        v.estado = QStringLiteral("P");
        v.lote = numeroLote(envio(v));
    };
    // The second reason is optional and stays empty when left out. The lot is kept, as the voucher
    // was sent before being rejected.
    auto rechazar = [&](Comprobante& v, const QString& motivo, const QString& moNoCred = QString()) {
        v.estado = QStringLiteral("R");
        v.lote = numeroLote(envio(v));
        v.motivo = motivo;
        v.moNoCred = moNoCred;
    };

    // Point of sale 0001.
    {
        Comprobante& v = nuevo("FAC", 'A', 1, cliente("000001"), 24, "01",
                               {{"Mantenimiento preventivo mensual", 1, 8500000, kAlicuota21},
                                {"Horas de soporte técnico", 6, 1200000, kAlicuota21}});
        autorizar(v, 1, true);
    }
    {
        // Mixes both tax rates: 5850000 cents at 21 % give 1228500 and 450000 at 10.5 % give
        // 47250, so the total is 7575750, written as 75757.50. It has two tax rows.
        Comprobante& v = nuevo("FAC", 'A', 1, cliente("000002"), 22, "02",
                               {{"Filtro hidráulico HF-35", 4, 1250000, kAlicuota21},
                                {"Junta tórica 45 mm", 10, 85000, kAlicuota21},
                                {"Manual técnico de operación", 1, 450000, kAlicuota105}});
        // Replaces the single date set by nuevo(), so the voucher gets two gva46 rows. The annex
        // header carries the first one only.
        v.vencimientos = {v.emision.date().addDays(30), v.emision.date().addDays(60)};
        autorizar(v, 2, false);
    }
    {
        Comprobante& v =
            nuevo("FAC", 'A', 1, transportes, 20, "01", {{"Reparación de bomba centrífuga", 1, 23500000, kAlicuota21}});
        // Prices are in the voucher's own currency. The rate is only stored beside them, as no
        // total here multiplies by it.
        v.monedaLocal = false;
        v.cotizacion = QStringLiteral("875.5");
        autorizar(v, 1, true);
    }
    {
        Comprobante& v = nuevo("FAC", 'A', 1, cliente("000004"), 2, "03",
                               {{"Rodamiento 6204-2RS", 8, 390000, kAlicuota21},
                                {"Calibración de balanza", 1, 2100000, kAlicuota21},
                                {"Flete a Venado Tuerto", 1, 1500000, 0}});
        // Net 5220000, exempt freight 1500000, tax 1096200 and this perception add up to 7941200
        // cents. The perception is already an amount, not a rate, and gets its own gva42 row.
        v.percepcion = 125000;
        // Without due dates no gva46 row is written, and the annex uses the date of issue instead.
        v.vencimientos.clear();
    }
    {
        Comprobante& v = nuevo("FAC", 'A', 1, cliente("000006"), 2, "02",
                               {{"Servicio de monitoreo remoto", 1, 6400000, kAlicuota21}});
        // The one rejection that also fills the second reason.
        rechazar(v, "10069: El CUIT informado en DocNro no se encuentra activo en el padrón de AFIP.", "10");
    }
    {
        QList<Item> items;
        const char* repuestos[] = {"Bulón 8x40 zincado",     "Arandela plana 8 mm",   "Tuerca autofrenante M8",
                                   "Correa en V A-42",       "Polea de aluminio 4\"", "Chaveta 6x6x30",
                                   "Retén 35x52x7",          "Buje de bronce 25 mm",  "Grasa litio 1 kg",
                                   "Aceite hidráulico 20 l", "Manguera 1/2\" x 1 m",  "Abrazadera 16-25",
                                   "Cinta teflón 3/4\"",     "Sellador anaeróbico",   "Mano de obra taller"};
        int i = 0;
        for (const char* r : repuestos) {
            // Quantities run from 1 to 4 and start again while the price keeps rising, so lines
            // are easy to tell apart: the fifth has quantity 1 and price 85200.
            items.append({QString::fromUtf8(r), 1 + i % 4, 35000 + i * 12550, kAlicuota21});
            ++i;
        }
        Comprobante& v = nuevo("FAC", 'A', 1, cliente("000001"), 1, "01", items);
        enviar(v);
    }
    // Next in the book, so that a run of its pending vouchers reaches them: a monotributista
    // receives letter A, and the motor is a capital good at 10.5 %; then a licence in dollars.
    nuevo("FAC", 'A', 1, cliente("000007"), 0, "01",
          {{"Reparación de tablero eléctrico", 1, 4200000, kAlicuota21},
           {"Motor trifásico 3 HP", 1, 18500000, kAlicuota105}});
    {
        Comprobante& v = nuevo("FAC", 'A', 1, cliente("000001"), 0, "02",
                               {{"Licencia anual de software de monitoreo", 1, 240000, kAlicuota21}});
        v.monedaLocal = false;
        v.cotizacion = QStringLiteral("1052.5");
    }
    {
        Comprobante& v = nuevo("FAC", 'B', 1, cliente("000003"), 21, "02",
                               {{"Service de aire acondicionado", 1, 3800000, kAlicuota21}});
        autorizar(v, 1, true);
    }
    // Where the returned reference is ignored, the voucher stays as nuevo() leaves it: pending,
    // with no lot and no CAE.
    nuevo("FAC", 'B', 1, sanchez, 1, "02", {{"Termotanque 80 l instalado", 1, 28900000, kAlicuota21}});
    nuevo("FAC", 'B', 1, cliente("000005"), 1, "03",
          {{"Reparación de lavarropas", 1, 1850000, kAlicuota21},
           {"Repuesto bomba de desagote", 1, 620000, kAlicuota21}});
    {
        Comprobante& v = nuevo("FAC", 'B', 1, consumidor, 0, "03", {{"Visita técnica", 1, 950000, kAlicuota21}});
        // Suppresses the gva38 row, giving a voucher to a one-off customer whose data is absent
        // from the tables, though the annex still carries it.
        v.conGva38 = false;
    }
    {
        Comprobante& v = nuevo("N/D", 'A', 1, cliente("000002"), 18, "02",
                               {{"Intereses por pago fuera de término", 1, 1523000, kAlicuota21}});
        autorizar(v, 1, false);
    }
    nuevo("N/D", 'A', 1, cliente("000002"), 1, "02", {{"Diferencia de precio s/factura", 1, 480000, kAlicuota21}});
    {
        Comprobante& v = nuevo("N/D", 'B', 1, consumidor, 1, "03", {{"Recargo por envío", 1, 250000, kAlicuota21}});
        enviar(v);
    }
    {
        Comprobante& v =
            nuevo("N/C", 'A', 1, cliente("000001"), 15, "01", {{"Bonificación comercial", 1, 850000, kAlicuota21}});
        // Mailed without ever being printed: the printing date in the filler is six blanks and the
        // copy count is 0.
        autorizar(v, 0, true);
    }
    {
        Comprobante& v = nuevo("N/C", 'A', 1, cliente("000004"), 1, "03",
                               {{"Devolución rodamiento 6204-2RS", 2, 390000, kAlicuota21}});
        rechazar(v, "10040: Si el comprobante es Nota de Crédito o Débito, debe informar el comprobante asociado.");
    }
    nuevo("N/C", 'B', 1, cliente("000003"), 0, "02", {{"Anulación visita técnica", 1, 950000, kAlicuota21}});

    // Point of sale 0002.
    {
        Comprobante& v = nuevo("FAC", 'A', 2, cliente("000006"), 19, "02",
                               {{"Servicio de monitoreo remoto", 1, 6400000, kAlicuota21}});
        // Authorized but neither printed nor mailed, so autorizar() does not touch the filler.
        autorizar(v, 0, false);
    }
    {
        // Issued while the electronic extension was still being set up: no state at all.
        Comprobante& v =
            nuevo("FAC", 'A', 2, cliente("000006"), 12, "02", {{"Asesoramiento técnico", 3, 1100000, kAlicuota21}});
        // Leaves ESTADO_DE as NULL while the gva12de row itself is still written.
        v.estado.reset();
    }
    {
        Comprobante& v =
            nuevo("FAC", 'A', 2, cliente("000002"), 10, "01", {{"Compresor de aire 50 l", 1, 41200000, kAlicuota21}});
        // A state that none of the helpers above sets, for readers that must cope with an unknown
        // letter. It is assigned by hand, so the lot is too.
        v.estado = QStringLiteral("X");
        v.lote = numeroLote(envio(v));
    }
    nuevo("FAC", 'A', 2, cliente("000006"), 1, "02",
          {{"Servicio de monitoreo remoto", 1, 6400000, kAlicuota21},
           {"Guardia técnica fin de semana", 2, 1850000, kAlicuota21}});
    {
        Comprobante& v =
            nuevo("FAC", 'B', 2, sanchez, 14, "03", {{"Calefactor tiro balanceado", 1, 21500000, kAlicuota21}});
        autorizar(v, 1, true);
    }
    nuevo("FAC", 'B', 2, cliente("000008"), 0, "01",
          {{"Instalación eléctrica domiciliaria", 1, 12000000, kAlicuota21},
           {"Materiales eléctricos varios", 1, 3450000, kAlicuota21}});
    nuevo("N/C", 'A', 2, cliente("000006"), 0, "02", {{"Ajuste abono de monitoreo", 1, 640000, kAlicuota21}});
    nuevo("FAC", 'B', 2, cliente("000009"), 0, "03", {{"Reparacion de bomba de agua", 1, 2850000, kAlicuota21}});

    // A manual invoice of a pre-printed book: it has no electronic extension.
    {
        // Built without nuevo(), so it takes no number from the counters and has no service
        // period: those two dates are stored as NULL.
        Comprobante v;
        v.tComp = QStringLiteral("FAC");
        v.letra = QLatin1Char('A');
        v.sucursal = 3;
        v.numero = 1542;
        // The pre-printed book among the reference rows. The formula in talonarioDemo() would give
        // 13 for branch 3, a book that does not exist.
        v.talonario = 20;
        v.emision = medianoche(hoy.addDays(-30));
        v.cliente = cliente("000002");
        v.vendedor = QStringLiteral("01");
        v.items = {{"Soldadora inverter 200 A", 1, 32500000, kAlicuota21}};
        v.vencimientos = {v.emision.date().addDays(30)};
        v.electronico = false;
        v.cantImp = 1;
        lista.append(v);
    }
    return lista;
}

// Spreads one voucher over its tables: always a gva12 row, then the optional extension, customer,
// tax and due date rows. Each repeats type and number, the link between them.
QList<Fila> filasComprobante(const Comprobante& c, bool conImagen)
{
    QList<Fila> filas;
    const QString tComp = c.tComp;
    const QString nComp = c.nComp();
    // UNIDADES passes through the money helper, so the count is multiplied by 100 first: 7 units
    // become 7.00. COTIZ is already decimal text and goes in unchanged.
    filas << fila("gva12", {
                               {"T_COMP", texto(tComp)},
                               {"N_COMP", texto(nComp)},
                               {"TALONARIO", entero(c.talonario)},
                               {"FECHA_EMIS", fecha(c.emision.date())},
                               {"CAICAE", texto(c.cae)},
                               {"CAICAE_VTO", fechaOpcional(c.vtoCae)},
                               {"COD_CLIENT", texto(c.cliente.codigo)},
                               {"IMPORTE", importe(c.total())},
                               {"IMPORTE_EX", importe(c.exento())},
                               {"IMPORTE_GR", importe(c.neto())},
                               {"UNIDADES", importe(c.unidades() * 100)},
                               {"COTIZ", Decimal{c.cotizacion}},
                               {"MON_CTE", entero(c.monedaLocal ? 1 : 0)},
                               {"SERV_DESDE", fechaOpcional(c.servDesde)},
                               {"SERV_HASTA", fechaOpcional(c.servHasta)},
                               {"COD_VENDED", texto(c.vendedor)},
                               {"CANT_IMP", entero(c.cantImp)},
                           });
    // Vouchers outside electronic invoicing get no row here. Without conImagen neither picture nor
    // annex is generated, and both columns are NULL.
    if (c.electronico)
        filas << fila("gva12de", {
                                     {"T_COMP", texto(tComp)},
                                     {"N_COMP", texto(nComp)},
                                     {"ESTADO_DE", c.estado ? texto(*c.estado) : Valor{}},
                                     {"LOTE_DE", entero(c.lote)},
                                     {"MO_RECHAZO", texto(c.motivo)},
                                     {"MO_NO_CRED", texto(c.moNoCred)},
                                     {"FILLER", texto(c.filler)},
                                     {"IMG_TYP", conImagen ? texto(imagenComprobante(c)) : Valor{}},
                                     {"ASC_ANEXO5", conImagen ? texto(anexoComprobante(c)) : Valor{}},
                                 });
    // Customers with a code of their own are found in gva14, so only one-off customers need their
    // data beside the voucher.
    if (c.cliente.codigo == QLatin1String("000000") && c.conGva38)
        filas << fila(
            "gva38",
            {
                {"T_COMP", texto(tComp)},
                {"N_COMP", texto(nComp)},
                {"RAZON_SOCI", texto(c.cliente.razonSocial)},
                {"TIPO_DOC", entero(c.cliente.tipoDoc)},
                {"N_CUIT", texto(c.cliente.documento)},
                {"ALI_NOCATE", c.cliente.alicuotaNoCategorizado ? entero(*c.cliente.alicuotaNoCategorizado) : Valor{}},
                {"E_MAIL", texto(c.cliente.email)},
                {"COND_IVA", texto(c.cliente.condicionIva)},
            });
    // A rate without tax gets no row, so a wholly exempt voucher has none for either rate.
    for (int codigo : {kAlicuota21, kAlicuota105})
        if (c.iva(codigo) != 0)
            filas << fila("gva42", {{"T_COMP", texto(tComp)},
                                    {"N_COMP", texto(nComp)},
                                    {"COD_ALICUO", entero(codigo)},
                                    {"IMPORTE", importe(c.iva(codigo))}});
    if (c.percepcion != 0)
        filas << fila("gva42", {{"T_COMP", texto(tComp)},
                                {"N_COMP", texto(nComp)},
                                {"COD_ALICUO", entero(kCodigoPercepcion)},
                                {"IMPORTE", importe(c.percepcion)}});
    for (const QDate& vto : c.vencimientos)
        filas << fila("gva46", {{"T_COMP", texto(tComp)}, {"N_COMP", texto(nComp)}, {"FECHA_VTO", fecha(vto)}});
    return filas;
}

QList<Fila> contenidoDemo(const QString& imagenFondo, const QDate& hoy)
{
    // Reference rows lead the list, so a writer that follows its order inserts customers and books
    // before the vouchers that name them.
    QList<Fila> filas = filasReferencia(imagenFondo);
    for (const Comprobante& c : comprobantesDemo(hoy))
        filas << filasComprobante(c);
    return filas;
}

QList<Fila> copiasUltimaFacturaA(int hasta, const QDate& hoy)
{
    Comprobante modelo;
    // Keeps the highest number among the A invoices of branch 1. The branch test excludes the
    // manual invoice 1542, which would otherwise win. With the present list the model is number 8,
    // the licence in dollars.
    for (const Comprobante& c : comprobantesDemo(hoy))
        if (c.tComp == QLatin1String("FAC") && c.letra == u'A' && c.sucursal == 1 && c.numero > modelo.numero)
            modelo = c;
    QList<Fila> filas;
    // Continues the model's book without gaps: a limit of 10 adds 9 and 10, and a limit of 8 or
    // less adds nothing.
    for (int n = modelo.numero + 1; n <= hasta; ++n) {
        Comprobante c = modelo;
        c.numero = n;
        // State and lot are cleared, so the copies remain pending even if the model is some day a
        // sent voucher. Customer, items, dates and currency stay the same, and the printed number
        // follows from the new one.
        c.estado = QString();
        c.lote = 0;
        filas += filasComprobante(c);
    }
    return filas;
}

}  // namespace demodb
