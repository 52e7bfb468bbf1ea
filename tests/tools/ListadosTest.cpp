/*
 * Checks the pending range, the simulator state and the voucher listing against a small demo
 * database built anew for each test, and then the range again through the command-line program.
 * The expected voucher numbers are literals, so they depend on the rows crearDemoSqlite writes.
 * Where a result must follow the data, the test changes rows through ejecutar and asks again.
 */
#include "Listados.h"
#include "Consultas.h"
#include "DemoDb.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace demodb;

namespace {

class Listados : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        archivo_ = dir_.filePath(QStringLiteral("demo.db"));
        // The date is fixed so that the demo is built with the same arguments on whatever day the
        // tests run.
        crearDemoSqlite(archivo_, false, QDate(2026, 3, 10));
    }
    // Opens its own connection and drops it on return, before the functions under test open the
    // file by its path. A failed assertion leaves only this helper; the calling test goes on,
    // marked as failed.
    void ejecutar(const QString& sql)
    {
        demodbtest::Base b(archivo_);
        QSqlQuery q(b.db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QTemporaryDir dir_;
    QString archivo_;
};

TEST_F(Listados, ElRangoPendienteEsElGrupoMayorDeUnTipoYPuntoDeVenta)
{
    const RangoPendiente r = rangoPendiente(archivo_);
    EXPECT_EQ(r.tComp, QStringLiteral("FAC"));
    EXPECT_EQ(r.desde, QStringLiteral("A000100000004"));
    EXPECT_EQ(r.hasta, QStringLiteral("A000100000008"));
    // With every voucher authorised there is no range, which is reported as an empty tComp.
    ejecutar(QStringLiteral("UPDATE gva12de SET ESTADO_DE = 'A'"));
    EXPECT_TRUE(rangoPendiente(archivo_).tComp.isEmpty());
}

TEST_F(Listados, ElEstadoDelSimuladorTieneLosUltimosAutorizados)
{
    QString estado = estadoSimulador(archivo_);
    EXPECT_TRUE(estado.startsWith(QStringLiteral("<afipSim>")));
    EXPECT_TRUE(estado.contains(QStringLiteral("<ultimo ptoVta=\"1\" cbteTipo=\"1\" nro=\"3\" fecha=\"\"/>")))
        << estado.toStdString();
    EXPECT_TRUE(estado.contains(QStringLiteral("<ultimo ptoVta=\"1\" cbteTipo=\"6\" nro=\"1\" fecha=\"\"/>")))
        << estado.toStdString();
    // Only the CAE is written and ESTADO_DE stays as it was, so the CAE is what makes the voucher
    // count. B000100000001 splits into point of sale 0001 and number 00000001, hence ptoVta 1 and
    // nro 1.
    ejecutar(
        QStringLiteral("UPDATE gva12 SET CAICAE = '12345678901234' WHERE T_COMP = 'N/C' AND N_COMP = 'B000100000001'"));
    estado = estadoSimulador(archivo_);
    EXPECT_TRUE(estado.contains(QStringLiteral("<ultimo ptoVta=\"1\" cbteTipo=\"8\" nro=\"1\" fecha=\"\"/>")))
        << estado.toStdString();
}

TEST_F(Listados, ElListadoMuestraCadaComprobanteConSuEstadoYCae)
{
    const QString listado = listarComprobantes(archivo_);
    demodbtest::Base b(archivo_);
    const QString cae =
        b.valor(QStringLiteral("SELECT CAICAE FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000001'"))
            .toString();
    // An empty CAE would make the search for "Autorizado" plus the CAE pass without proving
    // anything.
    ASSERT_FALSE(cae.isEmpty());
    const int cantidad = b.valor(QStringLiteral("SELECT count(*) FROM gva12de")).toInt();
    const QStringList lineas = listado.split(QLatin1Char('\n'));
    // Returns the first line with the given beginning, or an empty text, which then fails the
    // expectation on it.
    auto linea = [&lineas](const QString& comienzo) {
        for (const QString& l : lineas)
            if (l.startsWith(comienzo))
                return l;
        return QString();
    };
    const QString autorizado = linea(QStringLiteral("FAC   A000100000001"));
    EXPECT_TRUE(autorizado.contains(QStringLiteral("Autorizado  ") + cae)) << autorizado.toStdString();
    EXPECT_TRUE(linea(QStringLiteral("FAC   A000100000005")).endsWith(QStringLiteral("Rechazado")));
    EXPECT_TRUE(linea(QStringLiteral("FAC   A000100000004")).endsWith(QStringLiteral("Pendiente")));
    // The leading line break proves that the total stands on a line of its own.
    EXPECT_TRUE(listado.endsWith(QStringLiteral("\n%1 comprobantes.\n").arg(cantidad)));
}

TEST_F(Listados, LaHerramientaImprimeElRango)
{
    QProcess p;
    p.start(QStringLiteral(DEMO_DB_EXE), {QStringLiteral("--sqlite"), archivo_, QStringLiteral("--pending-range")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("FAC A000100000004 A000100000008\n"));
    // Two listings in one call are a usage error, with exit code 2.
    p.start(QStringLiteral(DEMO_DB_EXE), {QStringLiteral("--sqlite"), archivo_, QStringLiteral("--pending-range"),
                                          QStringLiteral("--list-vouchers")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 2);
}

}  // namespace
