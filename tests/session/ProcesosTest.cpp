#include "support/Procesos.h"
#include "infra/Excepciones.h"
#include "session/AdministraProcesos.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

using session::TAdministraProcesos;
using testsupport::ProcesoTermina;
using testsupport::ProcesoVivo;

namespace {

// Some cases need a process of their own: the test program runs again on that one case, and
// the copy knows itself by this variable.
const char kCopia[] = "FEAR_PRUEBA_COPIA";

QString NombrePrueba()
{
    const auto* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("%1.%2").arg(QString::fromUtf8(prueba->test_suite_name()), QString::fromUtf8(prueba->name()));
}

bool EsCopia() { return qEnvironmentVariable(kCopia) == NombrePrueba(); }

// Starts the copy of the current case, behind `delante` (a program that prepares its process).
std::unique_ptr<QProcess> Copia(QStringList delante = {})
{
    auto copia = std::make_unique<QProcess>();
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QString::fromLatin1(kCopia), NombrePrueba());
    copia->setProcessEnvironment(entorno);
    copia->setProcessChannelMode(QProcess::MergedChannels);
    delante << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + NombrePrueba();
    const QString programa = delante.takeFirst();
    copia->start(programa, delante);
    return copia;
}

TEST(Procesos, NoArrancaUnaSegundaCopiaBajoLaMismaClave)
{
    TAdministraProcesos p;
    p.setDirectorioSistema(QStringLiteral("/bin"));
    p.EjecutarProceso(QStringLiteral("sleep"), QStringLiteral("60"), QStringLiteral("teclado"));
    const qint64 pid = p.IdProceso(QStringLiteral("sleep"), QStringLiteral("TECLADO"));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(p.ProcesoActivo(QStringLiteral("SLEEP"), QStringLiteral("Teclado")));
    EXPECT_EQ(p.ParametrosProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), QStringLiteral("60"));
    p.EjecutarProceso(QStringLiteral("sleep"), QStringLiteral("61"), QStringLiteral("TECLADO"), true);
    EXPECT_EQ(p.IdProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), pid);
    EXPECT_EQ(p.ParametrosProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), QStringLiteral("60"));
    // Another key is another program.
    p.EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("otro"));
    const qint64 otro = p.IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("otro"));
    EXPECT_NE(otro, pid);
    p.CerrarProceso(QStringLiteral("sleep"), QStringLiteral("teclado"));
    EXPECT_TRUE(ProcesoTermina(pid));
    EXPECT_FALSE(p.ProcesoActivo(QStringLiteral("sleep"), QStringLiteral("teclado")));
    EXPECT_EQ(p.ParametrosProceso(QStringLiteral("sleep"), QStringLiteral("teclado")), QString());
    p.CerrarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("otro"));
    EXPECT_TRUE(ProcesoTermina(otro));
}

TEST(Procesos, AlDestruirseTerminanTodosSusHijos)
{
    qint64 uno = 0, otro = 0;
    {
        TAdministraProcesos p;
        p.EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("a"));
        p.EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("b"));
        uno = p.IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("a"));
        otro = p.IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("b"));
        ASSERT_GT(uno, 0);
        ASSERT_GT(otro, 0);
    }
    EXPECT_TRUE(ProcesoTermina(uno));
    EXPECT_TRUE(ProcesoTermina(otro));
}

// Even a program that ends without its clean-up takes its children along.
TEST(Procesos, SiElProgramaTerminaDeGolpeSusHijosTambien)
{
    if (EsCopia()) {
        auto* p = new TAdministraProcesos;  // never freed: the program ends at once
        p->EjecutarProceso(QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("teclado"));
        std::printf("hijo=%lld\n", p->IdProceso(QStringLiteral("/bin/sleep"), QStringLiteral("teclado")));
        std::fflush(stdout);
        std::_Exit(3);
    }
    auto copia = Copia();
    ASSERT_TRUE(copia->waitForFinished(60000));
    const QString salida = QString::fromUtf8(copia->readAll());
    EXPECT_EQ(copia->exitCode(), 3) << salida.toStdString();
    const qint64 hijo = QRegularExpression(QStringLiteral("hijo=(\\d+)")).match(salida).captured(1).toLongLong();
    ASSERT_GT(hijo, 0) << salida.toStdString();
    EXPECT_TRUE(ProcesoTermina(hijo));
    if (ProcesoVivo(hijo))
        ::kill(pid_t(hijo), SIGKILL);  // left behind by a broken registry
}

// A child that ended frees its id for any process: the registry neither takes that process
// for its child nor signals it.
TEST(Procesos, UnIdReusadoNoRecibeNuestraSenal)
{
    // Alone in new user and process-id namespaces the copy chooses the id of its next process.
    const QStringList espacios = {QStringLiteral("unshare"),         QStringLiteral("--user"),
                                  QStringLiteral("--map-root-user"), QStringLiteral("--pid"),
                                  QStringLiteral("--fork"),          QStringLiteral("--mount-proc")};
    if (!EsCopia()) {
        QProcess prueba;
        prueba.start(espacios.first(), espacios.mid(1) << QStringLiteral("true"));
        if (!prueba.waitForFinished(60000) || prueba.exitStatus() != QProcess::NormalExit || prueba.exitCode() != 0)
            GTEST_SKIP() << "no user and process-id namespaces on this machine";
        // A shell runs first in the namespace and collects the processes orphaned there.
        auto copia = Copia(espacios + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                  QStringLiteral("\"$0\" \"$@\"; exit $?")});
        ASSERT_TRUE(copia->waitForFinished(120000));
        EXPECT_EQ(copia->exitCode(), 0) << copia->readAll().toStdString();
        return;
    }

    const QString programa = QStringLiteral("/bin/sleep");
    const QString clave = QStringLiteral("teclado");
    TAdministraProcesos p;
    p.EjecutarProceso(programa, QStringLiteral("60"), clave);
    const qint64 pid = p.IdProceso(programa, clave);
    ASSERT_GT(pid, 1);
    // The program ends by itself (the user closed it) and its id is free again.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    QDeadlineTimer limite(30000);
    while (::kill(pid_t(pid), 0) == 0 && !limite.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_NE(::kill(pid_t(pid), 0), 0);

    QFile ultimo(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    ASSERT_TRUE(ultimo.open(QIODevice::WriteOnly));
    ASSERT_GT(ultimo.write(QByteArray::number(pid - 1)), 0);
    ultimo.close();
    // Another program, not ours, now has that id and says whether it was signalled.
    QProcess ajeno;
    ajeno.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("trap 'echo senal' TERM; read x; echo fin")});
    ASSERT_TRUE(ajeno.waitForStarted());
    ASSERT_EQ(ajeno.processId(), pid);

    EXPECT_FALSE(p.ProcesoActivo(programa, clave));
    EXPECT_EQ(p.IdProceso(programa, clave), 0);
    p.CerrarProceso(programa, clave);
    ajeno.closeWriteChannel();
    ASSERT_TRUE(ajeno.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(ajeno.readAllStandardOutput()), QStringLiteral("fin\n"));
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
