// The program as the user meets it.
//
// (a) A command-line authorization of one voucher, from process start to exit, of the real
//     program without windows against the local simulator, with the ticket already cached.
//     Baseline: a bare client process that sends the same lot through the same library on
//     the same cached ticket (the simulator's own time plus a minimal process). The figure
//     that counts is the program's time beyond that baseline (budget 300 ms).
// (b) The pending tab on a database of a million vouchers (budget 1 s): the data module's
//     AbrirPendientes, the main window's first showing and its refresh, against a bare read
//     of the same statement's rows measured here.
//
// (c) The main window on a company with 100,000 pending vouchers, each with its stored image
//     and annex, in a process of its own: the time from the window's creation to its first
//     painted pending grid (budget 2 s) and the process's resident peak, VmHWM (budget 150 MB),
//     taken once the rest of the list, read while the window is in use, is all there (the time
//     to that is shown too). Baseline: a process of its own that logs on and reads the same
//     statement's rows bare.
//
// (d) A backlog of vouchers authorized from the command line, one range, against the simulator
//     answering each request 300 ms late, as the authority about does: the whole run (CAE, the
//     PDF of each voucher and its mail to a local SMTP server with STARTTLS and login; the books
//     do not print, there is no print queue here) against the floor the requests set (requests x
//     latency); budget 5 s for the CAE side at 1,000 vouchers, 30 s for the run. What was counted
//     is checked: one message with its four attachments per voucher received by the server, the
//     CAE in a mailed PDF, and each voucher's mail counter.
//
// (e) Only when asked: (a)'s command line, this build against another build of the program given
//     (one that must not be faster), whole processes in turn on the same kind of voucher.
//
//   programa_bench --otra PROGRAM [pairs, 20]
//                  (e) alone: another build of the program against this one, in turn
//   programa_bench --lote [vouchers, 1000]
//                  (d) alone
//   programa_bench [vouchers in the large database, 1000000 | an existing large database file]
//                  [skip the large database: 0]
//   programa_bench --ventana [pending vouchers, 100000 | FILE.db] [processes of each kind, 3]
//                  (c) alone; FILE.db keeps the database of 100,000 there, or reads the one there
#include "ui/frmFacturaElectronicaAR.h"

#include "BaseGrande.h"
#include "Contenido.h"
#include "DemoDb.h"
#include "Lotes.h"
#include "framework/Aplicacion.h"
#include "infra/Conexion.h"
#include "log/LogFile.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "store/dmFacturaElectronicaAR.h"
#include "support/Biblioteca.h"
#include "support/DemoInstalada.h"
#include "support/ServidorSmtp.h"
#include "support/SimuladorAfip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// The demo company's CUIT; the simulator's client certificate carries it.
constexpr long long kCuitDemo = 30712345671LL;

[[noreturn]] void fallar(const QString& texto)
{
    std::fprintf(stderr, "%s\n", qPrintable(texto));
    std::exit(1);
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimo(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs `trabajo` on a connection of its own to the SQLite file `archivo`.
template <class F>
void conBase(const QString& archivo, F trabajo)
{
    const QString nombre = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open())
            fallar(QStringLiteral("SQL: ") + db.lastError().text());
        trabajo(db);
    }
    QSqlDatabase::removeDatabase(nombre);
}

void ejecutarSql(const QString& archivo, const QString& sql)
{
    conBase(archivo, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            fallar(QStringLiteral("SQL: ") + q.lastError().text());
    });
}

// The environment of the program run without windows on installation `demo`.
QProcessEnvironment entornoSinVentanas(const instalacion::Demo& demo)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FEAR_SIN_VENTANAS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("FEAR_SETTINGS_DIR"), demo.settingsDir);
    env.insert(QStringLiteral("FEAR_COMMON_DATA_DIR"), demo.commonDataDir);
    return env;
}

struct Corrida {
    int estado = -1;
    double ms = 0;
    QString salida, error;
};

Corrida correr(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& env,
               int esperaMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    Corrida c;
    QElapsedTimer t;
    t.start();
    p.start(programa, argumentos);
    if (!p.waitForFinished(esperaMs)) {
        p.kill();
        p.waitForFinished();
        return c;
    }
    c.ms = ms(t);
    c.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    c.error = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return c;
}

instalacion::OpcionesDemo opciones(const QString& carpeta, const QString& base, const authtest::SimuladorAfip* sim,
                                   const QString& pki)
{
    instalacion::OpcionesDemo o;
    o.carpeta = carpeta;
    o.baseSqlite = base;
    o.directorioBiblioteca = QString::fromStdString(authtest::carpetaBiblioteca());
    if (sim) {
        o.urlWsaa = QString::fromStdString(sim->urlWsaa());
        o.urlWsfe = QString::fromStdString(sim->urlWsfe());
        o.autoridad = pki + QStringLiteral("/ca.pem");
        o.certificado = pki + QStringLiteral("/client.pem");
        o.clavePrivada = pki + QStringLiteral("/client.key");
    }
    return o;
}

// A demo installation in `carpeta` on `base`, logged on; any message or error ends the run.
void ingresar(const QString& carpeta, const QString& base)
{
    testsupport::InstalarDemo(opciones(carpeta, base, nullptr, {}));
    logfile::TLogFile::ReiniciarParaPruebas();
    QString mensaje;
    if (!testsupport::IngresarDemo(mensaje, QCoreApplication::applicationDirPath() + u'/'))
        fallar(QStringLiteral("Login: ") + mensaje);
    ui::TfrmFacturaElectronicaAR::MostrarMensaje = [](QWidget*, const QString& texto) {
        fallar(QStringLiteral("Message: ") + texto);
    };
    framework::TAplicacion::OnException = [](const std::exception& e) { fallar(QString::fromUtf8(e.what())); };
}

// The demo company installed on a simulator of its own, in folders of `raiz` ending in `nombre`:
// the authority's last numbers are `ultimos` (state file rows), and `filas` are added to the
// demo's vouchers.
struct EmpresaSimulada {
    EmpresaSimulada(const QString& raiz, const QString& nombre, const char* ultimos,
                    const QList<demodb::Fila>& filas = {})
        : pki(raiz + QStringLiteral("/pki") + nombre), base(raiz + QStringLiteral("/empresa") + nombre + ".db")
    {
        authtest::crearPki(pki.toStdString(), kCuitDemo);
        const QString estado = raiz + QStringLiteral("/afip") + nombre + ".xml";
        QFile f(estado);
        if (!f.open(QIODevice::WriteOnly))
            fallar(QStringLiteral("No se puede escribir ") + estado);
        f.write(QByteArrayLiteral("<afipSim>") + ultimos + QByteArrayLiteral("</afipSim>"));
        f.close();
        sim = std::make_unique<authtest::SimuladorAfip>(pki.toStdString(), estado.toStdString());
        demodb::crearDemoSqlite(base, true);
        ejecutarSql(base, QStringLiteral("UPDATE Version SET VERSION = '8801'"));  // the data check's form
        if (!filas.isEmpty())
            conBase(base, [&](QSqlDatabase& db) { demodb::cargarFilas(db, filas); });
        demo = instalacion::PrepararDemo(opciones(raiz + QStringLiteral("/instalacion") + nombre, base, sim.get(), pki));
        env = entornoSinVentanas(demo);
    }

    QString pki, base;
    std::unique_ptr<authtest::SimuladorAfip> sim;
    instalacion::Demo demo;
    QProcessEnvironment env;
};

// FAC A 0001 up to 3 authorized, as the demo database says.
constexpr char kUltimaFacturaA[] = "<ultimo ptoVta=\"1\" cbteTipo=\"1\" nro=\"3\" fecha=\"\"/>";

// (a)
void autorizacionPorLineaDeComandos(const QString& raiz)
{
    // What the demo database says the authority already authorized.
    EmpresaSimulada empresa(raiz, QString(), (QByteArray(kUltimaFacturaA) +
                                              "<ultimo ptoVta=\"1\" cbteTipo=\"6\" nro=\"1\" fecha=\"\"/>")
                                                 .constData());
    authtest::SimuladorAfip& sim = *empresa.sim;
    const instalacion::Demo& demo = empresa.demo;
    const QProcessEnvironment& env = empresa.env;
    const QStringList shell = testsupport::ArgumentosDemo(demo).mid(1);
    const auto programa = [&](const QString& tipo, const QString& numero) {
        const Corrida c = correr(QStringLiteral(PROGRAMA), shell + QStringList{tipo, numero}, env);
        if (c.estado == 2 || c.estado < 0)
            fallar(QStringLiteral("%1 %2: status %3\n%4\n%5").arg(tipo, numero).arg(c.estado).arg(c.salida, c.error));
        return c;
    };
    // The demo's pending vouchers in book order; some are refused before reaching the authority
    // (and then the rest of their book is out of sequence): only authorized runs are measured.
    const QStringList comprobantes[] = {
        {"FAC", "A000100000004"}, {"FAC", "A000100000005"}, {"FAC", "A000100000006"}, {"FAC", "B000100000002"},
        {"FAC", "B000100000003"}, {"FAC", "B000100000004"}, {"N/D", "B000100000001"}, {"N/C", "B000100000001"},
        {"N/D", "A000100000002"}, {"N/C", "A000100000002"}, {"N/C", "A000200000001"}, {"FAC", "A000200000004"},
        {"FAC", "B000200000002"},
    };

    // The first authorized run asks for the ticket; the measured ones find it cached.
    double primera = -1;
    int siguiente = 0;
    for (; siguiente < int(std::size(comprobantes)) && primera < 0; ++siguiente) {
        const Corrida c = programa(comprobantes[siguiente][0], comprobantes[siguiente][1]);
        if (c.estado == 0)
            primera = c.ms;
    }
    if (primera < 0)
        fallar(QStringLiteral("No demo voucher was authorized."));
    const int tickets = sim.contador("tickets");

    // The bare client sends its lots on a point of sale of its own, so numbers never collide.
    const std::string libDir = authtest::carpetaBiblioteca();
    const auto cliente = [&](long long numero) {
        const QString archivo = raiz + QStringLiteral("/lote.xml");
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fallar(QStringLiteral("No se puede escribir ") + archivo);
        f.write(QByteArray::fromStdString(authtest::lote(
            numero, {authtest::con(authtest::factura(numero), {{"PUNTO_VTA", "9"}, {"NRO_DOC", "30500010912"}})})));
        f.close();
        const Corrida c = correr(QStringLiteral(CLIENTE),
                                 {QString::fromStdString(libDir), demo.directorioTrabajo, QString::number(kCuitDemo),
                                  QStringLiteral("lote"), archivo},
                                 env);
        if (c.estado != 0 || !c.salida.contains(QStringLiteral("<RESULTADO>A<")))
            fallar(QStringLiteral("bare client: status %1\n%2\n%3").arg(c.estado).arg(c.salida, c.error));
        return c;
    };

    std::vector<double> tPrograma, tCliente;
    int pedidosPrograma = 0, pedidosCliente = 0, rechazados = 0;
    long long numero = 0;
    for (; siguiente < int(std::size(comprobantes)); ++siguiente) {
        int antes = sim.contador("requests");
        const Corrida c = programa(comprobantes[siguiente][0], comprobantes[siguiente][1]);
        if (c.estado != 0) {
            ++rechazados;
            continue;
        }
        tPrograma.push_back(c.ms);
        pedidosPrograma += sim.contador("requests") - antes;
        antes = sim.contador("requests");
        tCliente.push_back(cliente(++numero).ms);
        pedidosCliente += sim.contador("requests") - antes;
    }
    if (tPrograma.empty())
        fallar(QStringLiteral("Only one demo voucher was authorized."));
    if (sim.contador("tickets") != tickets)
        fallar(QStringLiteral("A measured run asked for a new ticket."));

    const double p = mediana(tPrograma), b = mediana(tCliente);
    const int n = int(tPrograma.size());
    std::printf("(a) Command-line authorization of one voucher, process start to exit, ticket cached, %d runs\n"
                "    (%d demo vouchers not authorized were left out)\n",
                n, rechazados);
    std::printf("    first run (asks for the ticket):   %8.1f ms\n", primera);
    std::printf("    program, median / best:            %8.1f / %.1f ms   (%.1f requests to the simulator per run)\n",
                p, minimo(tPrograma), double(pedidosPrograma) / n);
    std::printf("    bare client, median / best:        %8.1f / %.1f ms   (%.1f requests per run)\n", b,
                minimo(tCliente), double(pedidosCliente) / n);
    std::printf("    ratio program / bare client:       %8.2f\n", p / b);
    std::printf("    beyond the simulator (median):     %8.1f ms   (budget 300 ms) %s\n", p - b,
                p - b <= 300 ? "OK" : "OVER");
}

// (b)
int contar(const QString& archivo)
{
    int n = -1;
    conBase(archivo, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM gva12")) && q.next())
            n = q.value(0).toInt();
    });
    return n;
}

// `existente`: a large database made before (demo-db --large), only read here.
void pendientesEnBaseGrande(const QString& raiz, int comprobantes, const QString& existente)
{
    QString base = existente;
    QElapsedTimer t;
    if (base.isEmpty()) {
        base = raiz + QStringLiteral("/grande.db");
        std::printf("\n(b) Preparing a database of %d vouchers...\n", comprobantes);
        std::fflush(stdout);
        t.start();
        demodb::crearBaseGrande(base, comprobantes, true);
        std::printf("    created in %.1f s\n", ms(t) / 1000);
    } else {
        comprobantes = contar(base);
        std::printf("\n(b) The database %s, %d vouchers\n", qPrintable(base), comprobantes);
    }

    ingresar(raiz + QStringLiteral("/grande"), base);

    const int vueltas = 5;
    std::vector<double> tBase, tStore, tRefresco;
    int filas = 0;
    size_t valores = 0;
    {
        store::TdmFacturaElectronicaAR dm(&session::Sesion().Edicion());
        dm.IniciarSesion(session::Sesion());
        const QString sql = dm.Sentencias().pendientes(dm.ColumnaCondicionIva());
        for (int i = 0; i < vueltas; ++i) {
            t.start();
            QSqlQuery q = dm.ADOConn().consultar(sql, true);
            const int columnas = q.record().count();
            int n = 0;
            size_t suma = 0;
            while (q.next()) {
                for (int c = 0; c < columnas; ++c)
                    suma += size_t(q.value(c).isValid());
                ++n;
            }
            tBase.push_back(ms(t));
            filas = n;
            valores = suma;
        }
        for (int i = 0; i < vueltas; ++i) {
            t.start();
            dm.AbrirPendientes();
            tStore.push_back(ms(t));
        }
        if (dm.ADOQPendientes().filas() != filas)
            fallar(QStringLiteral("Pending rows: %1, statement rows: %2").arg(dm.ADOQPendientes().filas()).arg(filas));
    }

    // The window on a data module of its own, shown as the start-up shows it.
    store::TdmFacturaElectronicaAR dm(&session::Sesion().Edicion());
    t.start();
    auto* ventana = framework::TFrmAncestroInicial::Crear<ui::TfrmFacturaElectronicaAR>(dm);
    ventana->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double primera = ms(t);
    // The rest of the list is read while the window is in use.
    while (dm.ADOQPendientes().cargando())
        QCoreApplication::processEvents();
    if (dm.ADOQPendientes().filas() != filas)
        fallar(QStringLiteral("The window shows %1 pending rows, not %2").arg(dm.ADOQPendientes().filas()).arg(filas));
    for (int i = 0; i < vueltas; ++i) {
        t.start();
        ventana->actActualizarExecute();
        QCoreApplication::processEvents();
        tRefresco.push_back(ms(t));
    }
    delete ventana;

    const double b = mediana(tBase), s = mediana(tStore), r = mediana(tRefresco);
    std::printf("    %d pending vouchers among %d; medians of %d runs\n", filas, comprobantes, vueltas);
    std::printf("    bare read of the pending statement:      %8.1f ms   (%zu values)\n", b, valores);
    std::printf("    AbrirPendientes (store):                 %8.1f ms   ratio to bare read %.2f\n", s, s / b);
    std::printf("    window refresh (store + grouped grid):   %8.1f ms   ratio to bare read %.2f\n", r, r / b);
    std::printf("    window first showing (create to painted):%8.1f ms   (budget 1000 ms) %s\n", primera,
                primera <= 1000 ? "OK" : "OVER");

    testsupport::SalirDemo();
}

// (c)
constexpr int kPendientesVentana = 100000;
constexpr double kPresupuestoVentanaMs = 2000;
constexpr double kPresupuestoVentanaMb = 150;

// The process's resident peak in MB, VmHWM of /proc/self/status; -1 where there is none.
double picoResidenteMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmHWM:"))
            return linea.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Marks the first paint of a view that shows rows.
class PrimeraPintura : public QObject {
public:
    explicit PrimeraPintura(QTreeView* vista) : vista_(vista) { vista->viewport()->installEventFilter(this); }
    bool pintada = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The paint runs right after the filter, inside the same event delivery.
        if (e->type() == QEvent::Paint && vista_ && vista_->model() && vista_->model()->rowCount() > 0)
            pintada = true;
        return false;
    }

private:
    QPointer<QTreeView> vista_;
};

// In the child process: "ventana" opens the main window, "lectura" reads the pending
// statement's rows bare. Prints "<ms> <MB> <rows> <ms to the whole list>".
int medirEnProcesoPropio(const QString& modo, const QString& raiz, const QString& base)
{
    ingresar(raiz + QStringLiteral("/") + modo, base);

    store::TdmFacturaElectronicaAR dm(&session::Sesion().Edicion());
    QElapsedTimer t;
    int filas = 0;
    double tiempo = 0, completa = 0;
    if (modo == u"lectura") {
        dm.IniciarSesion(session::Sesion());
        t.start();
        QSqlQuery q = dm.ADOConn().consultar(dm.Sentencias().pendientes(dm.ColumnaCondicionIva()), true);
        const int columnas = q.record().count();
        size_t suma = 0;
        while (q.next()) {
            for (int c = 0; c < columnas; ++c)
                suma += size_t(q.value(c).isValid());
            ++filas;
        }
        tiempo = completa = ms(t);
        if (suma == 0)
            fallar(QStringLiteral("The pending statement read no values."));
    } else {
        t.start();
        auto* ventana = framework::TFrmAncestroInicial::Crear<ui::TfrmFacturaElectronicaAR>(dm);
        auto* grilla = ventana->findChild<QTreeView*>(QStringLiteral("cxGPendientes"));
        if (!grilla)
            fallar(QStringLiteral("The main window has no pending grid."));
        PrimeraPintura pintura(grilla);
        ventana->show();
        while (!pintura.pintada && t.elapsed() < 1800000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        tiempo = ms(t);
        if (!pintura.pintada)
            fallar(QStringLiteral("The pending grid was never painted."));
        // The rest of the list comes while the window is in use: all of it must, and its
        // memory counts.
        while (dm.ADOQPendientes().cargando() && t.elapsed() < 1800000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        completa = ms(t);
        filas = dm.ADOQPendientes().filas();
        delete ventana;
    }
    std::printf("%.1f %.1f %d %.1f\n", tiempo, picoResidenteMb(), filas, completa);
    testsupport::SalirDemo();
    return 0;
}

struct Medida {
    double ms = 0, mb = 0;
    int filas = 0;
    double completa = 0;
};

Medida medirHijo(const QString& modo, const QString& raiz, const QString& base)
{
    const Corrida c = correr(QCoreApplication::applicationFilePath(), {QStringLiteral("--hijo"), modo, raiz, base},
                             QProcessEnvironment::systemEnvironment(), 1800000);
    const QStringList partes = c.salida.split(u'\n').value(c.salida.count(u'\n')).split(u' ');
    if (c.estado != 0 || partes.size() != 4)
        fallar(QStringLiteral("%1: status %2\n%3\n%4").arg(modo).arg(c.estado).arg(c.salida, c.error));
    return {partes[0].toDouble(), partes[1].toDouble(), partes[2].toInt(), partes[3].toDouble()};
}

// `archivo`: where to keep the database (else in the run's folder); one there already is only read.
void ventanaConPendientes(const QString& raiz, int pendientes, const QString& archivo, int vueltas = 3)
{
    const QString base = archivo.isEmpty() ? raiz + QStringLiteral("/pendientes.db") : archivo;
    QElapsedTimer t;
    t.start();
    const bool creada = !QFile::exists(base);
    if (creada) {
        std::printf("\n(c) Preparing a database of %d pending vouchers with their images...\n", pendientes);
        std::fflush(stdout);
        demodb::crearBaseGrande(base, pendientes, pendientes, true);
    } else {
        pendientes = contar(base);
        std::printf("\n(c) The database %s, %d vouchers\n", qPrintable(base), pendientes);
    }
    double imagen = 0, anexo = 0;
    conBase(base, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT avg(length(img_typ)), avg(length(asc_anexo5)) FROM gva12de")) && q.next()) {
            imagen = q.value(0).toDouble();
            anexo = q.value(1).toDouble();
        }
    });
    std::printf("    %s %.1f s; each voucher's image %.0f characters, its annex %.0f, on average\n",
                creada ? "created in" : "counted in", ms(t) / 1000, imagen, anexo);
    std::fflush(stdout);

    std::vector<double> tLectura, mLectura, tVentana, mVentana, tCompleta;
    for (int i = 0; i < vueltas; ++i) {
        const Medida l = medirHijo(QStringLiteral("lectura"), raiz, base);
        const Medida v = medirHijo(QStringLiteral("ventana"), raiz, base);
        if (l.filas != pendientes || v.filas != pendientes)
            fallar(QStringLiteral("Pending rows: %1 read, %2 in the window, not %3")
                       .arg(l.filas)
                       .arg(v.filas)
                       .arg(pendientes));
        tLectura.push_back(l.ms);
        mLectura.push_back(l.mb);
        tVentana.push_back(v.ms);
        mVentana.push_back(v.mb);
        tCompleta.push_back(v.completa);
    }
    const double tl = mediana(tLectura), ml = mediana(mLectura), tv = mediana(tVentana), mv = mediana(mVentana);
    std::printf("    %d pending vouchers; medians of %d processes of each kind\n", pendientes, vueltas);
    std::printf("    bare read of the pending statement:      %8.1f ms   resident peak %6.1f MB\n", tl, ml);
    std::printf(
        "    main window, created to painted grid:    %8.1f ms   (budget %.0f ms) %s   ratio to bare read %.2f\n", tv,
        kPresupuestoVentanaMs, tv <= kPresupuestoVentanaMs ? "OK" : "OVER", tv / tl);
    std::printf("    main window, created to whole list read: %8.1f ms   ratio to bare read %.2f\n", mediana(tCompleta),
                mediana(tCompleta) / tl);
    std::printf(
        "    main window, resident peak (VmHWM):      %8.1f MB   (budget %.0f MB) %s   ratio to bare read %.2f\n", mv,
        kPresupuestoVentanaMb, mv <= kPresupuestoVentanaMb ? "OK" : "OVER", mv / ml);
}

}  // namespace

namespace {

// The user and system time of the children this process has waited for, in ms.
double cpuHijos()
{
    rusage uso{};
    getrusage(RUSAGE_CHILDREN, &uso);
    const auto msDe = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return msDe(uso.ru_utime) + msDe(uso.ru_stime);
}

// (d)
void loteDeComprobantes(const QString& raiz, int cantidad)
{
    constexpr int kDemoraMs = 300;
    const int primero = 4;
    const int ultimo = primero + cantidad - 1;
    EmpresaSimulada empresa(raiz, QStringLiteral("-lote"), kUltimaFacturaA, demodb::copiasUltimaFacturaA(ultimo));
    authtest::SimuladorAfip& sim = *empresa.sim;
    const QString& base = empresa.base;
    const instalacion::Demo& demo = empresa.demo;
    const QProcessEnvironment& env = empresa.env;
    const auto numero = [](int n) { return QStringLiteral("A0001%1").arg(n, 8, 10, QLatin1Char('0')); };

    // The company's mail server, as the demo's settings say it: login over STARTTLS, with a
    // certificate of a CA the installation names.
    const QString recibidos = raiz + QStringLiteral("/smtp-lote");
    emisiontest::ServidorSmtp smtp(recibidos, QStringLiteral("facturacion@example.com"),
                                   QString::fromLatin1(demodb::kClaveMailDemo), true,
                                   emisiontest::ServidorSmtp::Tls::Starttls, 900);
    if (!smtp.iniciado())
        fallar(QStringLiteral("SMTP server: ") + smtp.error());
    ejecutarSql(base, QStringLiteral("UPDATE gva16 SET SERV_SMTP = '127.0.0.1:%1'").arg(smtp.puerto()));
    // Nothing to print on here (a run from the command line prints on the book's queue): the
    // books only mail, each voucher as the PDF of its copy.
    ejecutarSql(base, QStringLiteral("UPDATE gva43 SET FILLER = substr(FILLER, 1, 9) || 'N' || substr(FILLER, 11)"));
    {
        platform::SettingsStore::setRoot(demo.settingsDir);
        const QString rama = platform::RamaDe(platform::kRamaLlaves, demo.clave);
        const bool escritos = platform::SettingsStore::Instancia().writeString(
            platform::Raiz::Maquina, rama, QStringLiteral("SmtpArchivoCa"), smtp.archivoCa());
        platform::SettingsStore::setRoot(QString());
        if (!escritos)
            fallar(QStringLiteral("The installation's settings could not be written."));
    }

    sim.control("delay=" + std::to_string(kDemoraMs));
    // The processor time of the program alone, which the machine's other work does not stretch.
    const double cpuAntes = cpuHijos();
    const Corrida c = correr(QStringLiteral(PROGRAMA),
                             testsupport::ArgumentosDemo(demo).mid(1) +
                                 QStringList{QStringLiteral("FAC"), numero(primero), numero(ultimo)},
                             env, 600000);
    const double cpuPrograma = cpuHijos() - cpuAntes;
    if (c.estado != 0)
        fallar(QStringLiteral("range run: status %1\n%2\n%3").arg(c.estado).arg(c.salida.left(2000), c.error));
    if (sim.contador("authorized") != cantidad)
        fallar(QStringLiteral("%1 of %2 authorized").arg(sim.contador("authorized")).arg(cantidad));
    const int pedidos = sim.contador("requests.FECAESolicitar");
    const int todos = sim.contador("requests");
    const double piso = double(todos) * kDemoraMs;

    // What the run says it did, it did: each voucher's message at the server with its whole PDF,
    // and its counter.
    const QList<emisiontest::ServidorSmtp::Mensaje> mensajes = smtp.mensajes();
    int completos = 0;
    QStringList adjuntosPdf;
    for (const emisiontest::ServidorSmtp::Mensaje& m : mensajes) {
        if (m.adjuntos.size() == 4 && m.adjuntos[1].datos.startsWith("%PDF") && !m.para.isEmpty() && m.cifrado &&
            !m.usuario.isEmpty())
            ++completos;
        adjuntosPdf << m.adjuntos.value(1).nombre;
    }
    adjuntosPdf.removeDuplicates();
    // The mailed voucher carries its CAE.
    QString caePrimero;
    conBase(base, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT CAICAE FROM gva12 WHERE T_COMP = 'FAC' AND N_COMP = '%1'")
                       .arg(numero(primero))) &&
            q.next())
            caePrimero = q.value(0).toString().trimmed();
    });
    QByteArray pdfPrimero;
    for (const emisiontest::ServidorSmtp::Mensaje& m : mensajes)
        if (m.adjuntos.size() > 1 && m.adjuntos[1].nombre == QStringLiteral("FAC") + numero(primero) + ".pdf")
            pdfPrimero = m.adjuntos[1].datos;
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-"), QStringLiteral("-")});
    texto.write(pdfPrimero);
    texto.closeWriteChannel();
    if (caePrimero.isEmpty() || !texto.waitForFinished(30000) ||
        !QString::fromUtf8(texto.readAllStandardOutput()).contains(caePrimero))
        fallar(QStringLiteral("The mailed PDF of %1 does not show its CAE \"%2\".").arg(numero(primero), caePrimero));
    if (completos != cantidad || mensajes.size() != cantidad || adjuntosPdf.size() != cantidad)
        fallar(QStringLiteral("%1 messages received, %2 whole, for %3 vouchers (%4 different PDF names)")
                   .arg(mensajes.size())
                   .arg(completos)
                   .arg(cantidad)
                   .arg(adjuntosPdf.size()));

    int impresosContados = 0, enviadosContados = 0;
    conBase(base, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT SUM(g.CANT_IMP = 1), SUM(substr(d.FILLER, 1, 2) = '01') FROM gva12 g "
                                  "JOIN gva12de d ON d.T_COMP = g.T_COMP AND d.N_COMP = g.N_COMP "
                                  "WHERE g.T_COMP = 'FAC' AND g.N_COMP BETWEEN '%1' AND '%2'")
                       .arg(numero(primero), numero(ultimo))) &&
            q.next()) {
            impresosContados = q.value(0).toInt();
            enviadosContados = q.value(1).toInt();
        }
    });
    if (impresosContados != 0 || enviadosContados != cantidad)
        fallar(QStringLiteral("Counters: %1 printed once, %2 mailed once, of %3")
                   .arg(impresosContados)
                   .arg(enviadosContados)
                   .arg(cantidad));

    std::printf("(d) Command-line range of %d vouchers, the simulator answering %d ms late\n", cantidad, kDemoraMs);
    std::printf("    requests: %d FECAESolicitar, %d in all (login and questions included)\n", pedidos, todos);
    std::printf("    mailed as PDF through the local SMTP server: %d, counted in the database: %d mailed\n",
                completos, enviadosContados);
    std::printf("    floor, requests x latency:         %8.1f ms   (CAE budget 5000 ms) %s\n", piso,
                piso <= 5000 ? "OK" : "OVER");
    std::printf("    whole run, process start to exit:  %8.1f ms   (budget 30000 ms) %s\n", c.ms,
                c.ms <= 30000 ? "OK" : "OVER");
    std::printf("    beyond the floor:                  %8.1f ms   (%.2f ms per voucher)\n", c.ms - piso,
                (c.ms - piso) / cantidad);
    std::printf("    program's processor time:          %8.1f ms   (%.2f ms per voucher)\n", cpuPrograma,
                cpuPrograma / cantidad);
}

// (e) Another build of the program against this one, whole processes, one voucher each from the
// command line, in turn (ABBA) on consecutive copies of the demo's last pending FAC A 0001, with
// the ticket cached and the simulator answering at once.
void unoContraOtraVersion(const QString& raiz, const QString& otra, int pares)
{
    const int primero = 4;
    const EmpresaSimulada empresa(raiz, QStringLiteral("-uno"), kUltimaFacturaA,
                                  demodb::copiasUltimaFacturaA(primero + 2 * pares));
    const QStringList shell = testsupport::ArgumentosDemo(empresa.demo).mid(1);
    const QProcessEnvironment& env = empresa.env;
    const auto autorizar = [&](const QString& programa, int n) {
        const Corrida c = correr(programa, shell + QStringList{QStringLiteral("FAC"),
                                                               QStringLiteral("A0001%1").arg(n, 8, 10, QLatin1Char('0'))},
                                 env);
        if (c.estado != 0)
            fallar(QStringLiteral("%1, voucher %2: status %3\n%4\n%5").arg(programa).arg(n).arg(c.estado).arg(c.salida,
                                                                                                          c.error));
        return c.ms;
    };
    const QString este = QStringLiteral(PROGRAMA);
    autorizar(este, primero);  // asks for the ticket
    std::vector<double> tEste, tOtra, razones;
    for (int i = 0; i < pares; ++i) {
        const int n = primero + 1 + 2 * i;
        // ABBA: neither build always goes first.
        const bool esteAntes = i % 2 == 0;
        const double a = autorizar(esteAntes ? este : otra, n);
        const double b = autorizar(esteAntes ? otra : este, n + 1);
        tEste.push_back(esteAntes ? a : b);
        tOtra.push_back(esteAntes ? b : a);
        razones.push_back(tEste.back() / tOtra.back());
    }
    std::printf("(e) One voucher from the command line, process start to exit, ticket cached, %d runs each in turn\n",
                pares);
    std::printf("    this build, median / best:          %8.1f / %.1f ms\n", mediana(tEste), minimo(tEste));
    std::printf("    %s, median / best: %8.1f / %.1f ms\n", qPrintable(otra), mediana(tOtra), minimo(tOtra));
    std::printf("    this / other, median of the pairs:  %8.3f\n", mediana(razones));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--hijo") == 0)
        return medirEnProcesoPropio(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                    QString::fromLocal8Bit(argv[4]));
    const bool soloVentana = argc > 1 && qstrcmp(argv[1], "--ventana") == 0;
    const QString primero = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString existente = QFile::exists(primero) ? QFileInfo(primero).absoluteFilePath() : QString();
    const int comprobantes = argc > 1 && existente.isEmpty() ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const bool sinGrande = argc > 2 && std::atoi(argv[2]) != 0;

    // Settings, data and log of the run in a folder of its own: nothing of the machine is touched.
    QTemporaryDir dir;
    const QString raiz = dir.path();
    qputenv("FEAR_SETTINGS_DIR", (raiz + QStringLiteral("/settings")).toUtf8());
    qputenv("FEAR_COMMON_DATA_DIR", (raiz + QStringLiteral("/common")).toUtf8());

    if (argc > 2 && qstrcmp(argv[1], "--otra") == 0) {
        unoContraOtraVersion(raiz, QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath(),
                             argc > 3 ? std::max(1, std::atoi(argv[3])) : 20);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--lote") == 0) {
        loteDeComprobantes(raiz, argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000);
        return 0;
    }
    if (soloVentana) {
        const QString segundo = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        const bool archivo = segundo.endsWith(QLatin1String(".db"));
        ventanaConPendientes(raiz, argc > 2 && !archivo ? std::max(1, std::atoi(argv[2])) : kPendientesVentana,
                             archivo ? QFileInfo(segundo).absoluteFilePath() : QString(),
                             argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
        return 0;
    }
    autorizacionPorLineaDeComandos(raiz);
    if (!sinGrande)
        pendientesEnBaseGrande(raiz, comprobantes, existente);
    ventanaConPendientes(raiz, kPendientesVentana, {});
    loteDeComprobantes(raiz, 1000);
    return 0;
}
