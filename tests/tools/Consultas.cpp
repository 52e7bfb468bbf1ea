/*
 * Gives the tests a scoped SQLite connection and a CUIT check. Each Base opens its file under a
 * random connection name, so several can be open at once; valor builds on filas, which reports a
 * failing statement as a test failure and goes on.
 */
#include "Consultas.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <gtest/gtest.h>

namespace demodbtest {

Base::Base(const QString& archivo) : nombre_(QUuid::createUuid().toString())
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(archivo);
    EXPECT_TRUE(db_.open()) << db_.lastError().text().toStdString();
}

Base::~Base()
{
    db_.close();
    // The handle must be let go before removeDatabase, which otherwise warns that the connection
    // is still in use.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
}

QList<QVariantList> Base::filas(const QString& sql)
{
    QSqlQuery q(db_);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    QList<QVariantList> resultado;
    while (q.next()) {
        QVariantList fila;
        for (int i = 0; i < q.record().count(); ++i)
            fila << q.value(i);
        resultado << fila;
    }
    return resultado;
}

QVariant Base::valor(const QString& sql)
{
    const QList<QVariantList> r = filas(sql);
    // No rows gives an invalid QVariant, which reads as 0 or an empty text.
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

bool cuitValido(const QString& cuit)
{
    QList<int> d;
    for (QChar c : cuit)
        if (c.isDigit())
            d << c.digitValue();
    if (d.size() != 11)
        return false;
    // For 20-11111111-2 the sum is 42, 42 % 11 is 9 and 11 - 9 gives the digit 2. A result of 11
    // means digit 0, and 10 has no valid digit.
    const int pesos[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += d[i] * pesos[i];
    const int resto = 11 - suma % 11;
    const int verificador = resto == 11 ? 0 : resto;
    return resto != 10 && verificador == d[10];
}

}  // namespace demodbtest
