#pragma once

#include "infra/Trazas.h"
#include "platform/SettingsStore.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <optional>

// An isolated settings store whose trace switches the test sets; on leaving, the
// switches are cleared and read again so no trace outlives the temporary folder.
class EntornoTrazas {
public:
    EntornoTrazas() : propio_(std::in_place), raiz_(propio_->raiz()) { infra::LeerConfiguracionTrazas(); }
    // The switches in a settings store the test has already isolated.
    explicit EntornoTrazas(const testsupport::EntornoAislado& entorno) : raiz_(entorno.raiz())
    {
        infra::LeerConfiguracionTrazas();
    }
    ~EntornoTrazas()
    {
        platform::SettingsStore::Instancia().deleteKey(platform::Raiz::Maquina, infra::kClaveTrazas);
        infra::LeerConfiguracionTrazas();
    }

    // Writes one switch ("QuilLogPath", "QuilFilterLog", "QuilErrorPath") in the registry.
    void escribir(const QString& nombre, const QString& valor)
    {
        platform::SettingsStore::Instancia().writeString(platform::Raiz::Maquina, infra::kClaveTrazas, nombre, valor);
    }
    // Writes the three switches and reads them as the program does at start.
    void configurar(const QString& logPath, const QString& filterLog, const QString& errorPath)
    {
        escribir(QStringLiteral("QuilLogPath"), logPath);
        escribir(QStringLiteral("QuilFilterLog"), filterLog);
        escribir(QStringLiteral("QuilErrorPath"), errorPath);
        infra::LeerConfiguracionTrazas();
    }

    QString carpeta(const QString& nombre) const { return QDir(raiz_).filePath(nombre); }

    // The lines of "Log.log" in `carpeta` (empty when the file does not exist).
    static QStringList lineas(const QString& carpeta)
    {
        QFile archivo(QDir(carpeta).filePath(QStringLiteral("Log.log")));
        if (!archivo.open(QIODevice::ReadOnly))
            return {};
        QStringList lineas = QString::fromUtf8(archivo.readAll()).split(QStringLiteral("\r\n"));
        if (!lineas.isEmpty() && lineas.last().isEmpty())
            lineas.removeLast();
        return lineas;
    }

private:
    std::optional<testsupport::EntornoAislado> propio_;
    QString raiz_;
};
