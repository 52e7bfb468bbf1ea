#pragma once

#include "Instalacion.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace startuptest {

// A demo installation in a folder of its own: the demo company database (its data version
// set to pass the check), the local access server's file and the settings, for the current
// account on company "DEMO".
class InstalacionPrueba {
public:
    explicit InstalacionPrueba(instalacion::OpcionesDemo opciones = {});

    const instalacion::Demo& demo() const { return demo_; }
    QString carpeta() const { return dir_.path(); }
    QString base() const { return dir_.filePath(QStringLiteral("empresa.db")); }
    // The command line of the suite's shell: two unread positions, user, company, process.
    QStringList argumentos(const QString& proceso = QStringLiteral("2949"), const QStringList& resto = {}) const;
    // Replaces a value of the access server's installation section.
    void cambiarInstalacion(const QString& nombre, const QString& valor);
    // Runs a statement on the company database.
    void ejecutar(const QString& sql);
    QString consultar(const QString& sql);

private:
    QTemporaryDir dir_;
    instalacion::Demo demo_;
};

}  // namespace startuptest
