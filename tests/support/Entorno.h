#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "support/QtPrint.h"

namespace testsupport {

// A private settings root and common data folder for one test, so no test touches
// the real machine's or user's settings; both are restored when it ends.
class EntornoAislado {
public:
    EntornoAislado();
    ~EntornoAislado();
    EntornoAislado(const EntornoAislado&) = delete;
    EntornoAislado& operator=(const EntornoAislado&) = delete;

    QString raiz() const { return dir_.path(); }
    QString settingsDir() const;    // FEAR_SETTINGS_DIR
    QString commonDataDir() const;  // FEAR_COMMON_DATA_DIR

private:
    QTemporaryDir dir_;
    QByteArray oldSettings_;
    QByteArray oldCommon_;
};

}  // namespace testsupport
