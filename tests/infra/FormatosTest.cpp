/*
 * Checks how numbers of decimals turn into the masks and limits that data fields use.
 * ArmarMascara() and ArmarMaximo() build the texts, TFormatos keeps a set of them per kind of
 * value, and TEdicion resolves keywords such as "importe" against that set and applies them to a
 * list of CampoDatos. FormatearNumero() then writes a number through a mask. Most tests pass the
 * decimals directly; the last two have TFormatos look up a registered database by name and read
 * them from its BRANUM table.
 */
#include "infra/Formatos.h"
#include "support/QtPrint.h"

#include <QDate>

#include <gtest/gtest.h>

using infra::CampoDatos;
using infra::TEdicion;
using infra::TFormatos;

namespace {

TEST(Formatos, MasksOfElevenDigitsByDecimals)
{
    // One of the digits is not used: 11 digits leave 10 places, shared between both sides of the
    // point. With 2 decimals that is 8 and 2; with 6 it is 4 and 6. The point stays even with no
    // decimals.
    const std::vector<std::pair<int, QString>> casos = {
        {0, "#,###,###,##0."}, {1, "###,###,##0.0"}, {2, "##,###,##0.00"}, {3, "#,###,##0.000"},
        {4, "###,##0.0000"},   {5, "##,##0.00000"},  {6, "#,##0.000000"},
    };
    for (const auto& [decimales, esperada] : casos)
        EXPECT_EQ(infra::ArmarMascara(11, decimales), esperada) << decimales;
    // Too few digits for any "#".
    EXPECT_EQ(infra::ArmarMascara(3, 1), "0.0");
    EXPECT_EQ(infra::ArmarMascara(2, 0), "0.");
}

TEST(Formatos, LargestValues)
{
    // Follows the same count as the masks: 14 digits with 4 decimals give 9 nines before the point
    // and 4 after. With no decimals the point is left out.
    EXPECT_EQ(infra::ArmarMaximo(11, 2), "99999999.99");
    EXPECT_EQ(infra::ArmarMaximo(14, 4), "999999999.9999");
    EXPECT_EQ(infra::ArmarMaximo(11, 0), "9999999999");
}

TEST(Formatos, FormatosBuildsEveryKind)
{
    // Position decides the meaning: the third number sets the decimals of units and the fifth
    // those of prices.
    const TFormatos f({2, 2, 4, 2, 3, 4}, 0);
    EXPECT_EQ(f.Importes(), "##,###,##0.00");
    EXPECT_EQ(f.Unidades(), "###,##0.0000");
    EXPECT_EQ(f.Precios(), "#,###,##0.000");
    EXPECT_EQ(f.Cotizacion(), f.Cotizacion2());
    EXPECT_EQ(f.FormatoFecha(), "dd/mm/yyyy");
    EXPECT_EQ(static_cast<double>(f.MaxImportes()), 99999999.99);
    // A rate's limit is built on 14 digits, while its mask has the 11-digit width.
    EXPECT_EQ(static_cast<double>(f.MaxCotizacion()), 999999999.9999);
    EXPECT_EQ(f.Pais(), 0);
}

TEST(Formatos, KeywordResolution)
{
    const TEdicion e(TFormatos({2, 2, 4, 2, 3, 4}, 0));
    struct Caso {
        QString palabra, visual, edicion, maximo;
    };
    // Keywords ignore case. The editing mask is the visual one without thousands separators.
    // PREUNI and IMPUNI take their mask from the kind with more decimals, but their limit from
    // prices and amounts. A word that is not a keyword comes back in upper case, which lets a
    // literal mask through unchanged.
    const std::vector<Caso> casos = {
        {"importe", "##,###,##0.00", "#######0.00", "99999999.99"},
        {"Unidad", "###,##0.0000", "#####0.0000", "999999.9999"},
        {"PorCen", "##0.00", "##0.00", "999.99"},
        {"hora", "hh:nn", "HORA", "HORA"},
        {"COTIZCONTA", "", "", "0"},
        // Units have more decimals than prices and than amounts: their mask wins.
        {"PREUNI", "###,##0.0000", "#####0.0000", "9999999.999"},
        {"IMPUNI", "###,##0.0000", "#####0.0000", "99999999.99"},
        {"nada", "NADA", "NADA", "NADA"},
        {"#,##0.00", "#,##0.00", "#,##0.00", "#,##0.00"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(e.FormatoVisual(c.palabra), c.visual) << c.palabra.toStdString();
        EXPECT_EQ(e.FormatoEdicion(c.palabra), c.edicion) << c.palabra.toStdString();
        EXPECT_EQ(e.ValorMaximo(c.palabra), c.maximo) << c.palabra.toStdString();
    }
    // With fewer decimals in units, prices win.
    const TEdicion e2(TFormatos({2, 2, 0, 2, 3, 4}, 0));
    EXPECT_EQ(e2.FormatoVisual("preuni"), "#,###,##0.000");
}

TEST(Formatos, AppliedToTheFieldsOfAModel)
{
    const TEdicion e(TFormatos({2, 2, 4, 2, 3, 4}, 0));
    // The third value is both input and output: it holds the keyword, and AplicarFormatos()
    // overwrites it with the resolved mask.
    std::vector<CampoDatos> campos = {
        {"Importe", CampoDatos::Tipo::Flotante, "importe", {}, {}, 0, 0},
        {"Unidades", CampoDatos::Tipo::Decimal, "unidad", {}, {}, 0, 0},
        {"Fecha", CampoDatos::Tipo::Fecha, {}, {}, {}, 0, 0},
        {"Vto", CampoDatos::Tipo::FechaHora, "dd/mm/yyyy hh:nn", {}, "!99/99/9999", 0, 0},
        {"Razon", CampoDatos::Tipo::Texto, "importe", {}, {}, 0, 0},
    };
    e.AplicarFormatos(campos);
    EXPECT_EQ(campos[0].displayFormat, "##,###,##0.00");
    EXPECT_EQ(campos[0].editFormat, "#######0.00");
    EXPECT_EQ(static_cast<double>(campos[0].maximo), 99999999.99);
    // The lower limit is the upper one with its sign changed.
    EXPECT_EQ(static_cast<double>(campos[0].minimo), -99999999.99);
    EXPECT_EQ(campos[1].displayFormat, "###,##0.0000");
    EXPECT_EQ(static_cast<double>(campos[1].maximo), 0.0);  // only floating fields get limits
    EXPECT_EQ(campos[2].displayFormat, "dd/mm/yyyy");
    // A date field with no format gets a default format and entry mask; the next field shows that
    // an entry mask already set is kept.
    EXPECT_EQ(campos[2].editMask, "00/00/0000");
    EXPECT_EQ(campos[3].displayFormat, "DD/MM/YYYY HH:NN");
    EXPECT_EQ(campos[3].editMask, "!99/99/9999");
    EXPECT_EQ(campos[4].displayFormat, "importe");  // text fields are left alone

    EXPECT_EQ(campos[0].mostrar(-1234567.891), "-1,234,567.89");
    EXPECT_EQ(campos[2].mostrar(QDate(2026, 3, 7)), "07/03/2026");
}

TEST(Formatos, NumbersThroughMasks)
{
    struct Caso {
        double valor;
        QString mascara, esperado;
    };
    // A value that rounds to zero loses its sign, so -0.004 gives 0.00. Sections separated by ";"
    // serve positive, negative and zero values, and the negative one replaces the minus sign: -5
    // gives (5.00). A "#" after the point is optional, so 7.1 gets no trailing zero.
    const std::vector<Caso> casos = {
        {1234.5, "##,###,##0.00", "1,234.50"},      {0.0, "##,###,##0.00", "0.00"}, {-0.004, "##,###,##0.00", "0.00"},
        {1234567.0, "#,###,###,##0.", "1,234,567"}, {12.3456, "##0.00", "12.35"},   {-5.0, "0.00;(0.00)", "(5.00)"},
        {0.0, "0.00;(0.00);cero", "cero"},          {7.1, "$ 0.0#", "$ 7.1"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(infra::FormatearNumero(c.valor, c.mascara), c.esperado) << c.mascara.toStdString();
}

}  // namespace

#include "infra/CB4DataBaseBR.h"
#include "infra/Excepciones.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// An empty file is an empty SQLite database.
QString baseVacia(const QTemporaryDir& dir, const QString& nombre)
{
    QFile f(dir.filePath(nombre));
    f.open(QIODevice::WriteOnly);
    return "Provider=SQLite;Data Source=" + f.fileName();
}

TEST(Formatos, ReadsTheCompanyDecimalsFromBranum)
{
    // Declared before the database so that it is destroyed after it, and the directory is not
    // removed under an open file.
    QTemporaryDir dir;
    infra::TCB4DataBaseBR base;
    base.setDatabaseName("EMPRESA_FORMATOS");
    base.setConnectionString(baseVacia(dir, "empresa.db"));
    base.open();
    base.conexion().ejecutar("CREATE TABLE BRANUM (ID_BRANUM INTEGER PRIMARY KEY, CANTIDADES INT, IMPORTES INT, "
                             "UNIDADES INT, CONTABLES INT, PRECIOS INT, COTIZACION INT)");
    base.conexion().ejecutar("INSERT INTO BRANUM VALUES (1, 1, 2, 4, 3, 5, 6)");
    // A second row of zeros proves that the first one is read; taking this one would leave every
    // mask without decimals.
    base.conexion().ejecutar("INSERT INTO BRANUM VALUES (2, 0, 0, 0, 0, 0, 0)");

    const TFormatos f("EMPRESA_FORMATOS", 0);
    EXPECT_EQ(f.Cantidades(), "###,###,##0.0");
    EXPECT_EQ(f.Importes(), "##,###,##0.00");
    EXPECT_EQ(f.Unidades(), "###,##0.0000");
    EXPECT_EQ(f.Contables(), "#,###,##0.000");
    EXPECT_EQ(f.Precios(), "##,##0.00000");
    EXPECT_EQ(f.Cotizacion(), "#,##0.000000");
    EXPECT_EQ(static_cast<double>(f.MaxCotizacion()), 9999999.999999);
}

TEST(Formatos, AMissingTableStopsTheCreation)
{
    QTemporaryDir dir;
    infra::TCB4DataBaseBR base;
    base.setDatabaseName("EMPRESA_SIN_BRANUM");
    base.setConnectionString(baseVacia(dir, "vacia.db"));
    base.open();
    // The database is registered and open, so the missing BRANUM is what fails. The constructor
    // throws rather than produce formats with invented decimals.
    EXPECT_THROW(TFormatos("EMPRESA_SIN_BRANUM", 0), infra::Exception);
}

}  // namespace
