/*
 * Exercises the application-wide hooks of TAplicacion (exceptions, help, messages, idle work) and
 * the dispatch and update rules of TActionList, ending with the trace line written for a triggered
 * action. The hooks are static members, so each test assigns the ones it needs before provoking
 * the event and then checks what was recorded. The lambdas capture locals by reference, so they
 * are valid only while their test body runs. Message boxes are observed through the fixture's
 * mensajes_ list instead of a screen.
 */
#include "framework/PruebaVentanas.h"

#include "framework/ActionList.h"
#include "framework/FrmAncestroConsultas.h"
#include "infra/Excepciones.h"
#include "infra/TraduccionErrores.h"

#include "support/EntornoTrazas.h"
#include "support/NombreCaso.h"
#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <memory>

using framework::TActionList;
using framework::TAplicacion;

namespace {

using Prueba = pruebas::PruebaVentanas;

// GoogleTest finds PrintTo by argument-dependent lookup, so a failing parameter is reported by its
// name. The constraint keeps the template away from types that have no nombre member.
template <class Caso>
requires requires(const Caso& c) { c.nombre; }
void PrintTo(const Caso& caso, std::ostream* salida) { *salida << caso.nombre; }

// --- Application handlers ------------------------------------------------------------------

TEST_F(Prueba, SinManejadorLaExcepcionSeMuestraTraducidaConElTitulo)
{
    const infra::EQuil error(QStringLiteral("El comprobante no existe"));
    TAplicacion::MostrarExcepcion(error);
    ASSERT_EQ(mensajes_.size(), 1u);
    // Comparing with TranslateExc, not with a literal, keeps the test independent of the wording
    // of the translation.
    EXPECT_EQ(mensajes_[0].texto, infra::TranslateExc(error));
    EXPECT_EQ(mensajes_[0].titulo, QStringLiteral("Título de prueba"));
    // Only the low byte of the style is compared, so flags in higher bits may vary.
    EXPECT_EQ(mensajes_[0].estilo & 0xFF, framework::kMbOk);

    // An abort is silent.
    TAplicacion::MostrarExcepcion(framework::EAbort());
    // The entry from the first call is still in the list, so a visible abort would make this 2.
    EXPECT_EQ(mensajes_.size(), 1u);
}

TEST_F(Prueba, ConManejadorLaExcepcionVaAlManejador)
{
    QStringList recibidas;
    // The handler records the error and then throws, to prove that MostrarExcepcion lets nothing
    // escape and does not fall back to a message box.
    TAplicacion::OnException = [&](const std::exception& e) {
        recibidas << QString::fromUtf8(e.what());
        throw infra::Exception(QStringLiteral("el manejador también falla"));
    };
    EXPECT_NO_THROW(TAplicacion::MostrarExcepcion(infra::EQuil(QStringLiteral("uno"))));
    EXPECT_EQ(recibidas, QStringList{QStringLiteral("uno")});
    EXPECT_TRUE(mensajes_.empty());
}

struct CasoAyuda {
    const char* nombre;
    bool conManejador;
    bool llamarAyuda;  // what the handler leaves in the flag
    QString archivo;
    bool abre;
};

// Adds a parameter to the plain fixture, which keeps its own setup for the TEST_F cases.
class AyudaTest : public Prueba, public ::testing::WithParamInterface<CasoAyuda> {};

TEST_P(AyudaTest, LaAyudaEstandarAbreElArchivoSoloSiElManejadorLoDeja)
{
    const CasoAyuda caso = GetParam();
    std::vector<std::pair<int, int>> pedidos;
    if (caso.conManejador) {
        TAplicacion::OnHelp = [&](int comando, int datos, bool& llamar) {
            // The flag arrives as true, so a handler that leaves it alone gets the standard help.
            EXPECT_TRUE(llamar);
            pedidos.emplace_back(comando, datos);
            llamar = caso.llamarAyuda;
            // The return value is the same in every case, so only the flag can explain whether the
            // file opens.
            return true;
        };
    }
    QStringList abiertos;
    TAplicacion::setArchivoAyuda(caso.archivo);
    // The opener is replaced by a recorder, so no external viewer is started.
    TAplicacion::setAbridorAyuda([&](const QString& archivo) { abiertos << archivo; });
    TAplicacion::MostrarAyuda(12900);
    if (caso.conManejador) {
        EXPECT_EQ(pedidos, (std::vector<std::pair<int, int>>{{1, 12900}}));
    }
    EXPECT_EQ(abiertos, caso.abre ? QStringList{caso.archivo} : QStringList{});
}

// ManejadorDejaLaAyuda and ManejadorLaAtiende differ only in the flag, which decides between
// opening and not opening. SinArchivo leaves the flag true, yet nothing opens because the path is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Casos, AyudaTest,
    ::testing::Values(CasoAyuda{"SinManejador", false, true, QStringLiteral("/opt/gv/GV_2.CHM"), true},
                      CasoAyuda{"ManejadorDejaLaAyuda", true, true, QStringLiteral("/opt/gv/GV_2.CHM"), true},
                      CasoAyuda{"ManejadorLaAtiende", true, false, QStringLiteral("/opt/gv/GV_2.CHM"), false},
                      CasoAyuda{"SinArchivo", true, true, QString(), false}),
    testsupport::PorNombre());

TEST_F(Prueba, OnMessageVeCadaEventoYPuedeTragarlo)
{
    TAplicacion::Inicializar();
    class Receptor : public QObject {
    public:
        // Counts only what gets past OnMessage; a swallowed event does not arrive here.
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                ++recibidos;
            return QObject::event(e);
        }
        int recibidos = 0;
    } receptor;
    int vistos = 0;
    bool tragar = false;
    TAplicacion::OnMessage = [&](QObject* r, QEvent* e, bool& manejado) {
        // Other objects and event types can pass through the hook too, so both are checked before
        // counting.
        if (r == &receptor && e->type() == QEvent::User) {
            ++vistos;
            manejado = tragar;
        }
    };
    QEvent evento(QEvent::User);
    QCoreApplication::sendEvent(&receptor, &evento);
    tragar = true;
    // The first send gives vistos 1 and recibidos 1; this one gives vistos 2 and leaves recibidos
    // at 1. sendEvent is synchronous, so no event loop is needed.
    QCoreApplication::sendEvent(&receptor, &evento);
    EXPECT_EQ(vistos, 2);
    EXPECT_EQ(receptor.recibidos, 1);
}

TEST_F(Prueba, ElPasoOciosoCorreCuandoLaColaSeVacia)
{
    TAplicacion::Inicializar();
    QEventLoop bucle;
    int ociosos = 0;
    TAplicacion::OnIdle = [&] {
        ++ociosos;
        bucle.quit();
    };
    auto contexto = std::make_unique<QObject>();
    int tareas = 0;
    TAplicacion::AlOcioso(contexto.get(), [&] { ++tareas; });
    // Gives the loop an event to process, so that the queue empties and the idle step follows.
    QTimer::singleShot(0, [] {});
    QTimer seguro;  // only keeps a broken build from hanging
    seguro.setSingleShot(true);
    QObject::connect(&seguro, &QTimer::timeout, &bucle, &QEventLoop::quit);
    seguro.start(10000);
    bucle.exec();
    // The idle step may run more than once before the loop ends, hence a lower bound. If the
    // 10-second timer ended the loop instead, ociosos would still be 0 and this would fail.
    EXPECT_GE(ociosos, 1);
    EXPECT_GE(tareas, 1);

    // A task ends with its context.
    contexto.reset();
    const int antes = tareas;
    TAplicacion::ProcesarOcioso();
    EXPECT_EQ(tareas, antes);
}

// --- Action lists --------------------------------------------------------------------------

TEST_F(Prueba, OnExecuteManejadoImpideLaAccion)
{
    QWidget ventana;
    TActionList lista(&ventana, QStringLiteral("actLst"));
    QAction* accion = lista.Agregar(QStringLiteral("actGrabar"), QStringLiteral("Grabar"),
                                    QStringLiteral("Grabar datos"), QKeySequence(Qt::CTRL | Qt::Key_G), 1);
    // Lookup by name ignores case, and an unknown name gives null.
    EXPECT_EQ(lista.Accion(QStringLiteral("ACTGRABAR")), accion);
    EXPECT_EQ(lista.Accion(QStringLiteral("actOtra")), nullptr);
    EXPECT_EQ(accion->property("Tag").toInt(), 1);
    EXPECT_TRUE(ventana.actions().contains(accion));

    int corridas = 0;
    bool manejar = true;
    QList<QAction*> vistas;
    lista.setEjecutar(accion, [&] { ++corridas; });
    // Returning true marks the action as handled and keeps its own setEjecutar function from
    // running.
    lista.OnExecute = [&](QAction* a) {
        vistas << a;
        return manejar;
    };
    accion->trigger();
    EXPECT_EQ(corridas, 0);
    manejar = false;
    // With the handler declining, the action's function runs and corridas goes from 0 to 1. The
    // handler is consulted on both routes, trigger and direct call, so vistas holds the action
    // twice.
    EXPECT_TRUE(lista.Ejecutar(accion));
    EXPECT_EQ(corridas, 1);
    EXPECT_EQ(vistas, (QList<QAction*>{accion, accion}));
}

TEST_F(Prueba, ActualizarCorreOnUpdateYLuegoLasReglas)
{
    QWidget ventana;
    TActionList lista(&ventana, QStringLiteral("actLst"));
    QAction* a = lista.Agregar(QStringLiteral("actA"), QStringLiteral("A"));
    QAction* b = lista.Agregar(QStringLiteral("actB"), QStringLiteral("B"));
    QStringList orden;
    lista.setActualizar(a, [&] { orden << QStringLiteral("regla A"); });
    lista.setActualizar(b, [&] { orden << QStringLiteral("regla B"); });
    lista.OnUpdate = [&](QAction* accion) {
        orden << QStringLiteral("lista ") + accion->text();
        return accion == b;  // b handled by the list
    };
    lista.Actualizar();
    // For each action the list handler goes first and the rule follows only if it returned false,
    // so "regla B" is absent.
    EXPECT_EQ(orden, (QStringList{QStringLiteral("lista A"), QStringLiteral("regla A"), QStringLiteral("lista B")}));

    orden.clear();
    // While suspended, neither OnUpdate nor the rules run.
    lista.setSuspendida(true);
    lista.Actualizar();
    EXPECT_TRUE(orden.isEmpty());
}

TEST_F(Prueba, SinManejadorUnaAccionQueFallaMuestraElMensaje)
{
    QWidget ventana;
    TActionList lista(&ventana, QStringLiteral("actLst"));
    QAction* accion = lista.Agregar(QStringLiteral("actFalla"), QStringLiteral("Falla"));
    lista.setEjecutar(accion, [] { throw infra::EQuil(QStringLiteral("Debe seleccionar al menos un comprobante.")); });
    // Through the signal the error is caught and shown as a message, so trigger returns normally.
    accion->trigger();
    ASSERT_EQ(mensajes_.size(), 1u);
    EXPECT_EQ(mensajes_[0].texto, QStringLiteral("Debe seleccionar al menos un comprobante."));
    // Called directly, the error reaches the caller.
    EXPECT_THROW(lista.Ejecutar(accion), infra::EQuil);
}

// --- Action timing ----------------------------------------------------------------------------

TEST_F(Prueba, ElTiempoDeCadaAccionSeTrazaEnElSiguienteMomentoOcioso)
{
    const QString carpeta = QDir(entorno_.raiz()).filePath(QStringLiteral("trazas"));
    {
        // Declared before the window, so it is destroyed after it; the block closes both before
        // the lines are read.
        EntornoTrazas trazas(entorno_);
        trazas.configurar(carpeta, QStringLiteral("TI"), QString());
        std::unique_ptr<framework::TfrmAncestroConsultas> ventana(
            framework::TFrmAncestroInicial::Crear<framework::TfrmAncestroConsultas>());
        ventana->actImprimir->trigger();
        ventana->actImprimir->trigger();  // one action timed at a time
        ventana->ActualizarAcciones();
        ventana->ActualizarAcciones();  // nothing more to trace
    }
    const QStringList lineas = EntornoTrazas::lineas(carpeta);
    // Two triggers and two updates leave a single line. ASSERT stops the test here if the list is
    // empty, before lineas[0] is read.
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].contains(QStringLiteral(";Tiempos;Imprimir(actImprimir) "))) << lineas[0].toStdString();
}

}  // namespace
