#pragma once

#include "platform/EventSink.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace logtest {

inline const QString kRuta = QStringLiteral("/opt/brisa/FacturaElectronicaAR");
inline const QString kPrograma = QStringLiteral("FacturaElectronicaAR");

struct Evento {
    QString origen;
    platform::TipoEvento tipo;
    QString texto;
};

// Takes the place of the system log while it lives.
class CapturaEventos : public platform::EventSink {
public:
    CapturaEventos() { instalar(this); }
    ~CapturaEventos() override { instalar(nullptr); }
    void enviar(const QString& origen, platform::TipoEvento tipo, const QString& texto) override
    {
        eventos.push_back({origen, tipo, texto});
    }
    std::vector<Evento> eventos;
};

class LogFixture : public ::testing::Test {
protected:
    QString norvel() const { return env.commonDataDir() + QStringLiteral("/Norvel/"); }
    QString ini() const { return norvel() + QStringLiteral("Log.Ini"); }
    QString logs() const { return norvel() + QStringLiteral("Logs/"); }
    QString archivoLog() const { return logs() + kPrograma + QStringLiteral(".log"); }

    // A "[GLOBAL]" section that sends the text file to the Logs folder, with `claves` after it.
    QString global(const QString& claves = {}) const
    {
        return QStringLiteral("[GLOBAL]\r\nArchivo_Texto_Directorio=") + logs() + QStringLiteral("\r\n") + claves;
    }

    void escribirIni(const QByteArray& bytes) const
    {
        QDir().mkpath(logs());
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void escribirIni(const QString& texto) const { escribirIni(texto.toUtf8()); }

    static QByteArray leer(const QString& ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The lines of a file whose lines all end in CRLF.
    static QStringList lineas(const QString& ruta)
    {
        const QString texto = QString::fromUtf8(leer(ruta));
        if (texto.isEmpty())
            return {};
        EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\n")));
        QStringList result = texto.split(QStringLiteral("\r\n"));
        result.removeLast();
        return result;
    }

    // A log line without its time stamp, or "<sin fecha>" when it does not start with one.
    static QString sinFecha(const QString& linea)
    {
        static const QRegularExpression fecha(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3} \\| "));
        const QRegularExpressionMatch m = fecha.match(linea);
        return m.hasMatch() ? linea.mid(m.capturedLength()) : QStringLiteral("<sin fecha>");
    }

    QStringList mensajes() const
    {
        QStringList result;
        for (const QString& l : lineas(archivoLog()))
            result << sinFecha(l);
        return result;
    }

    testsupport::EntornoAislado env;
    CapturaEventos eventos;
};

}  // namespace logtest
