#include "infra/Excepciones.h"
#include "session/AdministraProcesos.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using session::TAdministraProcesos;

namespace {

bool vivo(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    return !estado.open(QIODevice::ReadOnly) || !estado.readAll().contains(") Z");
}

// Waits for a program that was told to end; the bound only keeps a broken test from hanging.
bool termina(qint64 pid)
{
    QDeadlineTimer limite(30000);
    while (vivo(pid) && !limite.hasExpired())
        QThread::msleep(20);
    return !vivo(pid);
}

TEST(Procesos, NoArrancaUnaSegundaCopiaBajoLaMismaClave)
{
    TAdministraProcesos p;
    p.setDirectorioSistema(QStringLiteral("/bin"));
    p.EjecutarProceso(QStringLiteral("sleep"), QStringLiteral("60"), QStringLiteral("teclado"), false, true);
    const qint64 pid = p.IdProceso(QStringLiteral("sleep"), QStringLiteral("TECLADO"));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(p.ProcesoActivo(QStringLiteral("SLEEP"), QStringLiteral("Teclado")));
    EXPECT_EQ(p.ParametrosProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), QStringLiteral("60"));
    p.EjecutarProceso(QStringLiteral("sleep"), QStringLiteral("61"), QStringLiteral("TECLADO"), true, true);
    EXPECT_EQ(p.IdProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), pid);
    EXPECT_EQ(p.ParametrosProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), QStringLiteral("60"));
    // Another key is another program.
    p.EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("otro"), false, true);
    const qint64 otro = p.IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("otro"));
    EXPECT_NE(otro, pid);
    p.CerrarProceso(QStringLiteral("sleep"), QStringLiteral("teclado"));
    EXPECT_TRUE(termina(pid));
    EXPECT_FALSE(p.ProcesoActivo(QStringLiteral("sleep"), QStringLiteral("teclado")));
    EXPECT_EQ(p.ParametrosProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), QString());
    p.CerrarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("otro"));
    EXPECT_TRUE(termina(otro));
}

TEST(Procesos, AlDestruirseCierraSoloLosDeCerrarAlFinal)
{
    qint64 cerrar = 0, seguir = 0;
    {
        TAdministraProcesos p;
        p.EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("a"), false, true);
        p.EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("b"), false, false);
        cerrar = p.IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("a"));
        seguir = p.IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("b"));
    }
    EXPECT_TRUE(termina(cerrar));
    EXPECT_TRUE(vivo(seguir));
    ::kill(pid_t(seguir), SIGTERM);
    EXPECT_TRUE(termina(seguir));
}

TEST(Procesos, UnProgramaQueNoArranca)
{
    TAdministraProcesos p;
    p.setDirectorioSistema(QStringLiteral("/no/existe"));
    try {
        p.EjecutarProceso(QStringLiteral("teclado"), QString(), QStringLiteral("k"));
        FAIL() << "no error";
    } catch (const infra::EQuil& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se pudo crear el proceso"));
    }
    p.setSilencioso(true);
    EXPECT_NO_THROW(p.EjecutarProceso(QStringLiteral("teclado"), QString(), QStringLiteral("k")));
    EXPECT_FALSE(p.ProcesoActivo(QStringLiteral("teclado"), QStringLiteral("k")));
}

}  // namespace
