#pragma once

#include "support/Entorno.h"

#include <QString>
#include <QStringList>

namespace emisiontest {

// Every kind of log line to a file of the test's own, read back as "LABEL | text".
class LogPrueba {
public:
    explicit LogPrueba(const testsupport::EntornoAislado& entorno);
    ~LogPrueba();

    QString completo() const;
    QStringList lineas() const;
    // The entries without time stamps; an entry may hold line breaks of its own (the XML of a
    // voucher): entries start with their time.
    QStringList entradas() const;

private:
    QString directorio_;
};

}  // namespace emisiontest
