/*
 * Renders stored voucher images through the two print destinations, the PDF writer and the
 * printer, and checks the files they produce. A fixture builds a demo database in a temporary
 * folder, picks a voucher from it and collects its variables; a preview object then receives
 * image, variables and destination and draws the pages. The results are measured from outside the
 * program: external tools give page counts, text, word boxes and barcodes, and rasterized pages
 * give pixels. Destinations are closed before their files are read. Derived fixtures repeat these
 * steps by resolution, background format, unusable picture and voucher layout, the last one
 * borrowing the process's shared printer and restoring it.
 */
#include "DemoDb.h"
#include "emission/ErroresImpresion.h"
#include "emission/Impresoras.h"
#include "emission/PrntDestPDF.h"
#include "emission/PrntDestPrnt.h"
#include "emission/ReimpresionComprobante.h"
#include "infra/Conexion.h"
#include "support/AvisosQt.h"
#include "support/Entorno.h"
#include "support/Escaneo.h"
#include "support/LogPrueba.h"
#include "support/NombreCaso.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <vector>

using namespace emission;
using testsupport::Ejecutar;
using testsupport::PaginaPdf;
using testsupport::Palabra;
using testsupport::palabrasPdf;
using testsupport::RasterizarPdf;

namespace {

// Returns -1 when pdfinfo prints no page count, as with a missing or unreadable file, so a
// comparison with an expected count fails instead of reading it as zero pages.
int paginasPdf(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Ejecutar(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The -layout option keeps words of one printed line on one text line, which the phrase searches
// rely on; the final dash sends the text to standard output.
QString textoPdf(const QString& pdf)
{
    return Ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Length in pixels of the longest unbroken dark stretch along a row, or along a column when
// horizontal is false. A long ruled line gives a high value, while a frame drawn with separate
// letters would break into short runs.
int corridaMasLarga(const QImage& img, bool horizontal)
{
    int mejor = 0;
    const int externo = horizontal ? img.height() : img.width();
    const int interno = horizontal ? img.width() : img.height();
    for (int a = 0; a < externo; ++a) {
        // The run restarts with every row or column, so a dark end of one does not join the dark
        // start of the next.
        int n = 0;
        for (int b = 0; b < interno; ++b) {
            const QColor c = horizontal ? img.pixelColor(b, a) : img.pixelColor(a, b);
            // Dark means a lightness under 100 of 255, which tolerates antialiased grey. Pixels
            // dark, dark, light, dark give n = 1, 2, 0, 1 and leave mejor at 2.
            n = c.lightness() < 100 ? n + 1 : 0;
            mejor = std::max(mejor, n);
        }
    }
    return mejor;
}

// What the SQL Server driver hands over for bytes stored in a varchar column: each byte
// read as Windows-1252, the codes that page leaves undefined as U+0080..U+009F.
QString comoDriverSqlServer(const QString& bytes)
{
    // UTF-16LE is named with its byte order so that iconv writes no byte order mark; the one
    // converted character then fits in the two bytes of salida.
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    QString r;
    for (QChar b : bytes) {
        // The input has to hold code points up to U+00FF, one per stored byte; the cast keeps just
        // the low byte.
        char entrada = char(b.unicode());
        char16_t salida = 0;
        char* e = &entrada;
        char* s = reinterpret_cast<char*>(&salida);
        // iconv advances the pointers and lowers the counters it is given, so they are set up
        // again for each byte.
        size_t le = 1, ls = sizeof salida;
        // Converting byte by byte confines a failure to its own byte: 0x82 becomes U+201A, while
        // 0x81, undefined in that page, makes iconv return -1 and stays U+0081.
        r += iconv(cd, &e, &le, &s, &ls) == size_t(-1) ? b : QChar(salida);
    }
    iconv_close(cd);
    return r;
}

// Base fixture: a fresh demo database per test, one voucher with its CAE, and a helper that writes
// it as PDF. Derived fixtures that override SetUp must call this one first.
class SalidaPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database lives in the temporary folder, so updates made by one test do not reach the
        // next.
        archivo = dir.filePath(QStringLiteral("demo.sqlite"));
        demodb::crearDemoSqlite(archivo, false, QDate(2024, 3, 15));
        conexion.abrir(QStringLiteral("Provider=SQLite;Data Source=") + archivo);
        // Takes vouchers in state 'A' that have a CAE, because the tests look for it both as text
        // and as barcode; ordering by id makes the choice repeatable.
        QSqlQuery q = conexion.consultar(QStringLiteral(
            "select g.id_gva12, d.img_typ, g.caicae from gva12 g join gva12de d on g.t_comp = d.t_comp and "
            "g.n_comp = d.n_comp where d.estado_de = 'A' and g.caicae <> '' order by g.id_gva12"));
        // A fatal assertion in SetUp keeps the test body from running, so the tests can use id,
        // img and cae without checking them.
        ASSERT_TRUE(q.next());
        id = q.value(0).toLongLong();
        img = q.value(1).toString();
        cae = q.value(2).toString();
        // With false the list gets two entries, @AE and @VO; passing true would add the service
        // dates @FD and @FH.
        ArmarVariables(conexion, id, false, variables);
        // Counts opening tags alone, since a closing tag begins with "</". This is the page count
        // of one copy; the whole image is expected to print twice as many.
        paginas = int(img.count(QStringLiteral("<PAGINA")));
        ASSERT_GE(paginas, 1);
    }

    // Builds a new destination and preview on every call, so no state passes from one rendering to
    // the next. The result of Imprimir is returned as it is, and an existing file at salida is
    // replaced, which the loops that reuse a name depend on.
    bool renderizarPdf(const QString& salida, const QString& imagen, const QString& fondo = QString(),
                       const QrComprobante& qr = {})
    {
        // Declared before the preview, which keeps a pointer to it, so that it is destroyed after
        // the preview.
        TPrntDestPDF pdf;
        pdf.FileName = salida;
        pdf.DocumentFlag = false;
        TRC_Preview rc;
        rc.Destino = &pdf;
        rc.ImagenFondo = fondo;
        rc.Qr = qr;
        return rc.Imprimir(imagen, variables.join(QStringLiteral("\r\n")));
    }

    // Members are destroyed in reverse order: the connection goes before the folder holding its
    // database file, and the isolated environment goes last.
    testsupport::EntornoAislado entorno;
    QTemporaryDir dir;
    QString archivo;
    infra::Conexion conexion;
    qint64 id = 0;
    QString img, cae;
    QStringList variables;
    int paginas = 0;
};

using testsupport::AvisosQt;

// One QPrinter serves both halves: a first attempt that must fail with a readable message, and a
// second that must print normally in spite of it.
TEST_F(SalidaPdf, SinImpresoraLaFallaEsClaraYNoImpideLaSiguiente)
{
    // The list of captured Qt warnings is static and may hold entries from earlier tests, so it is
    // emptied before the check at the end.
    AvisosQt::lista().clear();
    AvisosQt avisos;
    // What Qt leaves selected when the system has no print queue at all.
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(QString());
    {
        // The inner scope destroys the failed destination before the printer it points to gets an
        // output file.
        TPrntDestPrnt destino(&impresora);
        try {
            destino.BeginDoc();
            // Records a non-fatal failure, so the second half still runs and shows whether the
            // printer remains usable.
            ADD_FAILURE() << "printing started without a printer";
        } catch (const EImpresion& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("No se pudo iniciar la impresión: el sistema no tiene ninguna impresora instalada"));
        }
    }
    const QString salida = dir.filePath(QStringLiteral("despues.pdf"));
    impresora.setOutputFileName(salida);
    {
        TPrntDestPrnt destino(&impresora);
        TRC_Preview rc;
        rc.Destino = &destino;
        EXPECT_TRUE(rc.Imprimir(ExtraerPrimeraCopia(img), variables.join(QStringLiteral("\r\n"))));
    }
    EXPECT_GE(paginasPdf(salida), 1);
    // Neither the refused start nor the normal printing may leave a Qt warning.
    EXPECT_EQ(AvisosQt::lista(), QStringList());
}

// Pins the exact SQL text and then the variable list for three situations: the voucher as created,
// one with edited dates, and an id that does not exist.
TEST_F(SalidaPdf, ArmarVariablesEnAmbosDialectos)
{
    EXPECT_EQ(
        SentenciaArmarVariables(42),
        QStringLiteral("select GVA12.CAICAE, GVA12.CAICAE_VTO, GVA12.SERV_DESDE, GVA12.SERV_DESDE, GVA12.SERV_HASTA,"
                       "        GVA12DE.MO_NO_CRED  from GVA12       join GVA12DE on (GVA12.T_COMP = GVA12DE.T_COMP "
                       "AND GVA12.N_COMP = GVA12DE.N_COMP) Where Id_gva12 = 42 "));
    ASSERT_EQ(variables.size(), 2);
    EXPECT_EQ(variables[0], QStringLiteral("@AE=") + cae);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^@VO=\\d\\d/\\d\\d/\\d{4}$")).match(variables[1]).hasMatch());

    // Covers a date with a time part, a null and a leap day in one update. The CAE is left alone,
    // so variables[0] still applies to the second list.
    conexion.ejecutar(QStringLiteral("update gva12 set caicae_vto = '2024-01-05 00:00:00', serv_desde = null, "
                                     "serv_hasta = '2024-02-29 00:00:00' where id_gva12 = %1")
                          .arg(id));
    // The entry already present must survive in first place, which shows that variables are
    // appended and the list is not cleared.
    QStringList lista{QStringLiteral("PREVIA=1")};
    ArmarVariables(conexion, id, true, lista);
    // Dates come out as day/month/year without the time. The null start date prints as 30/12/1899,
    // the zero of the Delphi date type, and is not omitted.
    EXPECT_EQ(lista, (QStringList{QStringLiteral("PREVIA=1"), variables[0], QStringLiteral("@VO=05/01/2024"),
                                  QStringLiteral("@FD=30/12/1899"), QStringLiteral("@FH=29/02/2024")}));

    // An id with no row adds nothing and raises no error.
    QStringList nada;
    ArmarVariables(conexion, 999999, true, nada);
    EXPECT_TRUE(nada.isEmpty());
}

// Follows one full rendering in two ways: as text, for what can be searched, and as pixels, for
// what text extraction cannot show, namely the barcode and the ruled frame.
TEST_F(SalidaPdf, TextoBuscableCopiasComoPaginasYCodigoLegible)
{
    const QString salida = dir.filePath(QStringLiteral("FACA000100000123.pdf"));
    ASSERT_TRUE(renderizarPdf(salida, img));
    // The image holds an original and a duplicate, and each copy takes its own pages.
    EXPECT_EQ(paginasPdf(salida), paginas * 2);
    const QString texto = textoPdf(salida);
    EXPECT_TRUE(texto.contains(cae)) << texto.toStdString();
    // Skips the four characters of "@VO=" and searches for the date alone.
    EXPECT_TRUE(texto.contains(variables[1].mid(4)));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("HOJA\\s+1\\s+DE")).match(texto).hasMatch());
    EXPECT_TRUE(texto.contains(QStringLiteral("DUPLICADO")));
    // Byte 0xDA is a box corner in CP850 and a capital U with acute accent in Latin-1; the next
    // check looks for the same corner as its Unicode character, U+250C. Either one in the text
    // would mean the frame was written as characters.
    EXPECT_FALSE(texto.contains(QChar(0xDA)));  // the frame is lines, not letters
    EXPECT_FALSE(texto.contains(QChar(0x250C)));

    const QStringList png = RasterizarPdf(salida, 300, dir.filePath(QStringLiteral("pag")));
    ASSERT_EQ(png.size(), paginas * 2);
    // The --raw option drops the symbology prefix, so the output is the digits plus a line break,
    // which trimmed() removes.
    const QString codigo = Ejecutar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png[0]});
    EXPECT_EQ(codigo.trimmed(), cae);
    const QImage pagina(png[0]);
    EXPECT_GT(corridaMasLarga(pagina, true), 1500);  // the frame's top line, about 5 inches
    // At 300 dpi, 600 pixels are 2 inches of unbroken vertical line.
    EXPECT_GT(corridaMasLarga(pagina, false), 600);
}

// Courier text keeps one character per cell in the file: plain, underlined, and with a
// character that Courier lacks (drawn from another font).
// The stored image keeps CP850 bytes: SQLite hands them over as they are, SQL Server through
// the connection's Windows-1252 page; both print the letters as written.
TEST_F(SalidaPdf, AcentosComoSeEscribieronEnAmbosMotores)
{
    // One character per byte value, 0 to 255, so that the round trip below covers the whole code
    // page and not just the accented letters.
    QString bytes;
    for (int b = 0; b < 256; ++b)
        bytes += QChar(char16_t(b));
    const QString delDriver = comoDriverSqlServer(bytes);
    // Confirms that the helper really converts; if it returned its input untouched, the round trip
    // that follows would prove nothing.
    ASSERT_EQ(delDriver[0x82], QChar(0x201A));  // "‚": what "crédito" showed
    EXPECT_EQ(infra::DialectoSqlServer().textoOem(delDriver), bytes);
    // For SQLite the conversion must be the identity, because the bytes arrive already in their
    // stored form.
    EXPECT_EQ(infra::DialectoSQLite().textoOem(bytes), bytes);

    QSqlQuery q = conexion.consultar(QStringLiteral("select img_typ from gva12de where t_comp = 'N/C' and "
                                                    "img_typ <> '' order by n_comp"));
    ASSERT_TRUE(q.next());
    const QString guardada = q.value(0).toString();
    // The same stored image takes both routes: directly, and disguised as the other driver would
    // deliver it. From here on the expected text is identical for both.
    const std::pair<const char*, QString> motores[] = {
        {"SQLite", infra::DialectoSQLite().textoOem(guardada)},
        {"SQL Server", infra::DialectoSqlServer().textoOem(comoDriverSqlServer(guardada))},
    };
    for (const auto& [motor, imagen] : motores) {
        SCOPED_TRACE(motor);
        const QString salida = dir.filePath(QStringLiteral("acentos.pdf"));
        ASSERT_TRUE(renderizarPdf(salida, ExtraerPrimeraCopia(imagen)));
        const QString texto = textoPdf(salida);
        for (const char* palabras : {"NOTA DE CRÉDITO", "N° 0001-", "C.A.E. N°:", "SEÑOR(ES):",
                                     "Notas de crédito y débito: José Núñez, Güemes 1540 1° (Ñuñoa)",
                                     "Envíos a Curaçao y Açores: más información en su sucursal"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(palabras))) << palabras << "\n" << texto.toStdString();
        // U+201A is how byte 0x82, the CP850 e with acute accent, looks when read as Windows-1252,
        // so its presence would mean that the conversion was skipped.
        EXPECT_FALSE(texto.contains(QChar(0x201A)));
    }
}

// Writes three rows straight to the destination, without a preview, and compares the word boxes in
// the file with positions computed from the cell width w.
TEST_F(SalidaPdf, TextoCourierEnCeldasFijas)
{
    const QString salida = dir.filePath(QStringLiteral("celdas.pdf"));
    const QString fila[] = {QStringLiteral("AB CDE"), QStringLiteral("SUB RAYA"), QStringLiteral("X\u4E2D YZ")};
    int w = 0;
    // At 96 units per inch, where a Courier cell is not a whole number of units.
    QPrinter impresora;
    // A 12 pt Courier character advances 7.2 pt, which is 9.6 units at this resolution, so a
    // rounding error per character would add up along a row and show in the later words.
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setResolution(96);
    // Puts the origin at the corner of the paper instead of the printable area; otherwise the
    // margins would shift the expected positions.
    impresora.setFullPage(true);
    {
        TPrntDestPDF pdf(&impresora);
        pdf.FileName = salida;
        pdf.BeginDoc();
        QFont f = pdf.GetCanvas()->font();
        f.setPointSize(12);
        for (int i = 0; i < 3; ++i) {
            // Only the middle row is underlined, and the font is set again on every turn because f
            // is a copy of the canvas font.
            f.setUnderline(i == 1);
            pdf.GetCanvas()->setFont(f);
            // Measured after setFont, since the cell width depends on the font currently selected.
            w = pdf.ActualTextWidth();
            pdf.MoveTo(QPoint(40, 100 + 40 * i));
            pdf.PrintText(40, 100 + 40 * i, fila[i]);
            // The pen must end a whole number of cells to the right: "AB CDE" has six characters,
            // so 40 + 6w. The Chinese character is a single UTF-16 unit and takes one cell like
            // the rest.
            EXPECT_EQ(pdf.Pen().x(), 40 + int(fila[i].size()) * w);
        }
        // The document has to be finished before pdftotext can read the file.
        pdf.EndDoc();
    }
    const QString bbox = Ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), salida, QStringLiteral("-")});
    // Captures the left edge, the right edge and the text of each word; pdftotext reports the
    // coordinates in points.
    const QRegularExpression palabra(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>([^<]+)</word>"));
    QStringList palabras;
    QList<double> inicios, anchos;
    for (auto it = palabra.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        palabras << m.captured(3);
        inicios << m.captured(1).toDouble();
        // The left edge was appended just before, so inicios.last() belongs to this same word.
        anchos << m.captured(2).toDouble() - inicios.last();
    }
    // Fatal because the checks below go by index. Spaces split each row into two words, hence six
    // words from three rows.
    ASSERT_EQ(palabras, (QStringList{QStringLiteral("AB"), QStringLiteral("CDE"), QStringLiteral("SUB"),
                                     QStringLiteral("RAYA"), QStringLiteral("X\u4E2D"), QStringLiteral("YZ")}));
    // Column of each word's first letter within its row: in "AB CDE" the words start at cells 0
    // and 3, in "SUB RAYA" at 0 and 4.
    const int celda[] = {0, 3, 0, 4, 0, 3};
    // A unit is 72/96 = 0.75 points. If w were 10, "CDE" would start at (40 + 3 * 10) * 0.75 =
    // 52.5 points.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(inicios[i], (40 + celda[i] * w) * 0.75, 0.01) << palabras[i].toStdString();  // 96 units per inch
    // A word one letter longer is one cell wider, whatever the glyph's own advance.
    EXPECT_NEAR(anchos[1] - anchos[0], w * 0.75, 0.01);
    EXPECT_NEAR(anchos[3] - anchos[2], w * 0.75, 0.01);
}

// Extracting the first copy halves the output: one set of pages, headed ORIGINAL, with no trace of
// the duplicate.
TEST_F(SalidaPdf, PrimeraCopiaParaElCorreo)
{
    const QString salida = dir.filePath(QStringLiteral("primera.pdf"));
    ASSERT_TRUE(renderizarPdf(salida, ExtraerPrimeraCopia(img)));
    EXPECT_EQ(paginasPdf(salida), paginas);
    const QString texto = textoPdf(salida);
    EXPECT_TRUE(texto.contains(QStringLiteral("ORIGINAL")));
    EXPECT_FALSE(texto.contains(QStringLiteral("DUPLICADO")));
}

// The texts of the old observation codes, only for exactly those codes: today's five-digit
// codes may start with their digits.
TEST_F(SalidaPdf, TextosDeObservacionSoloParaLosCodigosViejos)
{
    // The first four cases give a variable pair, one of them with surrounding blanks that must be
    // ignored. The others must give none: longer codes that begin with an old one, an empty code,
    // a missing leading zero, and two codes run together.
    const struct {
        const char* codigo;
        const char* variable;  // @Zn, or nullptr for none
        const char* texto;     // the end of @On
    } casos[] = {
        {"08", "@Z1=08", "COMPRADOR ES INVALIDA"},
        {"09", "@Z2=09", "PADRON UNICO DE CONTRIBUYENTES"},
        {"10", "@Z3=10", "RESPONSABLE INSCRIPTO EN EL IVA ACTIVO"},
        {" 10 ", "@Z3=10", "RESPONSABLE INSCRIPTO EN EL IVA ACTIVO"},
        {"10015", nullptr, nullptr},
        {"10242", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"8", nullptr, nullptr},
        {"0809", nullptr, nullptr},
    };
    for (const auto& c : casos) {
        // The code is stored in the detail table, which is reached from the header id through
        // t_comp and n_comp. Each case overwrites the code of the previous one.
        conexion.ejecutar(QStringLiteral("update gva12de set mo_no_cred = '%1' where exists (select 1 from gva12 g "
                                         "where g.id_gva12 = %2 and g.t_comp = gva12de.t_comp and g.n_comp = "
                                         "gva12de.n_comp)")
                              .arg(QLatin1String(c.codigo))
                              .arg(id));
        QStringList lista;
        ArmarVariables(conexion, id, false, lista);
        // With no observation text, just the two usual variables may remain.
        if (!c.variable) {
            EXPECT_EQ(lista.size(), 2) << c.codigo;
            continue;
        }
        // A recognised code appends exactly two entries, @Z followed by @O; the size is asserted
        // before they are indexed.
        ASSERT_EQ(lista.size(), 4) << c.codigo;
        EXPECT_EQ(lista[2], QLatin1String(c.variable));
        // Both variables must carry the same digit: the third character of "@Z1=08" is 1, so the
        // text has to start with "@O1=".
        EXPECT_EQ(lista[3].left(4), QStringLiteral("@O") + lista[2][2] + u'=');
        EXPECT_TRUE(lista[3].endsWith(QLatin1String(c.texto))) << lista[3].toStdString();
    }
}

// The authority's QR on every copy, where the default place leaves every demo layout untouched.
TEST_F(SalidaPdf, QrEnCadaCopiaFueraDelDisenio)
{
    // Default position and size of the QR, used first to find the area that must be blank and
    // later to draw it there.
    const UbicacionQr lugar;
    // Observation lines as long as the longest one.
    for (const char* o : {"@O1=", "@O2=", "@O3="})
        variables << QLatin1String(o) + QString(120, u'X');
    QSqlQuery q = conexion.consultar(QStringLiteral("select d.img_typ from gva12de d where d.img_typ <> ''"));
    // Counts the images checked; without the minimum asserted after the loop, an empty query
    // result would pass as if no layout touched the area.
    int imagenes = 0;
    while (q.next()) {
        const QString salida = dir.filePath(QStringLiteral("sinqr.pdf"));
        ASSERT_TRUE(renderizarPdf(salida, q.value(0).toString()));
        // A pixel is about half a millimetre here, enough to notice text in the area while keeping
        // the pages of every demo image quick to scan.
        const int dpi = 50;
        for (const QString& png : RasterizarPdf(salida, dpi, dir.filePath(QStringLiteral("sq")))) {
            const QImage pagina(png);
            // Millimetres to pixels, rounded down: 10 mm is 10 * 50 / 25.4 = 19.7, so pixel 19.
            const auto px = [&](double mm) { return int(mm * dpi / 25.4); };
            for (int y = px(lugar.arriba); y <= px(lugar.arriba + lugar.lado); ++y)
                for (int x = px(lugar.izquierda); x <= px(lugar.izquierda + lugar.lado); ++x)
                    ASSERT_EQ(pagina.pixelColor(x, y), QColor(Qt::white)) << png.toStdString() << " " << x << "," << y;
        }
        ++imagenes;
    }
    ASSERT_GT(imagenes, 3);

    DatosQrAfip d{QDate(2024, 3, 15),    30712345678,         1,  1,           123, QStringLiteral("12100.5"),
                  QStringLiteral("PES"), QStringLiteral("1"), 80, 20123456786, cae};
    const QString texto = TextoQrAfip(d);
    const QString salida = dir.filePath(QStringLiteral("qr.pdf"));
    ASSERT_TRUE(renderizarPdf(salida, img, QString(), {texto, lugar}));
    // Decoding needs far more detail than the blank area check, hence 300 dpi.
    const QStringList png = RasterizarPdf(salida, 300, dir.filePath(QStringLiteral("qr")));
    ASSERT_EQ(png.size(), paginas * 2);
    // Each page must yield both codes, which also shows that the QR does not disturb the reading
    // of the CAE's barcode.
    for (const QString& p : png) {
        const QStringList leidos = testsupport::LeerCodigos(p);
        EXPECT_TRUE(leidos.contains(texto)) << leidos.join(u'|').toStdString();
        EXPECT_TRUE(leidos.contains(cae)) << leidos.join(u'|').toStdString();
    }
}

// The CAE's barcode reads on paper, printed at 300 and 600 dpi or written as PDF, with bars
// at least 10 mm high (zbar decodes it on one scan line per pixel row of the bars).
struct CasoCodigo {
    // Becomes the name of the generated test.
    const char* nombre;
    // Resolution at which the page is rasterized and, when printing, also that of the printer.
    int dpi;
    // True prints through TPrntDestPrnt, false writes with the PDF destination.
    bool impresora;
};

class CodigoEnPapel : public SalidaPdf, public ::testing::WithParamInterface<CasoCodigo> {};

// Prints or writes the first copy, rasterizes it, and takes the height of the bars from the
// quality figure that the decoder reports.
TEST_P(CodigoEnPapel, SeLeeConSuAlto)
{
    const CasoCodigo& c = GetParam();
    const QString salida = dir.filePath(QStringLiteral("codigo.pdf"));
    if (c.impresora) {
        // Printer, destination and preview are local to this branch and are destroyed before the
        // file is rasterized.
        QPrinter impresora(QPrinter::HighResolution);
        impresora.setResolution(c.dpi);
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(salida);
        TPrntDestPrnt destino(&impresora);
        TRC_Preview rc;
        rc.Destino = &destino;
        ASSERT_TRUE(rc.Imprimir(ExtraerPrimeraCopia(img), variables.join(QStringLiteral("\r\n"))));
    } else {
        ASSERT_TRUE(renderizarPdf(salida, ExtraerPrimeraCopia(img)));
    }
    // For the printed cases the page is rasterized at the printer's own resolution, so a printed
    // dot matches a pixel.
    const QStringList png = RasterizarPdf(salida, c.dpi, dir.filePath(QStringLiteral("c")));
    ASSERT_FALSE(png.isEmpty());
    // Turns off every symbology and then turns on interleaved 2 of 5, in that order, so that no
    // other code on the page can supply the match. The XML output is needed because it includes
    // the quality.
    const QString xml =
        Ejecutar(QStringLiteral("zbarimg"), {QStringLiteral("--xml"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                             QStringLiteral("-Si25.enable"), png[0]});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("quality='(\\d+)'[^>]*><data><!\\[CDATA\\[(\\d+)\\]\\]>")).match(xml);
    ASSERT_TRUE(m.hasMatch()) << xml.toStdString();
    EXPECT_EQ(m.captured(2), cae);
    // Ten millimetres at 300 dpi are 118 rows, and 95 % of that gives a minimum of 112; at 600 dpi
    // the minimum is 224. The 5 % allows for rows lost at the edges of the bars.
    EXPECT_GE(m.captured(1).toInt(), int(10 * c.dpi / 25.4 * 0.95)) << xml.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Destinos, CodigoEnPapel,
                         ::testing::Values(CasoCodigo{"Impresora300", 300, true}, CasoCodigo{"Impresora600", 600, true},
                                           CasoCodigo{"Pdf300", 300, false}, CasoCodigo{"Pdf600", 600, false}),
                         testsupport::PorNombre());

struct CasoFondo {
    // File name of the background and also the source of the test's name. One case has its
    // extension in capitals, so recognition must not depend on letter case.
    const char* archivo;
    // Format passed to QImage::save, which writes the picture in it regardless of the file name.
    const char* formato;
};

class Fondo : public SalidaPdf, public ::testing::WithParamInterface<CasoFondo> {};

TEST_P(Fondo, EnCadaPaginaSobreTodaLaHoja)
{
    const QString ruta = dir.filePath(QString::fromLatin1(GetParam().archivo));
    // Much smaller than the page, so it can reach the corners only by being stretched.
    QImage fondo(60, 80, QImage::Format_RGB32);
    fondo.fill(QColor(40, 90, 200));
    ASSERT_TRUE(fondo.save(ruta, GetParam().formato));
    const QString salida = dir.filePath(QStringLiteral("fondo.pdf"));
    ASSERT_TRUE(renderizarPdf(salida, img, ruta));
    // A flat colour needs little detail, so 30 dpi is enough.
    const QStringList png = RasterizarPdf(salida, 30, dir.filePath(QStringLiteral("f")));
    ASSERT_EQ(png.size(), paginas * 2);
    for (const QString& p : png) {
        const QImage pagina(p);
        // Both bottom corners, just inside the edge: a background that was left unscaled, confined
        // to the margins or fitted to one side would miss at least one of them.
        for (const QPoint& punto : {QPoint(1, pagina.height() - 2), QPoint(pagina.width() - 2, pagina.height() - 2)}) {
            const QColor c = pagina.pixelColor(punto);
            // The tolerance of 12 levels absorbs JPEG loss and the blending done by rasterizing.
            EXPECT_NEAR(c.blue(), 200, 12) << p.toStdString();
            EXPECT_NEAR(c.red(), 40, 12) << p.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formatos, Fondo,
                         ::testing::Values(CasoFondo{"fondo.jpg", "JPG"}, CasoFondo{"fondo.PNG", "PNG"},
                                           CasoFondo{"fondo.bmp", "BMP"}),
                         testsupport::NombrePorCampo<&CasoFondo::archivo>());

// Rewrites one path with another colour and size between two renderings in the same process. A
// picture remembered by its path alone would show the first colour again.
TEST_F(SalidaPdf, FondoReescritoSeLeeDeNuevo)
{
    const QString ruta = dir.filePath(QStringLiteral("fondo.png"));
    const QString salida = dir.filePath(QStringLiteral("fondo.pdf"));
    for (const auto& [color, lado] : {std::pair{QColor(40, 90, 200), 60}, std::pair{QColor(200, 60, 30), 90}}) {
        QImage fondo(lado, lado, QImage::Format_RGB32);
        fondo.fill(color);
        ASSERT_TRUE(fondo.save(ruta, "PNG"));
        ASSERT_TRUE(renderizarPdf(salida, img, ruta));
        // value(0) gives an empty name if no page was produced, which loads as a null image and
        // stops at the next assertion.
        const QImage pagina(RasterizarPdf(salida, 30, dir.filePath(QStringLiteral("r"))).value(0));
        ASSERT_FALSE(pagina.isNull());
        const QColor c = pagina.pixelColor(1, pagina.height() - 2);
        EXPECT_NEAR(c.red(), color.red(), 12);
        EXPECT_NEAR(c.blue(), color.blue(), 12);
    }
}

// Having no background and naming a file that does not exist must behave alike: the voucher is
// written and the bottom corners stay white.
TEST_F(SalidaPdf, SinFondoOFondoInexistente)
{
    for (const QString& fondo : {QString(), dir.filePath(QStringLiteral("no_existe.jpg"))}) {
        const QString salida = dir.filePath(QStringLiteral("sin.pdf"));
        ASSERT_TRUE(renderizarPdf(salida, img, fondo));
        const QImage pagina(RasterizarPdf(salida, 30, dir.filePath(QStringLiteral("s"))).value(0));
        ASSERT_FALSE(pagina.isNull());
        EXPECT_EQ(pagina.pixelColor(pagina.width() - 2, pagina.height() - 2), QColor(Qt::white));
        EXPECT_EQ(pagina.pixelColor(1, pagina.height() - 2), QColor(Qt::white));
    }
}

// A picture field has on the mailed PDF the size and place it has on paper: the printer scales it
// from the screen to its resolution, and the PDF is laid out in the printer's units.
TEST_F(SalidaPdf, CampoDeImagenComoEnElPapel)
{
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage dibujo(96, 48, QImage::Format_RGB32);
    dibujo.fill(QColor(200, 30, 30));
    ASSERT_TRUE(dibujo.save(logo, "PNG"));
    // A minimal voucher whose single field holds a file path as its content. The empty line before
    // it moves the picture down, so its vertical position is tested too.
    const QString conCampo =
        QStringLiteral("<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">\r\n<LINEA>\r\n</LINEA>\r\n<LINEA>\r\n"
                       "<CAMPO NOMBRE=\"@X1\" POS=\"20\">%1</CAMPO>\r\n</LINEA>\r\n</COPIA>\r\n</PAGINA>\r\n</XML>")
            .arg(logo);
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setPageSize(QPageSize(QPageSize::A4));
    const QString impreso = dir.filePath(QStringLiteral("impreso.pdf"));
    impresora.setOutputFileName(impreso);
    {
        TPrntDestPrnt destino(&impresora);
        TRC_Preview rc;
        rc.Destino = &destino;
        ASSERT_TRUE(rc.Imprimir(conCampo, QString()));
    }
    const QString correo = dir.filePath(QStringLiteral("correo.pdf"));
    {
        // The PDF destination receives the printer used for the paper copy, so both files are laid
        // out in the same units and the rectangles can be compared.
        TPrntDestPDF pdf(&impresora);
        pdf.FileName = correo;
        TRC_Preview rc;
        rc.Destino = &pdf;
        ASSERT_TRUE(rc.Imprimir(conCampo, QString()));
    }
    const int dpi = 100;
    // Bounding box of the red pixels on the first page. Joining each pixel to a null rectangle
    // grows it step by step, and a page without red leaves it null.
    const auto rojo = [&](const QString& pdf, const QString& prefijo) {
        const QImage pagina(RasterizarPdf(pdf, dpi, dir.filePath(prefijo)).value(0));
        QRect r;
        for (int y = 0; y < pagina.height(); ++y)
            for (int x = 0; x < pagina.width(); ++x)
                if (const QColor c = pagina.pixelColor(x, y); c.red() > 150 && c.green() < 100)
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    const QRect enPapel = rojo(impreso, QStringLiteral("i"));
    const QRect enCorreo = rojo(correo, QStringLiteral("c"));
    // Without a minimum width, two pages that both lack the picture would give equal empty
    // rectangles and pass.
    ASSERT_GT(enPapel.width(), dpi / 2);
    // Integer division gives 4 pixels; the exact value is 3.94.
    const int mm = dpi / 25;  // the tolerance, 1 mm, in pixels
    EXPECT_NEAR(enCorreo.left(), enPapel.left(), mm);
    EXPECT_NEAR(enCorreo.top(), enPapel.top(), mm);
    EXPECT_NEAR(enCorreo.width(), enPapel.width(), mm);
    EXPECT_NEAR(enCorreo.height(), enPapel.height(), mm);
}

// The same bad path is tried twice: BeginDoc called directly must throw, while through the preview
// the failure must come back as false.
TEST_F(SalidaPdf, CarpetaInexistenteDaElErrorDeInicializacion)
{
    TPrntDestPDF pdf;
    pdf.FileName = dir.filePath(QStringLiteral("no/existe/x.pdf"));
    try {
        pdf.BeginDoc();
        // Leaves the test at once if no exception arrives, since the checks that follow assume a
        // failed start.
        FAIL() << "BeginDoc should fail";
    } catch (const infra::Exception& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Error en la inicialización del componente de generación de PDF (")));
        // The detail of the failure goes inside the parentheses; just the fixed text around it is
        // checked, because the detail may vary between systems.
        EXPECT_TRUE(e.message().endsWith(QLatin1Char(')')));
    }
    EXPECT_FALSE(renderizarPdf(pdf.FileName, img));
    // Neither attempt may leave a file behind.
    EXPECT_FALSE(QFile::exists(pdf.FileName));
}

// The printer counterpart of the full PDF rendering: the whole image, with its two copies, goes
// through a QPrinter that writes to a file.
TEST_F(SalidaPdf, ImpresoraQueEscribeUnArchivo)
{
    QPrinter impresora(QPrinter::HighResolution);
    const QString salida = dir.filePath(QStringLiteral("impreso.pdf"));
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(salida);
    {
        TPrntDestPrnt destino(&impresora);
        EXPECT_GE(destino.GetTopOffset(), 0);
        TRC_Preview rc;
        rc.Destino = &destino;
        ASSERT_TRUE(rc.Imprimir(img, variables.join(QStringLiteral("\r\n"))));
    }
    EXPECT_EQ(paginasPdf(salida), paginas * 2);
    const QString texto = textoPdf(salida);
    EXPECT_TRUE(texto.contains(cae));
    EXPECT_TRUE(texto.contains(QStringLiteral("DUPLICADO")));
}

// A voucher naming a file that is no picture: a named pipe (which a plain read waits on for a
// writer that never comes), a folder, a device. Each place a picture is drawn gives up at once,
// logs why and finishes the voucher.
struct CasoNoImagen {
    const char* nombre;
    const char* motivo;  // what the log says
    // Creates the unusable file inside the folder and returns its path, or an empty string on
    // failure. It is a plain function pointer, so the lambdas given to it cannot capture anything.
    QString (*crear)(const QTemporaryDir& dir);
};

class NoImagen : public SalidaPdf, public ::testing::WithParamInterface<CasoNoImagen> {};

// Each kind of unusable file is tried in three places: as PDF background, as a field in the PDF
// and as a printed field. All must finish in time, produce the voucher and log the reason.
TEST_P(NoImagen, SeDescartaSinEsperarYQuedaEnElLog)
{
    const QString ruta = GetParam().crear(dir);
    ASSERT_FALSE(ruta.isEmpty());
    emisiontest::LogPrueba log(entorno);
    // The bad picture is followed on the same line by a text field; finding SIGUE in the output
    // shows that drawing went on after the picture was dropped.
    const QString conCampo =
        QStringLiteral(
            "<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">\r\n<LINEA>\r\n<CAMPO NOMBRE=\"@X1\" "
            "POS=\"5\">%1</CAMPO>\r\n<CAMPO POS=\"20\">SIGUE</CAMPO>\r\n</LINEA>\r\n</COPIA>\r\n</PAGINA>\r\n</XML>")
            .arg(ruta);
    const QString salida = dir.filePath(QStringLiteral("salida.pdf"));
    // Held as functions so that each can run on another thread. They refer to locals of this test,
    // which must therefore outlive the run.
    const std::vector<std::pair<const char*, std::function<bool()>>> lugares = {
        {"fondo del PDF", [&] { return renderizarPdf(salida, img, ruta); }},
        {"campo del PDF", [&] { return renderizarPdf(salida, conCampo); }},
        {"campo impreso",
         [&] {
             QPrinter impresora(QPrinter::HighResolution);
             impresora.setOutputFormat(QPrinter::PdfFormat);
             impresora.setOutputFileName(salida);
             TPrntDestPrnt destino(&impresora);
             TRC_Preview rc;
             rc.Destino = &destino;
             return rc.Imprimir(conCampo, variables.join(QStringLiteral("\r\n")));
         }},
    };
    for (const auto& [lugar, dibujar] : lugares) {
        SCOPED_TRACE(lugar);
        // Removes the file of the previous place, which would otherwise satisfy the text check
        // even if this one wrote nothing.
        QFile::remove(salida);
        // Runs on its own thread so that a read blocked on the pipe turns into a failure after 30
        // seconds instead of freezing the whole suite.
        auto hecho = std::async(std::launch::async, dibujar);
        if (hecho.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Hung on the pipe: a writer that comes and goes lets it go, so the test can end.
            const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK, opening a pipe for writing fails when nobody is reading it, so
            // there may be nothing to close. Closing the only writer gives the blocked reader its
            // end of file.
            if (fd >= 0)
                ::close(fd);
            // The thread still uses the locals of this test, so it has to end before the loop goes
            // on.
            hecho.wait();
            ADD_FAILURE() << "se quedó esperando la imagen";
            continue;
        }
        EXPECT_TRUE(hecho.get());
        // The background case prints the demo voucher, recognised by its CAE, and the other two
        // print the small one. Converting to std::string compares the characters and not the
        // pointers.
        EXPECT_TRUE(textoPdf(salida).contains(lugar == std::string("fondo del PDF") ? cae : QStringLiteral("SIGUE")));
        EXPECT_TRUE(log.completo().contains(
            QStringLiteral("No se dibuja la imagen %1: %2").arg(ruta, QString::fromUtf8(GetParam().motivo))))
            << log.completo().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archivos, NoImagen,
    ::testing::Values(CasoNoImagen{"tuberia", "no es un archivo común",
                                   [](const QTemporaryDir& d) {
                                       const QString r = d.filePath(QStringLiteral("tuberia.png"));
                                       // A failed creation returns an empty path, which the test
                                       // rejects before drawing anything.
                                       return ::mkfifo(QFile::encodeName(r).constData(), 0600) == 0 ? r : QString();
                                   }},
                      CasoNoImagen{"carpeta", "es una carpeta",
                                   [](const QTemporaryDir& d) {
                                       const QString r = d.filePath(QStringLiteral("carpeta.jpg"));
                                       return QDir().mkdir(r) ? r : QString();
                                   }},
                      CasoNoImagen{"dispositivo", "no es un archivo común",
                                   [](const QTemporaryDir&) { return QStringLiteral("/dev/zero"); }},
                      CasoNoImagen{"ilegible", "",
                                   [](const QTemporaryDir& d) {
                                       // An ordinary file with a picture's extension and plain
                                       // text inside: it passes a check of the file type and fails
                                       // when decoded. The empty reason in this case reduces the
                                       // log check to the message and the path.
                                       const QString r = d.filePath(QStringLiteral("texto.png"));
                                       QFile f(r);
                                       // The QFile closes when the lambda returns, so the text is
                                       // on disk before the voucher is drawn.
                                       return f.open(QIODevice::WriteOnly) && f.write("no es una imagen") > 0
                                                  ? r
                                                  : QString();
                                   }}),
    testsupport::NombrePorCampo<&CasoNoImagen::nombre>());

// The words of a page that share their top, from top to bottom: a line of the voucher.
struct Renglon {
    // Words joined by single spaces, whatever the gap between them on the page.
    QString texto;
    double arriba = 0;
    // Bottom of the tallest reach in the line: the greatest bottom edge among its words.
    double abajo = 0;
};

// Groups the words of a page into lines, ordered from top to bottom and from left to right within
// each. All distances are in points.
QList<Renglon> renglones(const QList<Palabra>& palabras)
{
    QList<Palabra> ordenadas = palabras;
    // Tops within half a point count as the same line and are then ordered by left edge, so a
    // small vertical difference between two fonts does not scramble the words.
    std::stable_sort(ordenadas.begin(), ordenadas.end(), [](const Palabra& a, const Palabra& b) {
        return a.caja.top() < b.caja.top() - 0.5 ||
               (std::abs(a.caja.top() - b.caja.top()) <= 0.5 && a.caja.left() < b.caja.left());
    });
    QList<Renglon> r;
    for (const Palabra& p : std::as_const(ordenadas)) {
        // Compared with the top of the line's first word and not with the previous word, so small
        // differences cannot accumulate: after a first top of 100, a word at 100.4 joins the line
        // and one at 100.8 opens a new one.
        if (r.isEmpty() || std::abs(p.caja.top() - r.last().arriba) > 0.5) {
            r.append({p.texto, p.caja.top(), p.caja.bottom()});
        } else {
            r.last().texto += u' ' + p.texto;
            r.last().abajo = std::max(r.last().abajo, p.caja.bottom());
        }
    }
    return r;
}

// PDF coordinates are in points, 72 to the inch, so a millimetre is about 2.83 points.
constexpr double kPuntosPorMm = 72 / 25.4;

// Turns a box in points into millimetres with one decimal for failure messages; 28.35 points read
// as 10.0 mm.
QString describir(const QRectF& c)
{
    return QStringLiteral("(%1, %2)-(%3, %4) mm")
        .arg(c.left() / kPuntosPorMm, 0, 'f', 1)
        .arg(c.top() / kPuntosPorMm, 0, 'f', 1)
        .arg(c.right() / kPuntosPorMm, 0, 'f', 1)
        .arg(c.bottom() / kPuntosPorMm, 0, 'f', 1);
}

// Gives the total but lists at most twelve entries, because one wrong offset can displace every
// word of a page.
QString primeras(const QStringList& fallas)
{
    return QStringLiteral("%1 fallas:\n").arg(fallas.size()) + fallas.mid(0, 12).join(u'\n');
}

// The mailed PDF of a voucher against its printed copy: one demo voucher of each layout, printed
// on the process's printer (an A4 PDF printer, each case with a resolution and printable area of
// its own) and written as the mail's PDF with its book's background. The PDF's words are where the
// printed ones are, inside the A4 sheet, 5 mm from its edges or, where the printed copy comes
// closer to one, no closer than it; no two lines come over each other unless they do on paper.
struct CasoDisenio {
    const char* nombre;
    // Together with nComp, the key that finds the voucher in the demo database.
    const char* tComp;
    const char* nComp;
    bool conFondo;  // its book has a background picture
    int ppp;        // the printer's resolution
    double margen;  // the printer's margins, mm
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// the struct; without it, failures would show the parameter as raw bytes.
void PrintTo(const CasoDisenio& c, std::ostream* os) { *os << c.nombre; }

// Changes the printer shared by the whole process, so it saves the printer's settings before each
// case and puts them back afterwards; later tests would otherwise inherit the resolution and
// output file.
class PdfComoImpreso : public SalidaPdf, public ::testing::WithParamInterface<CasoDisenio> {
protected:
    void SetUp() override
    {
        // A fatal failure in there returns from that function alone, so the settings are still
        // saved and TearDown has real values to restore.
        SalidaPdf::SetUp();
        QPrinter& impresora = ImpresoraSistema();
        disposicion_ = impresora.pageLayout();
        resolucion_ = impresora.resolution();
        formato_ = impresora.outputFormat();
        archivoSalida_ = impresora.outputFileName();
    }

    // GoogleTest calls this even when the test body stops at a fatal assertion, so the shared
    // printer is restored in that case as well.
    void TearDown() override
    {
        QPrinter& impresora = ImpresoraSistema();
        impresora.setOutputFormat(formato_);
        impresora.setOutputFileName(archivoSalida_);
        impresora.setResolution(resolucion_);
        impresora.setPageLayout(disposicion_);
        SalidaPdf::TearDown();
    }

private:
    QPageLayout disposicion_;
    int resolucion_ = 0;
    QPrinter::OutputFormat formato_ = QPrinter::PdfFormat;
    QString archivoSalida_;
};

TEST_P(PdfComoImpreso, MismosLugaresDentroDeA4SinRenglonesEncimados)
{
    const CasoDisenio& c = GetParam();
    // Fills in a CAE and its date only where the voucher has none, null or empty, so every layout
    // is compared with those elements present. Vouchers that have one keep it.
    conexion.ejecutar(QStringLiteral("update gva12 set caicae = '74182736499994', caicae_vto = '2024-03-25 00:00:00' "
                                     "where t_comp = '%1' and n_comp = '%2' and coalesce(caicae, '') = ''")
                          .arg(QLatin1String(c.tComp), QLatin1String(c.nComp)));
    // The background path belongs to the talonario and not to the voucher, hence the third join.
    QSqlQuery q = conexion.consultar(
        QStringLiteral("select g.id_gva12, d.img_typ, t.di_img_typ from gva12 g join gva12de d on g.t_comp = d.t_comp "
                       "and g.n_comp = d.n_comp join gva43 t on t.talonario = g.talonario where g.t_comp = '%1' and "
                       "g.n_comp = '%2'")
            .arg(QLatin1String(c.tComp), QLatin1String(c.nComp)));
    ASSERT_TRUE(q.next());
    QStringList vars;
    ArmarVariables(conexion, q.value(0).toLongLong(), true, vars);
    const QString imagen = ExtraerPrimeraCopia(q.value(1).toString());
    const QString fondo = q.value(2).toString().trimmed();
    // Ties the data to the case table: if a demo book gained or lost its background, the case
    // would stop testing what it declares.
    ASSERT_EQ(!fondo.isEmpty(), c.conFondo) << fondo.toStdString();
    ASSERT_TRUE(fondo.isEmpty() || QFile::exists(fondo)) << fondo.toStdString();

    // The printer is configured before either destination exists. Both are built without a printer
    // argument, and the layout of the PDF depends on the printer's units.
    QPrinter& impresora = ImpresoraSistema();
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setResolution(c.ppp);
    impresora.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(c.margen, c.margen, c.margen, c.margen), QPageLayout::Millimeter));
    const QString impreso = dir.filePath(QStringLiteral("impreso.pdf"));
    impresora.setOutputFileName(impreso);
    {
        TPrntDestPrnt destino;
        TRC_Preview rc;
        rc.Destino = &destino;
        ASSERT_TRUE(rc.Imprimir(imagen, vars.join(QStringLiteral("\r\n")))) << rc.Error.toStdString();
    }
    const QString correo = dir.filePath(QStringLiteral("correo.pdf"));
    {
        TPrntDestPDF pdf;
        pdf.FileName = correo;
        pdf.DocumentFlag = false;
        TRC_Preview rc;
        rc.Destino = &pdf;
        rc.ImagenFondo = fondo;
        ASSERT_TRUE(rc.Imprimir(imagen, vars.join(QStringLiteral("\r\n")))) << rc.Error.toStdString();
    }

    const QList<PaginaPdf> enPapel = palabrasPdf(impreso);
    const QList<PaginaPdf> enCorreo = palabrasPdf(correo);
    // A page of the image must fit on one sheet; text running over would add a page here.
    ASSERT_EQ(enCorreo.size(), int(imagen.count(QStringLiteral("<PAGINA"))));
    // Fatal because the loop uses one index for both lists.
    ASSERT_EQ(enCorreo.size(), enPapel.size());
    const double tolerancia = 1 * kPuntosPorMm;
    const double margen = 5 * kPuntosPorMm;
    for (qsizetype n = 0; n < enCorreo.size(); ++n) {
        SCOPED_TRACE(QStringLiteral("hoja %1").arg(n + 1).toStdString());
        const PaginaPdf& papel = enPapel[n];
        const PaginaPdf& pdf = enCorreo[n];
        // About 595 by 842 points; the tolerance of one point allows for writers that round the
        // size.
        const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
        EXPECT_NEAR(pdf.tamanio.width(), a4.width(), 1);
        EXPECT_NEAR(pdf.tamanio.height(), a4.height(), 1);

        // The same words; the k-th of each text in one is the k-th in the other.
        QStringList textosPapel, textosPdf;
        for (const Palabra& p : papel.palabras)
            textosPapel << p.texto;
        for (const Palabra& p : pdf.palabras)
            textosPdf << p.texto;
        // Guards against a nearly empty page, where the comparisons below would have little to
        // find.
        ASSERT_GT(textosPapel.size(), 40);
        // Sorted copies, so the order in which each file lists its words does not matter. Once
        // both hold the same texts the same number of times, the search below must find a partner
        // for each word.
        QStringList ordenPapel = textosPapel, ordenPdf = textosPdf;
        ordenPapel.sort();
        ordenPdf.sort();
        ASSERT_EQ(ordenPdf, ordenPapel);
        QStringList lejos, fuera;
        // How many times each text has appeared so far in the PDF page; a missing key starts at
        // zero.
        QHash<QString, int> vistas;
        for (const Palabra& p : pdf.palabras) {
            const int k = vistas[p.texto]++;
            int i = -1;
            // m counts matching texts and advances only on a match, because the comparison comes
            // first. For texts A, B, A and k = 1, the first A is passed over and i becomes 2.
            for (int j = 0, m = 0; j < papel.palabras.size(); ++j)
                if (papel.palabras[j].texto == p.texto && m++ == k) {
                    i = j;
                    break;
                }
            ASSERT_GE(i, 0);
            const QRectF& esperada = papel.palabras[i].caja;
            // Comparing the four edges catches a word that was moved and also one that starts in
            // place but has another size.
            if (std::abs(p.caja.left() - esperada.left()) > tolerancia ||
                std::abs(p.caja.top() - esperada.top()) > tolerancia ||
                std::abs(p.caja.right() - esperada.right()) > tolerancia ||
                std::abs(p.caja.bottom() - esperada.bottom()) > tolerancia)
                lejos
                    << QStringLiteral("«%1» en %2, impresa en %3").arg(p.texto, describir(p.caja), describir(esperada));
            // Distances from a box to the left, top, right and bottom edges. Both boxes are
            // measured against the PDF's sheet, so the entries can be compared by index.
            const auto bordes = [&](const QRectF& r) {
                return std::array{r.left(), r.top(), pdf.tamanio.width() - r.right(),
                                  pdf.tamanio.height() - r.bottom()};
            };
            const auto enPdf = bordes(p.caja);
            const auto impresa = bordes(esperada);
            // The required distance is 14.17 points, 5 mm, or the printed one if smaller, and
            // never below zero. A word printed 10 points from an edge may be 9.95 away, while one
            // printed beyond the edge must still lie on the sheet, less the 0.05 of rounding.
            for (size_t b = 0; b < enPdf.size(); ++b)
                if (enPdf[b] < std::max(0.0, std::min(margen, impresa[b])) - 0.05) {
                    fuera << QStringLiteral("«%1» en %2, impresa en %3")
                                 .arg(p.texto, describir(p.caja), describir(esperada));
                    // A word is reported once even if it breaks the limit at two edges.
                    break;
                }
        }
        EXPECT_TRUE(lejos.isEmpty()) << primeras(lejos).toStdString();
        EXPECT_TRUE(fuera.isEmpty()) << primeras(fuera).toStdString();

        // Lines that overlap in the PDF overlap on paper as well.
        const QList<Renglon> rPapel = renglones(papel.palabras);
        const QList<Renglon> rPdf = renglones(pdf.palabras);
        QStringList lineasPapel, lineasPdf;
        for (const Renglon& r : rPapel)
            lineasPapel << r.texto;
        for (const Renglon& r : rPdf)
            lineasPdf << r.texto;
        // With equal lines in equal order, index i names the same line in both lists, which the
        // comparison of pairs below needs.
        ASSERT_EQ(lineasPdf, lineasPapel);
        // True when two lines share more than 0.1 points of height. Lines spanning 100 to 110 and
        // 109.5 to 119 share 0.5 and count; lines that merely touch do not.
        const auto encima = [](const Renglon& a, const Renglon& b) {
            return std::min(a.abajo, b.abajo) - std::max(a.arriba, b.arriba) > 0.1;
        };
        QStringList encimados;
        // Starting j after i takes each pair once and does not compare a line with itself. Pairs
        // that already overlap on paper are accepted.
        for (qsizetype i = 0; i < rPdf.size(); ++i)
            for (qsizetype j = i + 1; j < rPdf.size(); ++j)
                if (encima(rPdf[i], rPdf[j]) && !encima(rPapel[i], rPapel[j]))
                    encimados << QStringLiteral("«%1» sobre «%2»").arg(rPdf[i].texto, rPdf[j].texto);
        EXPECT_TRUE(encimados.isEmpty()) << primeras(encimados).toStdString();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Disenios, PdfComoImpreso,
    ::testing::Values(
        // 3.53 mm (10 pt) is what Qt's PDF printer leaves. The layouts' text, 79 columns of
        // 2.54 mm, fits the printable area of an A4 printer with margins of up to 4.67 mm.
        //          nombre                    tComp  nComp            fondo  ppp   margen
        CasoDisenio{"FacturaA",               "FAC", "A000100000001", true,  1200, 3.53},
        CasoDisenio{"FacturaAConPercepcion",  "FAC", "A000100000004", true,  600,  4.23},
        CasoDisenio{"FacturaAConObservacion", "FAC", "A000100000005", true,  300,  3.53},
        CasoDisenio{"FacturaAEnDosHojas",     "FAC", "A000100000006", true,  1200, 4.23},
        CasoDisenio{"FacturaB",               "FAC", "B000100000001", false, 360,  3},
        CasoDisenio{"NotaDeDebitoA",          "N/D", "A000100000001", false, 600,  3.53},
        CasoDisenio{"NotaDeCreditoA",         "N/C", "A000100000001", false, 1200, 3.53}),
    testsupport::PorNombre());
// clang-format on

}  // namespace
