#pragma once

// The SQL Server statements of one folder, each under a name, printed as a JSON array of
// {"nombre", "texto"} for sentencias_tsql.py, which parses every one as T-SQL.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace testsupport {

class SentenciasImpresas {
public:
    void agregar(const QString& nombre, const QString& texto)
    {
        lista_.append(QJsonObject{{QStringLiteral("nombre"), nombre}, {QStringLiteral("texto"), texto}});
    }

    // 0 once written.
    int imprimir() const
    {
        const QByteArray json = QJsonDocument(lista_).toJson();
        return std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout) ==
                       static_cast<size_t>(json.size())
                   ? 0
                   : 1;
    }

private:
    QJsonArray lista_;
};

}  // namespace testsupport
