// The CAE workflow's own cost per voucher: ObtenerCAE over N pending vouchers (10,000 by
// default) of a large SQLite database, with the scripted test library answering at once.
// Prints the cost per voucher, the memory as the run advances, and the shares spent in the
// database, the XML and the log, each also as a ratio to a baseline measured here: one bare
// single-row UPDATE committed on the same database.
//
//   store_bench [N] [log level]
// Log level 1 is a fresh installation's, 63 writes every line. SQLite runs as the program
// opens it: write-ahead log, every commit flushed.
#include "DemoDb.h"
#include "authorization/NvProof.h"
#include "authorization/XmlRtti.h"
#include "log/LogFile.h"
#include "log/NvApplication.h"
#include "store/dmFacturaElectronicaAR.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using store::TdmFacturaElectronicaAR;

// Resident memory of the process, in MB.
double memoriaMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Elapsed and CPU milliseconds per call.
struct Costo {
    double ms = 0, cpu = 0;
};

class Cronometro {
public:
    Cronometro() { reiniciar(); }
    void reiniciar()
    {
        reloj_.start();
        cpu_ = cpuMs();
    }
    Costo por(int veces) const { return {double(reloj_.nsecsElapsed()) / 1e6 / veces, (cpuMs() - cpu_) / veces}; }

private:
    QElapsedTimer reloj_;
    double cpu_ = 0;
};

Costo medir(int veces, const std::function<void(int)>& f)
{
    Cronometro c;
    for (int i = 0; i < veces; ++i)
        f(i);
    return c.por(veces);
}

void escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size()) {
        std::fprintf(stderr, "No se puede escribir %s\n", qPrintable(ruta));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int nivel = argc > 2 ? std::atoi(argv[2]) : 1;

    // Settings, log and data in a folder of the run: nothing of the machine is touched.
    QTemporaryDir dir;
    const QString raiz = dir.path();
    for (const char* sub : {"settings", "common", "logs", "trabajo"})
        QDir().mkpath(raiz + u'/' + QLatin1String(sub));
    qputenv("FEAR_SETTINGS_DIR", (raiz + QStringLiteral("/settings")).toUtf8());
    qputenv("FEAR_COMMON_DATA_DIR", (raiz + QStringLiteral("/common")).toUtf8());
    escribir(
        logfile::TNvApplication::DirectorioComun(QString()) + QStringLiteral("Log.Ini"),
        QStringLiteral("[GLOBAL]\r\nDebug_Activo=1\r\nArchivo_Texto_Nivel=%1\r\nArchivo_Texto_Directorio=%2/logs/\r\n"
                       "Archivo_Texto_Tamaño_Maximo=0\r\nVisor_Sucesos_Nivel=0\r\n")
            .arg(nivel)
            .arg(raiz)
            .toUtf8());
    // Without a journal the test library only reads its one-line script.
    escribir(raiz + QStringLiteral("/guion.txt"), "FEAutRequest\t1\teco=A\tcae=74000000000001\tvto=20240220\n");
    qputenv("NV_AUTH_PRUEBA_GUION", (raiz + QStringLiteral("/guion.txt")).toUtf8());
    qunsetenv("NV_AUTH_PRUEBA_DIARIO");

    // A large database whose last n vouchers are pending, each with its image and annex.
    const QString archivo = raiz + QStringLiteral("/grande.db");
    std::printf("Preparing %d pending vouchers among %d...\n", n, 2 * n);
    demodb::crearBaseGrande(archivo, 2 * n, false);
    TdmFacturaElectronicaAR dm;
    dm.setCadenaConexion(QStringLiteral("Provider=SQLite;Data Source=") + archivo);
    dm.Inicializar(QStringLiteral(NV_AUTH_PRUEBA_DIR), raiz + QStringLiteral("/trabajo"), QStringLiteral("Empresa"));
    infra::Conexion& db = dm.ADOConn();
    db.ejecutar(QStringLiteral("UPDATE gva12de SET ESTADO_DE = '', LOTE_DE = 0, IMG_TYP = (SELECT IMG_TYP FROM gva12de "
                               "WHERE IMG_TYP IS NOT NULL LIMIT 1), ASC_ANEXO5 = (SELECT ASC_ANEXO5 FROM gva12de WHERE "
                               "ASC_ANEXO5 IS NOT NULL LIMIT 1) WHERE ID_GVA12DE > (SELECT MAX(ID_GVA12DE) - %1 FROM "
                               "gva12de)")
                    .arg(n));

    const double memInicio = memoriaMb();
    Cronometro reloj;
    dm.AbrirPendientes();
    const Costo apertura = reloj.por(1);
    const double memAbierta = memoriaMb();
    if (dm.ADOQPendientes().filas() != n) {
        std::fprintf(stderr, "Expected %d pending vouchers, found %d\n", n, dm.ADOQPendientes().filas());
        return 1;
    }

    struct Marca {
        int cantidad;
        Costo costo;
        double mb;
    };
    std::vector<Marca> marcas;
    reloj.reiniciar();
    dm.OnProgreso = [&](int total, int actual, int) {
        if (actual == 1000 || actual == 5000 || actual == total || actual % 10000 == 0)
            marcas.push_back({actual, reloj.por(actual), memoriaMb()});
    };
    int rechazados = 0;
    dm.ObtenerCAE(false, rechazados);
    const Costo comprobante = reloj.por(n);
    dm.OnProgreso = nullptr;
    // The run authorized every voucher and reloaded an empty list; the parts need the rows.
    db.ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P'"));
    dm.AbrirPendientes();

    // The parts, each measured alone on the same database and rows.
    const int m = std::min(n, 2000);
    const store::ModeloPendientes& p = dm.ADOQPendientes();
    const auto id = [&](int i, const char* campo) { return p.valor(i, QString::fromLatin1(campo)).toInt(); };
    const Costo base = medir(m, [&](int i) {
        db.ejecutar(
            QStringLiteral("UPDATE GVA12DE SET LOTE_DE = %1 WHERE ID_GVA12DE = %2").arg(i).arg(id(i, "ID_Gva12DE")));
    });
    const Costo baseDatos = medir(m, [&](int i) {
        dm.ObtenerIMP_LIQ_RNI(p.valor(i, "T_Comp").toString(), p.valor(i, "N_Comp").toString(), 0);
        dm.ProcesarComprobante(id(i, "ID_Gva12DE"), 46371433819);
        dm.GrabarResultadosProcesados(id(i, "Id_Gva12"), id(i, "ID_Gva12DE"), 46371433819,
                                      QDateTime(QDate(2024, 2, 20), QTime(0, 0)), QStringLiteral("A"), QString(),
                                      QString(), QStringLiteral("74000000000001"));
    });
    authorization::TNvLotProof lote;
    const store::Comprobante primero = store::ComprobantePendiente(p, 0);
    dm.AsignarLote(lote, primero);
    const authorization::TNvProof& item = dm.AgregarComprobante(lote, primero);
    const QString respuesta =
        authorization::ObjectToXml(lote)
            .replace(QStringLiteral("<RESULTADO></RESULTADO>"), QStringLiteral("<RESULTADO>A</RESULTADO>"))
            .replace(QStringLiteral("<CAE></CAE>"), QStringLiteral("<CAE>74000000000001</CAE>"));
    const Costo xml = medir(m, [&](int) {
        authorization::TNvLotProof leido;
        authorization::ObjectToXml(item);
        authorization::ObjectToXml(lote);
        authorization::XmlToObject(respuesta, leido);
    });
    const QString xmlItem = authorization::ObjectToXml(item);
    const QString operacion = QStringLiteral("TdmFacturaElectronicaAR.ProcesarComprobante");
    const Costo log = medir(m, [&](int i) {
        using namespace logfile;
        Escribir(ltForced, QStringLiteral("Lote Nro: 46371433819"));
        Escribir(ltForced,
                 QStringLiteral("IDGVA12 = %1 ; ID_GVA12DE = %1 XMLVALUES = %2").arg(QString::number(i), xmlItem));
        Escribir(ltAudit, QStringLiteral("TdmFacturaElectronicaAR.ObtenerCAE : Antes de Enviar WSFE"));
        Escribir(ltAudit, QStringLiteral("TdmFacturaElectronicaAR.ObtenerCAE : Termino de Enviar WSFE: OK"));
        for (int k = 0; k < 3; ++k) {  // ObtenerIMP_LIQ_RNI, ProcesarComprobante, GrabarResultadosProcesados
            Escribir(ltStart, operacion);
            Escribir(ltDown, operacion);
        }
    });

    std::printf("\nObtenerCAE over %d pending vouchers on SQLite (write-ahead log, synchronous full), log level %d\n",
                n, nivel);
    std::printf("  per voucher: elapsed ms / CPU ms, elapsed as a ratio to the baseline, share of the run\n");
    std::printf("  %-26s %7.3f / %6.3f ms\n", "baseline: one bare UPDATE", base.ms, base.cpu);
    const auto linea = [&](const char* nombre, const Costo& c) {
        std::printf("  %-26s %7.3f / %6.3f ms %8.2f x %6.1f %%\n", nombre, c.ms, c.cpu, c.ms / base.ms,
                    100.0 * c.ms / comprobante.ms);
    };
    linea("whole run (target 2 ms)", comprobante);
    linea("  database", baseDatos);
    linea("  XML", xml);
    linea("  log", log);
    linea("  the rest", {std::max(0.0, comprobante.ms - baseDatos.ms - xml.ms - log.ms),
                         std::max(0.0, comprobante.cpu - baseDatos.cpu - xml.cpu - log.cpu)});
    std::printf("  opening the pending list: %.0f ms elapsed, %.0f ms CPU\n", apertura.ms, apertura.cpu);
    std::printf("  memory: %.1f MB before the list, %.1f MB with it open\n", memInicio, memAbierta);
    for (const Marca& k : marcas)
        std::printf("    after %6d vouchers: %6.1f MB, %.3f / %.3f ms per voucher so far\n", k.cantidad, k.mb,
                    k.costo.ms, k.costo.cpu);
    return 0;
}
