/*
 * Tests the reprinting of a stored document image: parsing its tagged lines, cutting it down to
 * the first copy, and rendering it on a print destination. The rendering tests build an image as
 * text, run it through TRC_Preview and inspect the strings and positions recorded by a destination
 * that paints on a bitmap. The last tests call the destination directly to check font sizes, box
 * drawing and pen movement, and must begin the document before they set a font or measure.
 */
#include "emission/PrntDestPreview.h"
#include "emission/ReimpresionComprobante.h"
#include "support/Entorno.h"

#include <QImage>
#include <QPrinter>

#include <QPainter>
#include <cmath>

#include <gtest/gtest.h>

using namespace emission;

namespace {

// Draws on an image and records every text the renderer hands over.
class DestinoImagen : public TPrntDestPreview {
public:
    // QImage does not initialise its pixels, so the white fill is what lets the box test tell
    // drawn from untouched.
    DestinoImagen() : imagen(1000, 1400, QImage::Format_RGB32) { imagen.fill(Qt::white); }
    QPainter* GetCanvas() override { return &painter; }
    int GetLeftOffset() override { return 0; }
    int GetTopOffset() override { return 0; }
    void ShowPreview(bool) override {}
    void BeginDoc() override { painter.begin(&imagen); }
    // Only counts: the bitmap is not cleared, so later pages paint over earlier ones.
    void NewPage() override { ++paginasNuevas; }
    void EndDoc() override { painter.end(); }
    void PrintText(int x, int y, const QString& text) override
    {
        textos.append({QPoint(x, y), text});
        // The base class still does the drawing and moves the pen; this override only adds the
        // record.
        TPrntDestPreview::PrintText(x, y, text);
    }
    QImage imagen;
    // Declared after imagen and therefore destroyed before it, so the painter never outlives its
    // bitmap.
    QPainter painter;
    int paginasNuevas = 0;
    QList<std::pair<QPoint, QString>> textos;
};

// Builds a document with the same fields in each copy, numbered from 1. Lines are joined with CRLF
// and none follows the last, which matters where results are compared whole.
QString imagen(const QStringList& campos, int copias = 1,
               const QString& pagina = QStringLiteral("<PAGINA NUMERO=\"7\">"))
{
    QStringList l{QStringLiteral("<XML>"), pagina};
    for (int c = 1; c <= copias; ++c) {
        l << QStringLiteral("<COPIA NUMERO=\"%1\">").arg(c) << QStringLiteral("<LINEA>") << campos
          << QStringLiteral("</LINEA>") << QStringLiteral("</COPIA>");
    }
    l << QStringLiteral("</PAGINA>") << QStringLiteral("</XML>");
    return l.join(QStringLiteral("\r\n"));
}

TEST(Atributos, ValorYContenido)
{
    const QString linea =
        QStringLiteral("<CAMPO NOMBRE=\"DOS PALABRAS\" POS=\"12\" CBAR=\"SI\">a &amp;lt; &lt;&gt;</CAMPO>");
    EXPECT_EQ(ValorAtributo(linea, QStringLiteral("POS=")), QStringLiteral("12"));
    EXPECT_EQ(ValorAtributo(linea, QStringLiteral("CBAR=")), QStringLiteral("SI"));
    EXPECT_EQ(ValorAtributo(linea, QStringLiteral("NOMBRE=")), QStringLiteral("DO"));  // blank ends the value
    EXPECT_EQ(ValorAtributo(linea, QStringLiteral("NEGR=")), QString());
    EXPECT_EQ(ValorAtributo(QStringLiteral("X POS=\"3\""), QStringLiteral("POS=")), QStringLiteral("3"));
    // Entities are decoded once: &amp;lt; yields &lt; and is not decoded again to <.
    EXPECT_EQ(ContenidoEtiqueta(linea), QStringLiteral("a &lt; <>"));
    EXPECT_EQ(ContenidoEtiqueta(QStringLiteral("<CAMPO POS=\"1\"></CAMPO>")), QString());
}

TEST(ExtraerPrimeraCopia, GuardaSoloLaCopiaUno)
{
    const QString dos = imagen({QStringLiteral("<CAMPO POS=\"1\">X</CAMPO>")}, 2);
    const QString una = imagen({QStringLiteral("<CAMPO POS=\"1\">X</CAMPO>")}, 1);
    EXPECT_EQ(ExtraerPrimeraCopia(dos), una);
    // A copy 2 that follows a closed copy is dropped; the PAGINA with attributes stays
    // only because the opening XML tag already turned keeping on.
    const QString soloDos =
        QStringLiteral("<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">\r\n</COPIA>\r\n"
                       "<COPIA NUMERO=\"2\">\r\n<LINEA>\r\n<CAMPO POS=\"1\">X</CAMPO>\r\n</LINEA>\r\n"
                       "</COPIA>\r\n</PAGINA>\r\n</XML>");
    EXPECT_EQ(
        ExtraerPrimeraCopia(soloDos),
        QStringLiteral("<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">\r\n</COPIA>\r\n</PAGINA>\r\n</XML>"));
    // With no XML line ahead, nothing turns keeping on before copy 2, so the result is empty.
    EXPECT_EQ(ExtraerPrimeraCopia(QStringLiteral("<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"2\">\r\n<CAMPO>X</CAMPO>")),
              QString());
}

TEST(Renderizado, SustitucionesYColumnasRelativas)
{
    testsupport::EntornoAislado entorno;
    DestinoImagen destino;
    // Declared before rc, which holds its address, so it lives longer.
    TRC_Preview rc;
    rc.Destino = &destino;
    const QString img = imagen(
        {
            QStringLiteral("<CAMPO NOMBRE=\"\" POS=\"1\">ABCDE</CAMPO>"),
            QStringLiteral("<CAMPO NOMBRE=\"@ae\" POS=\"10\"></CAMPO>"),
            QStringLiteral("<CAMPO NOMBRE=\"@NH\" POS=\"30\">9</CAMPO>"),
            QStringLiteral("<CAMPO NOMBRE=\"@FD\" POS=\"35\">propio</CAMPO>"),
            QStringLiteral("<CAMPO NOMBRE=\"E\" POS=\"x\">&amp;lt;&gt;</CAMPO>"),
        },
        2);
    // The second argument holds name=value lines. @ae finds @AE despite its case, @NH shows the
    // page's NUMERO 7 instead of its own 9, and @FD, absent from the list, keeps its own text.
    ASSERT_TRUE(rc.Imprimir(img, QStringLiteral("@AE=71234567890123\r\n@VO=05/03/2024")));
    EXPECT_EQ(destino.paginasNuevas, 1);  // the first copy starts no page
    // Five fields in two copies make ten texts. ASSERT stops the test here on a mismatch, before
    // the list is indexed.
    ASSERT_EQ(destino.textos.size(), 10);
    EXPECT_EQ(destino.textos[0].second, QStringLiteral("ABCDE"));
    EXPECT_EQ(destino.textos[1].second, QStringLiteral("71234567890123"));
    // POS 10 after five characters at POS 1: nine cells on; POS 30 after fourteen at POS 10: twenty.
    const int x0 = destino.textos[0].first.x(), x1 = destino.textos[1].first.x(), x2 = destino.textos[2].first.x();
    EXPECT_GT(x1, x0);
    // Cross-multiplying avoids needing the cell width w: 9w * 20 equals 20w * 9.
    EXPECT_EQ((x1 - x0) * 20, (x2 - x1) * 9);
    EXPECT_EQ(destino.textos[2].second, QStringLiteral("7"));
    EXPECT_EQ(destino.textos[3].second, QStringLiteral("propio"));
    EXPECT_EQ(destino.textos[4].second, QStringLiteral("&lt;>"));
    // A non-numeric POS is column 1: back to the left of the line.
    EXPECT_EQ(destino.textos[4].first.x(), destino.textos[0].first.x());
}

TEST(Renderizado, AltoDeLineaSaleDelTamanioNormal)
{
    testsupport::EntornoAislado entorno;
    DestinoImagen destino;
    TRC_Preview rc;
    rc.Destino = &destino;
    // The fields close one LINEA and open another, so the wrapper from imagen() yields two lines,
    // the first in expanded type.
    QStringList campos{QStringLiteral("<CAMPO POS=\"1\" COMP=\"EXP\">A</CAMPO>"), QStringLiteral("</LINEA>"),
                       QStringLiteral("<LINEA>"), QStringLiteral("<CAMPO POS=\"1\">B</CAMPO>")};
    ASSERT_TRUE(rc.Imprimir(imagen(campos), QString()));
    ASSERT_EQ(destino.textos.size(), 2);
    // The step is 94% of the normal height, rounded to nearest: a height of 20 gives 18.8, hence
    // 19, where a plain cast would give 18. The expanded text on the first line must not widen it.
    const int esperado = int(std::nearbyint(destino.NormalTextHeight() * 0.94));
    EXPECT_EQ(destino.textos[1].first.y() - destino.textos[0].first.y(), esperado);
    EXPECT_EQ(destino.LineHeight, esperado);
}

TEST(Metricas, TamaniosSegunElPapel)
{
    QPrinter a4;
    a4.setPageSize(QPageSize(QPageSize::A4));
    SetupPaperFontSizes(a4);
    // TamaniosActuales takes no argument: the sizes are shared state, replaced by each
    // SetupPaperFontSizes call.
    EXPECT_EQ(TamaniosActuales().normal, 11);
    EXPECT_EQ(TamaniosActuales().comprimido, 6);
    EXPECT_EQ(TamaniosActuales().expandido, 23);
    QPrinter carta;
    carta.setPageSize(QPageSize(QPageSize::Letter));
    SetupPaperFontSizes(carta);
    EXPECT_EQ(TamaniosActuales().normal, 12);
    EXPECT_EQ(TamaniosActuales().comprimido, 7);
    EXPECT_EQ(TamaniosActuales().expandido, 24);

    DestinoImagen destino;
    destino.BeginDoc();
    QFont f(QStringLiteral("Courier New"));
    destino.painter.setFont(f);
    // Letter is in force, so normal is 12. This first call fixes the height for destino, which is
    // why the switch back to A4, with normal 11, leaves it unchanged below.
    EXPECT_EQ(destino.NormalTextHeight(), destino.MeasureText(12).height());
    SetupPaperFontSizes(a4);
    EXPECT_EQ(destino.NormalTextHeight(), destino.MeasureText(12).height());  // cached for the destination
    EXPECT_GT(destino.MeasureText(24).height(), destino.MeasureText(7).height());
    destino.EndDoc();
}

TEST(PrintText, CajasComoLineasYCeldasFijas)
{
    testsupport::EntornoAislado entorno;
    DestinoImagen destino;
    destino.BeginDoc();
    destino.painter.setFont(QFont(QStringLiteral("Courier New"), 12));
    destino.LineHeight = 20;
    const int w = destino.ActualTextWidth();
    // CP850 codes: 0xDA top left, 0xC4 horizontal x3, 0xBF top right; then "A" and 187 (written as a letter)
    const QString caja = QString(QChar(0xDA)) + QString(3, QChar(0xC4)) + QChar(0xBF);
    destino.MoveTo(QPoint(100, 100));
    destino.PrintText(100, 100, caja);
    // Five characters move the pen five cells, box characters included.
    EXPECT_EQ(destino.Pen().x(), 100 + 5 * w);
    destino.EndDoc();
    // The horizontal line runs at the cell's middle from the first cell's centre to the last one's.
    const int yLinea = 100 + 10;
    // Centre of a cell, rounded up: a width of 7 gives 4. The fifth cell starts at 100 + 4 * w, so
    // the two black checks below sit one pixel inside the line's ends.
    const int p = (w + 1) / 2;
    EXPECT_EQ(destino.imagen.pixelColor(100 + p + 1, yLinea), Qt::black);
    EXPECT_EQ(destino.imagen.pixelColor(100 + 4 * w + p - 1, yLinea), Qt::black);
    EXPECT_EQ(destino.imagen.pixelColor(100 + 2, yLinea), Qt::white);      // left of the corner
    // Eight pixels below the middle is y 118, still inside the 20-pixel line that starts at 100.
    EXPECT_EQ(destino.imagen.pixelColor(100 + p, yLinea + 8), Qt::black);  // the corner goes down
}

TEST(PrintText, FuenteProporcionalEscribePalabrasEnteras)
{
    testsupport::EntornoAislado entorno;
    DestinoImagen destino;
    destino.BeginDoc();
    destino.painter.setFont(QFont(QStringLiteral("Arial"), 12));
    // Measured after the font is set, since the cell width depends on it.
    const int w = destino.ActualTextWidth();
    destino.MoveTo(QPoint(0, 0));
    // The two leading blanks and the inner one count as cells: 2 + 4 + 1 + 5 = 12.
    destino.PrintText(0, 0, QStringLiteral("  HOLA MUNDO"));
    EXPECT_EQ(destino.Pen().x(), 12 * w);  // whole cells whatever the glyph widths
    destino.EndDoc();
}

}  // namespace
