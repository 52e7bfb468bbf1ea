// "Restaurar teclas sistema" and "Restaurar teclas " on a shortcut table of N rows (20,000 by
// default) of the demo company on SQLite, through the session's shortcut service as the
// dialog calls it. Baseline, measured here on the same table: one bare statement copying the
// default keys into every row, committed, and one bare read of every row; the reset cannot
// do less than that.
//
//   teclas_bench [rows]
#include "DemoDb.h"
#include "infra/CB4DataBaseBR.h"
#include "infra/Conexion.h"
#include "session/ConfigureKeys.h"
#include "session/Inicializacion.h"
#include "support/DemoInstalada.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kVentana = QStringLiteral("FacturaElectronicaAR_TfrmFacturaElectronicaAR");

[[noreturn]] void fallar(const QString& texto)
{
    std::fprintf(stderr, "%s\n", qPrintable(texto));
    std::exit(1);
}

infra::Conexion& conexion() { return session::Sesion().BaseEmpresa().conexion(); }

// Every key away from its default, so each reset has every row to write.
void desordenar() { conexion().ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = 'Ctrl+1'")); }

// Median milliseconds of `f` over a few runs, each after `preparar`.
double medir(const std::function<void()>& preparar, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        preparar();
        QElapsedTimer reloj;
        reloj.start();
        f();
        t.push_back(double(reloj.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int filas = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;

    // Settings and data in a folder of the run: nothing of the machine is touched.
    QTemporaryDir dir;
    const QString raiz = dir.path();
    qputenv("FEAR_SETTINGS_DIR", (raiz + QStringLiteral("/settings")).toUtf8());
    qputenv("FEAR_COMMON_DATA_DIR", (raiz + QStringLiteral("/common")).toUtf8());
    const QString base = raiz + QStringLiteral("/demo.db");
    demodb::crearDemoSqlite(base, false);
    instalacion::OpcionesDemo o;
    o.carpeta = raiz + QStringLiteral("/inst");
    o.baseSqlite = base;
    testsupport::InstalarDemo(o);
    QString mensaje;
    if (!testsupport::IngresarDemo(mensaje))
        fallar(QStringLiteral("Login: ") + mensaje);

    // Other windows of other processes of the suite fill the table up to `filas` rows.
    infra::Conexion& c = conexion();
    QSqlQuery q = c.consultar(QStringLiteral("SELECT COUNT(*) FROM TRA71"));
    const int demoFilas = q.next() ? q.value(0).toInt() : 0;
    c.iniciarTransaccion();
    for (int i = demoFilas; i < filas; ++i)
        c.ejecutar(QStringLiteral("INSERT INTO TRA71 (ACCION, FORM, ORDEN, TECLAS, TECLAS_DEF) VALUES "
                                  "('act%1', 'Proceso%2_TfrmVentana%3', 0, 'Ctrl+1', 'F%4')")
                       .arg(i % 40)
                       .arg(i / 400)
                       .arg(i / 40 % 10)
                       .arg(i % 10 + 2));
    c.confirmarTransaccion();
    std::printf("Shortcut table of %d rows (%d of the demo's window)\n", filas, demoFilas);

    // The service's tables as the dialog finds them when it opens, read after the keys changed.
    std::unique_ptr<session::TdmConfigureKeys> datos;
    auto preparar = [&] {
        desordenar();
        datos.reset();
        datos = std::make_unique<session::TdmConfigureKeys>(QStringLiteral("TRA71"), QStringLiteral("ACCION;FORM"),
                                                            QString());
    };
    const double sistema = medir(preparar, [&] { datos->RestaurarTeclas(QString()); });
    const double ventana = medir(preparar, [&] { datos->RestaurarTeclas(kVentana); });
    datos.reset();
    const double linea = medir(desordenar, [&] {
        c.iniciarTransaccion();
        c.ejecutar(QStringLiteral("UPDATE TRA71 SET TECLAS = TECLAS_DEF"));
        c.confirmarTransaccion();
        QSqlQuery todas = c.consultar(QStringLiteral("SELECT * FROM TRA71 ORDER BY ID_TRA71"));
        while (todas.next()) {
        }
    });
    q = c.consultar(QStringLiteral("SELECT COUNT(*) FROM TRA71 WHERE TECLAS <> TECLAS_DEF"));
    if (!q.next() || q.value(0).toInt() != 0)
        fallar(QStringLiteral("Rows left without their default keys"));

    std::printf("%-40s %10s %10s\n", "", "ms", "x base");
    std::printf("%-40s %10.1f %10s\n", "baseline: one UPDATE + one read", linea, "1.0");
    std::printf("%-40s %10.1f %10.1f\n", "Restaurar teclas sistema (every row)", sistema, sistema / linea);
    std::printf("%-40s %10.1f %10.1f\n", "Restaurar teclas (one window)", ventana, ventana / linea);
    testsupport::SalirDemo();
    return 0;
}
