#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace demodbtest {

// An SQLite connection of the test's own on a file, removed at the end of the scope.
class Base {
public:
    explicit Base(const QString& archivo);
    ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    QSqlDatabase& db() { return db_; }
    // Every row of a statement; a failing statement fails the test.
    QList<QVariantList> filas(const QString& sql);
    QVariant valor(const QString& sql);

private:
    QString nombre_;
    QSqlDatabase db_;
};

// Whether a CUIT (dashes and blanks allowed) has the right check digit.
bool cuitValido(const QString& cuit);

}  // namespace demodbtest
