#include "emission/CodigoBarras.h"

#include "support/NombreCaso.h"
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using emission::TCode2of5;

namespace {

// Widths in modules of bars and spaces, read from left to right across one painted row.
QList<int> anchosPintados(const QImage& img, int fila, int m)
{
    QList<int> anchos;
    int x = 0;
    while (x < img.width() && img.pixelColor(x, fila) != Qt::black)
        ++x;
    int ultimoNegro = x;
    while (x < img.width()) {
        const bool negro = img.pixelColor(x, fila) == Qt::black;
        int n = 0;
        while (x < img.width() && (img.pixelColor(x, fila) == Qt::black) == negro) {
            ++x;
            ++n;
        }
        if (negro)
            ultimoNegro = x;
        anchos.append(n / m);
    }
    if (!anchos.isEmpty() && ultimoNegro < img.width())
        anchos.removeLast();  // the white after the stop bar
    return anchos;
}

QImage pintar(const QString& codigo, int m, int x = 10)
{
    QImage img(2000, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    TCode2of5{m, 30, &p}.Draw(x, 5, codigo);
    return img;
}

struct Caso {
    const char* codigo;
    const char* digitos;
    QList<int> modulos;  // bar, space, bar... from the start pattern to the stop bar
};

class Geometria : public ::testing::TestWithParam<Caso> {};

TEST_P(Geometria, ModulosPorElemento)
{
    const Caso& c = GetParam();
    EXPECT_EQ(TCode2of5::Digitos(QString::fromLatin1(c.codigo)), QString::fromLatin1(c.digitos));
    EXPECT_EQ(anchosPintados(pintar(QString::fromLatin1(c.codigo), 2), 20, 2), c.modulos);
}

// Start 1 1 1 1; pairs as bars of the first digit and spaces of the second; stop 3 1 1.
INSTANTIATE_TEST_SUITE_P(
    CodigosConocidos, Geometria,
    ::testing::Values(
        // 1 = 3 1 1 1 3, 2 = 1 3 1 1 3, 3 = 3 3 1 1 1, 4 = 1 1 3 1 3
        Caso{"1234", "1234", {1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 3, 1, 1, 3, 1, 1, 1, 3, 3, 1, 1}},
        // odd length: drawn as 0123 (0 = 1 1 3 3 1)
        Caso{"123", "0123", {1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 3, 1, 1, 3, 1, 3, 3, 3, 1, 1, 1, 1, 3, 1, 3, 1, 1}},
        // only start and stop: a non-digit carries no pattern and is skipped
        Caso{"AB", "", {1, 1, 1, 1, 3, 1, 1}},
        Caso{"12-34", "1234", {1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 3, 1, 1, 3, 1, 1, 1, 3, 3, 1, 1}}),
    testsupport::NombrePorCampo<&Caso::codigo>());

TEST(CodigoBarras, AnchoEsNueveModulosPorDigitoMasNueve)
{
    for (int n : {2, 14, 40}) {
        const QString codigo(n, QLatin1Char('7'));
        const QList<QRect> barras = TCode2of5::Barras(0, 0, codigo, 4, 200);
        EXPECT_EQ(barras.last().right() + 1, (9 * n + 9) * 4) << n;
        EXPECT_EQ(barras.size(), 2 + 5 * n / 2 + 2);
    }
    // 40 digits at 4 units per module: 36 x 40 + 36
    EXPECT_EQ(TCode2of5::Barras(0, 0, QString(40, QLatin1Char('5')), 4, 200).last().right() + 1, 1476);
}

TEST(CodigoBarras, BlancoInicialDesplazaPorElAnchoDeL)
{
    QImage img(400, 40, QImage::Format_RGB32);
    QPainter p(&img);
    const int anchoL = p.fontMetrics().horizontalAdvance(QLatin1Char('L'));
    p.end();
    ASSERT_GT(anchoL, 0);
    auto primerNegro = [](const QImage& i) {
        for (int x = 0; x < i.width(); ++x)
            if (i.pixelColor(x, 20) == Qt::black)
                return x;
        return -1;
    };
    const QImage sin = pintar(QStringLiteral("1234"), 2);
    const QImage con = pintar(QStringLiteral(" 1234"), 2);
    EXPECT_EQ(primerNegro(con) - primerNegro(sin), anchoL);
    EXPECT_EQ(anchosPintados(con, 20, 2), anchosPintados(sin, 20, 2));
}

// Whole device units that keep the narrow bar at 0.25 mm or a little more, and 10 mm of height.
TEST(CodigoBarras, MedidasFisicasEnCadaResolucion)
{
    for (int dpi : {72, 96, 300, 600, 1200}) {
        const double modulo = TCode2of5::ModuloPara(dpi) * 25.4 / dpi;
        const double alto = TCode2of5::AltoPara(dpi) * 25.4 / dpi;
        EXPECT_GE(modulo, 0.25) << dpi;
        EXPECT_LT(modulo, 0.36) << dpi;
        EXPECT_GE(alto, 10) << dpi;
        EXPECT_LT(alto, 10.4) << dpi;
    }
}

TEST(CodigoBarras, ZonasQuietasBlancasAAmbosLados)
{
    QImage img(400, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    {
        QPainter p(&img);
        p.setBrush(Qt::black);
        TCode2of5{2, 30, &p, 10}.Draw(10, 5, QStringLiteral("1234"));
    }
    // 20 white units, then the start bar; after the stop bar (45 modules on), 20 white again.
    for (int x = 10; x < 30; ++x)
        EXPECT_EQ(img.pixelColor(x, 20), QColor(Qt::white)) << x;
    EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(30 + 90 - 1, 20), QColor(Qt::black));
    for (int x = 30 + 90; x < 30 + 90 + 20; ++x)
        EXPECT_EQ(img.pixelColor(x, 20), QColor(Qt::white)) << x;
    EXPECT_EQ(img.pixelColor(9, 20), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(30 + 90 + 20, 20), QColor(Qt::blue));
}

TEST(CodigoBarras, BarrasDeAltoYOrigenPedidos)
{
    const QList<QRect> barras = TCode2of5::Barras(100, 50, QStringLiteral("00"), 4, 200);
    EXPECT_EQ(barras.first(), QRect(100, 50, 4, 200));
    for (const QRect& r : barras) {
        EXPECT_EQ(r.top(), 50);
        EXPECT_EQ(r.height(), 200);
    }
}

}  // namespace
