/*
 * Checks which messages the log passes to the system event log, with what class, source and text,
 * and how the program is registered there. LogFixture installs a capturing sink, so each Escribir
 * leaves its event in a vector instead of the real log. The last case covers the switch of sinks
 * itself and therefore does without the fixture.
 */
#include "LogFixture.h"

#include "log/LogFile.h"
#include "log/NvApplication.h"
#include "platform/SettingsStore.h"

using logfile::TLogFile;
using namespace logfile;
using namespace logtest;
using platform::TipoEvento;

namespace {

class ViewWriter : public LogFixture {};

TEST_F(ViewWriter, TheLevelChoosesTheTypesAndFailuresAreErrors)
{
    // The level is a sum of bits: 2051 is 2048 + 2 + 1. The help text gives 2048 to ltEventViewer
    // and 4 to ltAudit, so the first passes and the second does not. The text level is 0, so for
    // types other than ltForced the result of Escribir depends on the event log alone.
    escribirIni(global(QStringLiteral("Archivo_Texto_Nivel=0\r\nVisor_Sucesos_Nivel=2051\r\n")));
    TLogFile log(kRuta);
    const struct {
        TLogType tipo;
        bool enviado;
        TipoEvento clase;
        const char* texto;
    } casos[] = {
        {ltForced, true, TipoEvento::Informacion, "FORZADO | m"},
        {ltFail, true, TipoEvento::Error, "#FALLA | m"},
        {ltError, true, TipoEvento::Error, "#EXCEP | m"},
        {ltStart, true, TipoEvento::Informacion, "INICIO | m"},
        {ltDown, true, TipoEvento::Informacion, "SALIDA | m"},
        {ltAudit, false, {}, ""},
        {ltCoLogOff, false, {}, ""},
        {ltEventViewer, true, TipoEvento::Informacion, " | m"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(NombreTipo(c.tipo).toStdString());
        // Each type is counted from zero, and the ASSERT on the size below guards the access to
        // the first event.
        eventos.eventos.clear();
        EXPECT_EQ(log.Escribir(c.tipo, QStringLiteral("m")), c.enviado);
        ASSERT_EQ(eventos.eventos.size(), c.enviado ? 1u : 0u);
        if (c.enviado) {
            EXPECT_EQ(eventos.eventos[0].origen, kPrograma);
            EXPECT_EQ(eventos.eventos[0].tipo, c.clase);
            EXPECT_EQ(eventos.eventos[0].texto, QString::fromUtf8(c.texto));
        }
    }
    // A text level of 0 still lets the forced type through.
    EXPECT_EQ(mensajes(), QStringList{"FORZADO | m"});
}

TEST_F(ViewWriter, AddsTheUserAndKeepsTheSourceItWasCreatedWith)
{
    escribirIni(global(QStringLiteral("Visor_Sucesos_Nivel=0\r\nVisor_Sucesos_Mostrar_Usuario=1\r\n"
                                      "Visor_Sucesos_Origen=OtroOrigen\r\n")));
    TLogFile log(kRuta);
    ASSERT_TRUE(log.Escribir(ltForced, QStringLiteral("Lote Nro: 7")));
    // Blank text is refused even for the forced type, so the count below stays at one.
    EXPECT_FALSE(log.Escribir(ltForced, QStringLiteral("   ")));
    ASSERT_EQ(eventos.eventos.size(), 1u);
    EXPECT_EQ(eventos.eventos[0].texto, QStringLiteral("FORZADO | Lote Nro: 7 | ") + TNvApplication::UsuarioWindows());
    // The event carries the program name although the ini names another source; the configured one
    // shows only in the properties.
    EXPECT_EQ(eventos.eventos[0].origen, kPrograma);
    EXPECT_EQ(log.ViewWriter().Propiedades().Source, QStringLiteral("OtroOrigen"));
}

TEST_F(ViewWriter, RegistersTheProgramAsEventSource)
{
    // Nothing is written: creating the log is enough to register the source.
    TLogFile log(kRuta);
    const QString clave = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\") + kPrograma;
    const platform::SettingsStore& store = platform::SettingsStore::Instancia();
    EXPECT_EQ(store.readString(platform::Raiz::Maquina, clave, QStringLiteral("EventMessageFile")), kRuta);
    EXPECT_EQ(store.readString(platform::Raiz::Maquina, clave, QStringLiteral("CategoryCount")), QStringLiteral("2"));
    EXPECT_EQ(store.readString(platform::Raiz::Maquina, clave, QStringLiteral("TypesSupported")), QStringLiteral("7"));
}

TEST(EventSink, TheSystemLogUnlessAnotherSinkIsInstalled)
{
    // The cast of a pointer gives null for another type, so this tells which sink is active. Under
    // LogFixture it would fail, because the fixture's own capture would be installed.
    EXPECT_NE(dynamic_cast<platform::SyslogSink*>(&platform::EventSink::Instancia()), nullptr);
    {
        CapturaEventos captura;
        EXPECT_EQ(&platform::EventSink::Instancia(), &captura);
    }
    // The destructor of the capture installs a null sink, which brings the system log back.
    EXPECT_NE(dynamic_cast<platform::SyslogSink*>(&platform::EventSink::Instancia()), nullptr);
}

}  // namespace
