// The in-memory table's decimal text, and the values it keeps.
#include "infra/ModeloDatos.h"

#include <QDateTime>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(TextoDecimal, ExactTextWithAtMostFourDecimals)
{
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
    EXPECT_TRUE(infra::TextoDecimal(QVariant()).isNull());
}

using infra::Columna;
using infra::ModeloDatos;
using Tipo = infra::CampoDatos::Tipo;

Columna columna(const char* nombre, Tipo tipo)
{
    Columna c;
    c.campo.nombre = QString::fromLatin1(nombre);
    c.campo.tipo = tipo;
    return c;
}

struct Guardado {
    const char* nombre;
    Tipo tipo;
    QVariant valor;
};

void esperarIgual(const QVariant& leido, const QVariant& esperado, const char* nombre)
{
    EXPECT_EQ(leido.isValid(), esperado.isValid()) << nombre;
    EXPECT_EQ(leido.typeId(), esperado.typeId()) << nombre;
    EXPECT_EQ(leido.isNull(), esperado.isNull()) << nombre;
    if (esperado.typeId() == QMetaType::Double && std::isnan(esperado.toDouble())) {
        EXPECT_TRUE(std::isnan(leido.toDouble())) << nombre;
    } else {
        EXPECT_EQ(leido, esperado) << nombre;
    }
    if (esperado.typeId() == QMetaType::Double) {
        EXPECT_EQ(std::signbit(leido.toDouble()), std::signbit(esperado.toDouble())) << nombre;
    }
    if (esperado.typeId() == QMetaType::QString) {
        EXPECT_EQ(leido.toString(), esperado.toString()) << nombre;
        EXPECT_EQ(leido.toString().isNull(), esperado.toString().isNull()) << nombre;
    }
    if (esperado.typeId() == QMetaType::QDateTime) {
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
    for (const Guardado& g : kGuardados) {
        ModeloDatos m({columna("campo", g.tipo)});
        m.agregar({g.valor});
        esperarIgual(m.valor(0, QStringLiteral("campo")), g.valor, g.nombre);
        esperarIgual(m.data(m.index(0, 0), Qt::EditRole), g.valor, g.nombre);
    }
    // One cell taking in turn every kind of value, each in the place of the one before.
    ModeloDatos m({columna("campo", Tipo::Decimal)});
    m.agregar({QVariant()});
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
    const auto fila = [](int i) {
        return ModeloDatos::Fila{QStringLiteral("A%1").arg(i % 3000, 12, 10, QLatin1Char('0')),
                                 QStringLiteral("FAC%1").arg(i % 7),
                                 QStringLiteral("%1.%2").arg(i).arg(i % 10 == 0 ? 25 : i % 10)};
    };
    for (int i = 0; i < 6000; ++i)
        m.agregar(fila(i));
    ASSERT_EQ(m.filas(), 6000);
    for (int i = 0; i < 6000; ++i) {
        const ModeloDatos::Fila esperada = fila(i);
        EXPECT_EQ(m.valor(i, QStringLiteral("n_comp")).toString(), esperada[0].toString()) << i;
        EXPECT_EQ(m.valor(i, QStringLiteral("t_comp")).toString(), esperada[1].toString()) << i;
        EXPECT_EQ(m.valor(i, QStringLiteral("importe")).toString(), esperada[2].toString()) << i;
    }
    m.asignar(5999, QStringLiteral("n_comp"), QStringLiteral("B000100000001"));
    EXPECT_EQ(m.valor(5999, QStringLiteral("n_comp")).toString(), "B000100000001");
    EXPECT_EQ(m.valor(5998, QStringLiteral("n_comp")).toString(), fila(5998)[0].toString());
}

}  // namespace
