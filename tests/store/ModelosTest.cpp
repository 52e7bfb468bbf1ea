// The in-memory tables as grids see them: captions, formats, checks, sort and filter.
#include "infra/Excepciones.h"
#include "infra/ModeloDatos.h"
#include "store/ModeloPendientes.h"
#include "store/Tablas.h"
#include "store/dmFacturaElectronicaAR.h"

#include <QCoreApplication>

#include <QDateTime>

#include <algorithm>

#include <gtest/gtest.h>

using infra::ModeloDatos;
using Tipo = infra::CampoDatos::Tipo;

namespace {

// The voucher images are CP850 bytes; SQL Server's driver reads them as Windows-1252.
TEST(LeerCampo, VoucherImagesComeBackAsTheirStoredBytes)
{
    // The column is returned by value because the list passed in may be a temporary, gone when the
    // call ends. The search result is dereferenced without a check, so the name must exist, in the
    // same case.
    const auto columna = [](const std::vector<infra::Columna>& columnas, const char* nombre) {
        return *std::find_if(columnas.begin(), columnas.end(),
                             [&](const infra::Columna& c) { return c.campo.nombre == QLatin1String(nombre); });
    };
    const infra::Columna imagen = store::columnaImagen();
    const infra::Columna razonSocial = columna(store::columnasProcesados(), "razon_soci");
    // The literal is cut after \x82 and \x9A because a hexadecimal escape takes in every hex digit
    // that follows: the "d" of "dito" and the "E" of "EMES" would become part of it.
    const QString bytes = QString::fromLatin1("cr\x82"
                                              "dito G\x9A"
                                              "EMES \x81 1\xF8 \xA5");
    // What the driver hands over for the same bytes: 0x82 arrives as U+201A, and 0x81, which
    // Windows-1252 leaves undefined, as U+0081. Reading an image column has to turn both back into
    // the stored byte values.
    const QString delDriver = QStringLiteral("cr‚dito GšEMES \u0081 1ø ¥");
    const infra::DialectoSqlServer sqlServer;
    const infra::DialectoSQLite sqlite;
    struct Caso {
        const char* nombre;
        infra::Columna columna;
        // Held by reference, so the two dialects must outlive the table of cases.
        const infra::Dialecto& dialecto;
        QString leido, esperado;
    };
    // The conversion needs both conditions, an image column and SQL Server. Applied on SQLite, or
    // to an ordinary text such as the company name, it would damage text that is already right.
    const Caso casos[] = {
        {"imagen, SQL Server", imagen, sqlServer, delDriver, bytes},
        {"imagen, SQLite", imagen, sqlite, bytes, bytes},
        {"otro texto, SQL Server", razonSocial, sqlServer, delDriver, delDriver},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(infra::LeerCampo(QVariant(c.leido), c.columna, c.dialecto).toString(), c.esperado) << c.nombre;
    // A null stays null instead of becoming an empty text.
    EXPECT_TRUE(infra::LeerCampo(QVariant(), imagen, sqlServer).isNull());
}

TEST(ModeloDatos, ShowsFieldsThroughTheCompanyFormats)
{
    ModeloDatos m(store::columnasProcesados());
    m.AplicarFormatos(infra::TEdicion(infra::TFormatos({2, 3, 4, 2, 2, 4}, 0)));
    // The row is sized to the table and filled by column name, so the test does not depend on the
    // column order; cells left alone stay null.
    ModeloDatos::Fila fila(m.columnCount());
    fila[m.indice("Importe")] = QStringLiteral("-1234.5");
    fila[m.indice("unidades")] = QStringLiteral("3");
    fila[m.indice("Fecha_emis")] = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    fila[m.indice("seleccion")] = false;
    fila[m.indice("N_Comp")] = QStringLiteral("A000100000001");
    m.agregar(fila);

    EXPECT_EQ(m.headerData(m.indice("seleccion"), Qt::Horizontal).toString(), "Sel.");
    EXPECT_EQ(m.headerData(m.indice("ult_imp"), Qt::Horizontal).toString(), "Ultima impresión");
    EXPECT_EQ(m.headerData(m.indice("id_gva12"), Qt::Horizontal).toString(), "id_gva12");
    // The display text follows the formats applied above, here three decimals and a thousands
    // separator, while the edit role further down still gives the stored "-1234.5". Code that
    // calculates must not read the display text.
    EXPECT_EQ(m.data(m.index(0, m.indice("Importe"))).toString(), "-1,234.500");
    EXPECT_EQ(m.data(m.index(0, m.indice("unidades"))).toString(), "3.0000");
    EXPECT_EQ(m.data(m.index(0, m.indice("Fecha_emis"))).toString(), "05/03/2024");
    EXPECT_EQ(m.data(m.index(0, m.indice("N_Comp"))).toString(), "A000100000001");
    EXPECT_EQ(m.data(m.index(0, m.indice("Importe")), Qt::EditRole).toString(), "-1234.5");
    EXPECT_EQ(m.data(m.index(0, m.indice("seleccion")), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_TRUE(m.flags(m.index(0, m.indice("seleccion"))) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(0, m.indice("Importe"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(0, m.indice("seleccion")), Qt::Checked, Qt::CheckStateRole));
    // Field names are found without regard to case. An unknown name or a row past the end raises
    // an exception instead of giving a null that could pass for an empty field.
    EXPECT_TRUE(m.valor(0, "SELECCION").toBool());
    EXPECT_THROW(m.valor(0, "no_existe"), infra::Exception);
    EXPECT_THROW(m.valor(1, "N_Comp"), infra::Exception);
}

TEST(ModeloDatos, BookTableEditsOnlyTheRunChoices)
{
    ModeloDatos m(store::columnasTalonarios());
    // The row brings six values, and di_img_typ is not among them: it reads as null.
    m.agregar({QStringLiteral("0001"), qint64(1), QStringLiteral("Factura A"), QStringLiteral("EPSON"), true, false});
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(m.valor(0, "di_img_typ").isNull());
    EXPECT_TRUE(m.setData(m.index(0, m.indice("Destino")), QStringLiteral("HP"), Qt::EditRole));
    EXPECT_TRUE(m.setData(m.index(0, m.indice("Mail")), Qt::Checked, Qt::CheckStateRole));
    // The description belongs to the book and setData refuses it, whereas the destination and the
    // mail mark, chosen per run, are accepted.
    EXPECT_FALSE(m.setData(m.index(0, m.indice("Descrip")), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(m.valor(0, "Destino").toString(), "HP");
    EXPECT_TRUE(m.valor(0, "Mail").toBool());
    EXPECT_EQ(m.headerData(m.indice("Talonario"), Qt::Horizontal).toString(), "Tal.");
}

TEST(ModeloDatos, SortAndFilterKeepTheRowsUnderneath)
{
    store::ModeloPendientes m;
    EXPECT_EQ(m.headerData(m.indice("calc_consulta"), Qt::Horizontal).toString(), "Motivo rechazo");
    EXPECT_EQ(m.headerData(m.indice("razon_soci"), Qt::Horizontal).toString(), "Razón social ");
    const auto agregar = [&](const char* tComp, const char* nComp, const char* puntoVta) {
        ModeloDatos::Fila f(m.columnCount());
        f[m.indice("T_Comp")] = QString::fromLatin1(tComp);
        f[m.indice("N_Comp")] = QString::fromLatin1(nComp);
        f[m.indice("punto_vta")] = QString::fromLatin1(puntoVta);
        m.agregar(f);
    };
    agregar("FAC", "B000200000001", "0002");
    agregar("N/C", "A000100000002", "0001");
    agregar("FAC", "A000100000001", "0001");
    // Sorting by point of sale first puts both 0001 vouchers ahead of B000200000001, and the
    // number orders them between themselves.
    m.ordenar({"punto_vta", "N_Comp"});
    EXPECT_EQ(m.valor(0, "N_Comp").toString(), "A000100000001");
    EXPECT_EQ(m.valor(2, "N_Comp").toString(), "B000200000001");
    // Row numbers refer to the rows in view: with the N/C hidden, row 1 is B000200000001. Taking
    // the filter off brings the three rows back in sorted order, so row 1 is A000100000002 again.
    // A row number kept across a filter change points to another voucher.
    m.FiltrarRango("FAC", "A", "Z");
    EXPECT_EQ(m.filas(), 2);
    EXPECT_TRUE(m.filtrado());
    EXPECT_EQ(m.valor(1, "N_Comp").toString(), "B000200000001");
    m.QuitarFiltro();
    EXPECT_EQ(m.filas(), 3);
    EXPECT_EQ(m.valor(1, "N_Comp").toString(), "A000100000002");
    EXPECT_THROW(m.ordenar({"no_existe"}), infra::Exception);
}

TEST(TdmFacturaElectronicaAR, OneInstanceOwnedByTheApplication)
{
    store::TdmFacturaElectronicaAR& dm = store::TdmFacturaElectronicaAR::Instancia();
    EXPECT_EQ(&dm, &store::TdmFacturaElectronicaAR::Instancia());
    // Qt deletes a child with its parent, so the shared instance ends with the application object
    // and must not be deleted by its users.
    EXPECT_EQ(dm.parent(), QCoreApplication::instance());
}

TEST(TdmFacturaElectronicaAR, FieldsTakeTheSessionFormatsOrTheDefaults)
{
    const infra::TEdicion sesion(infra::TFormatos({2, 3, 1, 2, 2, 4}, 0));
    const infra::TEdicion defecto(infra::TFormatos(infra::TFormatos::Decimales{}, 0));
    // If both formats were equal, the comparisons below would pass whichever one a field had
    // taken.
    ASSERT_NE(sesion.FormatoVisual("importe"), defecto.FormatoVisual("importe"));
    store::TdmFacturaElectronicaAR conSesion(&sesion);
    store::TdmFacturaElectronicaAR sinSesion;
    const auto formato = [](infra::ModeloDatos& m, const char* campo) {
        return m.columnas()[m.indice(campo)].campo.displayFormat;
    };
    EXPECT_EQ(formato(conSesion.ADOQPendientes(), "Importe"), sesion.FormatoVisual("importe"));
    EXPECT_EQ(formato(conSesion.dxMDProcesados(), "unidades"), sesion.FormatoVisual("unidad"));
    EXPECT_EQ(formato(sinSesion.dxMDProcesados(), "Importe"), defecto.FormatoVisual("importe"));
    EXPECT_EQ(formato(sinSesion.dxMDProcesados(), "Fecha_emis"), "dd/mm/yyyy");
    // Tables that already exist take the new formats too, so a session opened later still reaches
    // them.
    sinSesion.AplicarEdicion(sesion);
    EXPECT_EQ(formato(sinSesion.dxMDProcesados(), "Importe"), sesion.FormatoVisual("importe"));
}

}  // namespace
