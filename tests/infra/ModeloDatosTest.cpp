// The in-memory table's decimal text.
#include "infra/ModeloDatos.h"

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

}  // namespace
