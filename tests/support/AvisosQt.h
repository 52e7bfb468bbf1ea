#pragma once

#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Qt's own warnings while it lives, instead of the terminal.
class AvisosQt {
public:
    AvisosQt() { anterior_ = qInstallMessageHandler(&AvisosQt::anotar); }
    ~AvisosQt() { qInstallMessageHandler(anterior_); }
    AvisosQt(const AvisosQt&) = delete;
    AvisosQt& operator=(const AvisosQt&) = delete;
    static QStringList& lista()
    {
        static QStringList avisos;
        return avisos;
    }

private:
    static void anotar(QtMsgType, const QMessageLogContext&, const QString& texto) { lista().append(texto); }
    QtMessageHandler anterior_;
};

}  // namespace testsupport
