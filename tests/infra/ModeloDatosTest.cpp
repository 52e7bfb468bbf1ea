// The in-memory table's decimal text, the values it keeps, and a list read in parts.
#include "infra/ModeloDatos.h"

#include "infra/Conexion.h"
#include "support/Entorno.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(TextoDecimal, ExactTextWithAtMostFourDecimals)
{
    // The rounding is done on the digits themselves: 1234567890123.1234567 has more digits than a
    // double keeps. A carry may run into the whole part, as 0.99995 becomes 1, and a negative that
    // rounds to zero drops its sign. Texts that Importe::Leer refuses, such as ".5" and "1e3", are
    // taken here.
    const std::pair<QVariant, QString> casos[] = {
        {QVariant(QStringLiteral("121.5000000")), "121.5"},
        {QVariant(QStringLiteral("1234567890123.1234567")), "1234567890123.1235"},
        {QVariant(QStringLiteral("0.99995")), "1"},
        {QVariant(QStringLiteral("-9.99995")), "-10"},
        {QVariant(QStringLiteral("-0.00001")), "0"},
        {QVariant(QStringLiteral("007")), "7"},
        {QVariant(QStringLiteral(".5")), "0.5"},
        {QVariant(121.5), "121.5"},
        {QVariant(54423.17), "54423.17"},
        {QVariant(-9438.0), "-9438"},
        {QVariant(qint64(77207)), "77207"},
        {QVariant(QStringLiteral("1e3")), "1000"},
        {QVariant(), ""},
    };
    for (const auto& [valor, esperado] : casos)
        EXPECT_EQ(infra::TextoDecimal(valor), esperado) << valor.toString().toStdString();
    // QString treats null and empty as equal, so the comparison with "" above cannot tell them
    // apart; this line asks for the null one.
    EXPECT_TRUE(infra::TextoDecimal(QVariant()).isNull());
}

using infra::Columna;
using infra::ModeloDatos;
using Tipo = infra::CampoDatos::Tipo;

// Sets just the name and the type of the field; the rest of the column keeps its defaults.
Columna columna(const char* nombre, Tipo tipo)
{
    Columna c;
    c.campo.nombre = QString::fromLatin1(nombre);
    c.campo.tipo = tipo;
    return c;
}

// A value to be stored and read back. The type is that of the field, which need not be the value's
// own: the bytes go into a text field. The name is used in failure messages.
struct Guardado {
    const char* nombre;
    Tipo tipo;
    QVariant valor;
};

// Compares two variants more strictly than their == does, since that operator lets through several
// differences that the table must not introduce. Each block below covers one of them.
void esperarIgual(const QVariant& leido, const QVariant& esperado, const char* nombre)
{
    EXPECT_EQ(leido.isValid(), esperado.isValid()) << nombre;
    // Variants of different numeric types may compare equal after conversion, so an int 42 that
    // came back as a qint64 would pass without this check.
    EXPECT_EQ(leido.typeId(), esperado.typeId()) << nombre;
    // A variant's own null mark is separate from a null string held inside it, so this check and
    // the one on toString() below are both needed.
    EXPECT_EQ(leido.isNull(), esperado.isNull()) << nombre;
    // NaN is not equal to itself, so == would fail even for a value kept perfectly.
    if (esperado.typeId() == QMetaType::Double && std::isnan(esperado.toDouble())) {
        EXPECT_TRUE(std::isnan(leido.toDouble())) << nombre;
    } else {
        EXPECT_EQ(leido, esperado) << nombre;
    }
    if (esperado.typeId() == QMetaType::Double) {
        // -0.0 == 0.0 is true, so only the sign bit shows whether the minus was kept.
        EXPECT_EQ(std::signbit(leido.toDouble()), std::signbit(esperado.toDouble())) << nombre;
    }
    if (esperado.typeId() == QMetaType::QString) {
        EXPECT_EQ(leido.toString(), esperado.toString()) << nombre;
        // An empty string and a null one compare equal; the table must give back whichever it was
        // given.
        EXPECT_EQ(leido.toString().isNull(), esperado.toString().isNull()) << nombre;
    }
    if (esperado.typeId() == QMetaType::QDateTime) {
        // Two date-times are equal when they name the same instant, even in different zones. The
        // time spec, the offset and the written text are compared as well, so that a local time
        // given back as UTC is noticed. The text carries the milliseconds.
        const QDateTime a = leido.toDateTime(), b = esperado.toDateTime();
        EXPECT_EQ(a.isValid(), b.isValid()) << nombre;
        EXPECT_EQ(a.timeSpec(), b.timeSpec()) << nombre;
        EXPECT_EQ(a.offsetFromUtc(), b.offsetFromUtc()) << nombre;
        EXPECT_EQ(a.toString(Qt::ISODateWithMs), b.toString(Qt::ISODateWithMs)) << nombre;
    }
}

// clang-format off
const Guardado kGuardados[] = {
    {"nulo", Tipo::Texto, QVariant()},
    {"nulo con tipo", Tipo::Texto, QVariant(QMetaType::fromType<QString>())},
    {"texto", Tipo::Texto, QStringLiteral("Razón social S.A.")},
    {"texto vacío", Tipo::Texto, QString(QLatin1String(""))},
    {"texto nulo", Tipo::Texto, QString()},
    {"decimal", Tipo::Decimal, QStringLiteral("121.5")},
    {"decimal negativo", Tipo::Decimal, QStringLiteral("-0.0001")},
    {"decimal cero", Tipo::Decimal, QStringLiteral("0")},
    {"decimal entero", Tipo::Decimal, QStringLiteral("77207")},
    {"decimal de catorce cifras", Tipo::Decimal, QStringLiteral("-99999999999999.9999")},
    {"decimal de quince cifras", Tipo::Decimal, QStringLiteral("123456789012345.5")},
    {"decimal con cero final", Tipo::Decimal, QStringLiteral("1.50")},
    {"decimal con ceros a la izquierda", Tipo::Decimal, QStringLiteral("007")},
    {"decimal menos cero", Tipo::Decimal, QStringLiteral("-0")},
    {"decimal de cinco decimales", Tipo::Decimal, QStringLiteral("1.23456")},
    {"decimal sin entero", Tipo::Decimal, QStringLiteral(".5")},
    {"decimal con punto final", Tipo::Decimal, QStringLiteral("5.")},
    {"decimal con exponente", Tipo::Decimal, QStringLiteral("1e3")},
    {"decimal con signo más", Tipo::Decimal, QStringLiteral("+5")},
    {"texto que parece decimal", Tipo::Texto, QStringLiteral("121.5")},
    {"entero", Tipo::Entero, QVariant(qint64(-77207))},
    {"entero mínimo", Tipo::Entero, QVariant(std::numeric_limits<qint64>::min())},
    {"entero máximo", Tipo::Entero, QVariant(std::numeric_limits<qint64>::max())},
    {"entero corto", Tipo::Entero, QVariant(42)},
    {"flotante", Tipo::Flotante, QVariant(0.1)},
    {"flotante menos cero", Tipo::Flotante, QVariant(-0.0)},
    {"flotante no número", Tipo::Flotante, QVariant(std::numeric_limits<double>::quiet_NaN())},
    {"flotante infinito", Tipo::Flotante, QVariant(-std::numeric_limits<double>::infinity())},
    {"lógico verdadero", Tipo::Booleano, QVariant(true)},
    {"lógico falso", Tipo::Booleano, QVariant(false)},
    {"fecha local", Tipo::FechaHora, QDateTime(QDate(2024, 3, 5), QTime(13, 45, 7, 123))},
    {"fecha local de 1900", Tipo::FechaHora, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
    {"fecha local de 1800", Tipo::FechaHora, QDateTime(QDate(1800, 1, 1), QTime(0, 0))},
    {"fecha UTC", Tipo::FechaHora, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999), Qt::UTC)},
    {"fecha con desplazamiento", Tipo::FechaHora, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::OffsetFromUTC, -3 * 3600)},
    {"fecha no válida", Tipo::FechaHora, QDateTime()},
    {"fecha local antes de la era", Tipo::FechaHora, QDateTime(QDate(-4714, 11, 23), QTime(12, 0))},
    {"fecha local muy lejana", Tipo::FechaHora, QDateTime(QDate(300000, 1, 1), QTime(12, 0))},
    {"solo fecha", Tipo::Fecha, QDate(2024, 3, 5)},
    {"bytes", Tipo::Texto, QByteArray("\x00\xff", 2)},
};
// clang-format on

// Each field keeps its values compactly; what is read back is what was stored, of its own type.
TEST(ModeloDatos, GivesBackEveryValueAsItWasStored)
{
    // Each value gets a new table with a field of its declared type, and is read both by field
    // name and through the model's edit role, since the two must agree.
    for (const Guardado& g : kGuardados) {
        ModeloDatos m({columna("campo", g.tipo)});
        m.agregar({g.valor});
        esperarIgual(m.valor(0, QStringLiteral("campo")), g.valor, g.nombre);
        esperarIgual(m.data(m.index(0, 0), Qt::EditRole), g.valor, g.nombre);
    }
    // One cell taking in turn every kind of value, each in the place of the one before.
    ModeloDatos m({columna("campo", Tipo::Decimal)});
    // The cell starts null in a Decimal field, so the loop below also stores texts, dates and
    // bytes in a field declared for something else.
    m.agregar({QVariant()});
    // The second round is there for the joint between the ends of the list: in it the first value,
    // a null, replaces the last one, the bytes.
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (const Guardado& g : kGuardados) {
            m.asignar(0, QStringLiteral("campo"), g.valor);
            esperarIgual(m.valor(0, QStringLiteral("campo")), g.valor, g.nombre);
        }
}

// A field whose texts stop repeating keeps every one of them, repeated or not.
TEST(ModeloDatos, KeepsEveryTextOfAFieldWithManyDistinctOnes)
{
    ModeloDatos m({columna("n_comp", Tipo::Texto), columna("t_comp", Tipo::Texto), columna("importe", Tipo::Decimal)});
    // Builds row i from its number alone, so the same row can be made again later for comparison.
    const auto fila = [](int i) {
        // The number takes 3000 different values, so rows 0 and 3000 share "A000000000000", the
        // type takes just seven, and the amount is different in every row: row 21 has "21.1" and
        // row 20 has "20.25".
        return ModeloDatos::Fila{QStringLiteral("A%1").arg(i % 3000, 12, 10, QLatin1Char('0')),
                                 QStringLiteral("FAC%1").arg(i % 7),
                                 QStringLiteral("%1.%2").arg(i).arg(i % 10 == 0 ? 25 : i % 10)};
    };
    for (int i = 0; i < 6000; ++i)
        m.agregar(fila(i));
    ASSERT_EQ(m.filas(), 6000);
    // Reading starts only after the last row is in, so a text lost or moved while later rows were
    // being added would be found here.
    for (int i = 0; i < 6000; ++i) {
        const ModeloDatos::Fila esperada = fila(i);
        EXPECT_EQ(m.valor(i, QStringLiteral("n_comp")).toString(), esperada[0].toString()) << i;
        EXPECT_EQ(m.valor(i, QStringLiteral("t_comp")).toString(), esperada[1].toString()) << i;
        EXPECT_EQ(m.valor(i, QStringLiteral("importe")).toString(), esperada[2].toString()) << i;
    }
    // Gives the last row a text the field has not held before; the neighbouring row must keep its
    // own.
    m.asignar(5999, QStringLiteral("n_comp"), QStringLiteral("B000100000001"));
    EXPECT_EQ(m.valor(5999, QStringLiteral("n_comp")).toString(), "B000100000001");
    EXPECT_EQ(m.valor(5998, QStringLiteral("n_comp")).toString(), fila(5998)[0].toString());
}

// A list of many rows in a real SQLite database, read whole or in parts.
class CargaPorPartes : public ::testing::Test {
protected:
    // Both the inserted rows and the expected counts come from this number; the tests also count
    // on it being a multiple of ten and on 9000 being three parts of 3000.
    static constexpr int kFilas = 10000;

    // Runs before each test, so each one gets its own database file with a freshly filled table.
    void SetUp() override
    {
        const QString archivo = entorno_.raiz() + QStringLiteral("/empresa.db");
        // Makes an empty file for the connection to open; SQLite takes a file of zero bytes as a
        // database with no tables.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        c_.abrir(QStringLiteral("Provider=SQLite;Data Source=") + archivo);
        c_.ejecutar(QStringLiteral("CREATE TABLE gva12 (n_comp VARCHAR(13), t_comp VARCHAR(3), importe NUMERIC)"));
        // Counts i from 1 to kFilas inside SQLite, which is one statement instead of ten thousand.
        // The zero padding makes the text order of n_comp the same as the order of i, and the
        // amount is i * 1.25, so row 4 has 5.
        c_.ejecutar(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                    QString::number(kFilas) +
                    QStringLiteral(") INSERT INTO gva12 SELECT printf('A%012d', i), 'FAC', i * 1.25 FROM n"));
    }

    // The fixed order lets row i of one load be compared with row i of another. Each call runs the
    // query anew, so no two tables share a cursor.
    QSqlQuery consulta() { return c_.consultar(QStringLiteral("SELECT * FROM gva12 ORDER BY n_comp"), true); }

    // The names are those of the columns of gva12, in the order SELECT * returns them.
    static std::vector<Columna> columnas()
    {
        return {columna("n_comp", Tipo::Texto), columna("t_comp", Tipo::Texto), columna("importe", Tipo::Decimal)};
    }

    // Declared before the connection because members are destroyed in reverse: the connection goes
    // first, while the folder with its file is still there.
    testsupport::EntornoAislado entorno_;
    infra::Conexion c_;
};

// The first part is there at once; the others come as rows inserted at the end, and the
// list ends as the same one read whole.
TEST_F(CargaPorPartes, EndsWithTheRowsOfAWholeLoad)
{
    // The table read whole is the yardstick for the one read in parts.
    ModeloDatos entera(columnas());
    QSqlQuery q = consulta();
    entera.cargar(q, c_.dialecto());
    ASSERT_EQ(entera.filas(), kFilas);

    ModeloDatos partes(columnas());
    // The counters are connected before the load begins; otherwise the reset that comes with the
    // first part would be missed.
    int reinicios = 0, terminadas = 0, insertadas = 0;
    QObject::connect(&partes, &QAbstractItemModel::modelReset, [&] { ++reinicios; });
    QObject::connect(&partes, &ModeloDatos::cargaTerminada, [&] { ++terminadas; });
    QObject::connect(&partes, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int desde, int hasta) {
        // The first 1000 rows come with the reset and are not announced as inserted, so the parts
        // begin at rows 1000, 4000 and 7000.
        EXPECT_EQ(desde, insertadas + 1000);
        // By the time the signal arrives, the row count already includes the new rows.
        EXPECT_EQ(hasta, partes.filas() - 1);
        insertadas += hasta - desde + 1;
    });
    // The query is passed as a temporary, so the model has to hold on to it itself to go on
    // reading after this call.
    partes.empezarCarga(consulta(), c_.dialecto(), 1000);
    EXPECT_EQ(reinicios, 1);
    EXPECT_EQ(partes.filas(), 1000);
    EXPECT_TRUE(partes.cargando());
    // The part that reads the last row cannot tell; the next one reads none.
    int vueltas = 0;
    // The count goes from 1000 to 4000, 7000 and 10000, each call returning true. The fourth finds
    // no row, returns false and ends the load, which makes three turns of the loop.
    while (partes.seguirCarga(3000))
        ++vueltas;
    EXPECT_EQ(vueltas, 3);
    EXPECT_FALSE(partes.cargando());
    EXPECT_EQ(terminadas, 1);
    // Still the one reset of the first part: a second would make a view lose its selection and
    // position while the list grows.
    EXPECT_EQ(reinicios, 1);
    ASSERT_EQ(partes.filas(), kFilas);
    EXPECT_EQ(insertadas, kFilas - 1000);
    for (int i = 0; i < kFilas; ++i)
        for (const QString& campo : {QStringLiteral("n_comp"), QStringLiteral("t_comp"), QStringLiteral("importe")})
            ASSERT_EQ(partes.valor(i, campo), entera.valor(i, campo)) << i << ' ' << campo.toStdString();
    // The last row is 10000 * 1.25, written without decimals since it has none.
    EXPECT_EQ(partes.valor(kFilas - 1, QStringLiteral("importe")).toString(), "12500");
    // Asking again after the end is allowed and simply answers false.
    EXPECT_FALSE(partes.seguirCarga(3000));
}

// Whatever needs every row reads the rest first: a filter, an order, a statement on the
// connection; emptying the table drops the rest.
TEST_F(CargaPorPartes, WhatNeedsEveryRowReadsTheRestFirst)
{
    // The action is run on a table with 100 rows read and the rest pending; filas is the count it
    // must have afterwards.
    struct Caso {
        const char* nombre;
        std::function<void(ModeloDatos&)> accion;
        int filas;
    };
    const Caso casos[] = {
        {"filtro",
         [](ModeloDatos& m) {
             // One number in ten ends in 7, so 1000 rows are left. Had the filter seen only the
             // first part, there would be 10.
             m.filtrar([](const ModeloDatos::Fila& f) { return f[0].toString().endsWith(QLatin1Char('7')); });
         },
         kFilas / 10},
        {"orden", [](ModeloDatos& m) { m.ordenar({QStringLiteral("importe")}); }, kFilas},
        {"fila agregada", [](ModeloDatos& m) { m.agregar({QStringLiteral("B000100000001")}); }, kFilas + 1},
        {"sentencia", [this](ModeloDatos&) { c_.consultar(QStringLiteral("SELECT count(*) FROM gva12")); }, kFilas},
    };
    for (const Caso& caso : casos) {
        ModeloDatos m(columnas());
        m.empezarCarga(consulta(), c_.dialecto(), 100);
        // Gives the connection a way to have the pending rows read before it runs something else.
        // The "sentencia" case depends on it, as its action never touches the table. Registering
        // the function reads nothing: the next line still finds 100 rows.
        c_.dejarLectura([&m] { m.terminarCarga(); });
        ASSERT_EQ(m.filas(), 100) << caso.nombre;
        caso.accion(m);
        EXPECT_FALSE(m.cargando()) << caso.nombre;
        EXPECT_EQ(m.filas(), caso.filas) << caso.nombre;
        // The function holds a reference to m, which dies at the end of this turn. Left in place,
        // the next query on the connection could call it on a table that no longer exists.
        c_.dejarLectura(nullptr);
    }
    ModeloDatos m(columnas());
    m.empezarCarga(consulta(), c_.dialecto(), 100);
    // Emptying is the exception: the pending rows are dropped, not read, and a later seguirCarga
    // brings none of them back.
    m.vaciar();
    EXPECT_FALSE(m.cargando());
    EXPECT_FALSE(m.seguirCarga(100));
    EXPECT_EQ(m.filas(), 0);
}

}  // namespace
