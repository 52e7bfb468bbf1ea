// The emission beside a CAE run: its own thread, the order kept, a start that fails.
#include "infra/Excepciones.h"
#include "store/EmisionParalela.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Only type and number are filled in: they form the name each result is listed under, such as "FAC
// A000100000001".
store::Comprobante comprobante(const char* nComp)
{
    store::Comprobante c;
    c.tComp = QStringLiteral("FAC");
    c.nComp = QString::fromLatin1(nComp);
    return c;
}

// Notes the thread it dies on: what the worker made must go on the worker.
struct Testigo {
    // Points to a variable of the test, which must outlive the worker.
    std::thread::id* muerto;
    ~Testigo() { *muerto = std::this_thread::get_id(); }
};

}  // namespace

TEST(EmisionParalela, EmitsOnAThreadOfItsOwnInTheOrderQueuedWithoutHoldingTheCaller)
{
    // All of this is declared outside the emission's block, so it is still alive when the worker
    // ends.
    std::mutex m;
    std::condition_variable cv;
    bool soltar = false;
    // Written without a lock, and read only after Terminar has returned or the emission is gone.
    std::thread::id creado, emitido, muerto;
    int avisos = 0;
    std::vector<std::pair<QString, store::ResultadoEmision>> hechos;
    {
        store::EmisionParalela emision([&] {
            // The factory itself runs on the worker. The function it returns shares ownership of
            // testigo, so the destructor of Testigo tells on which thread that function was
            // destroyed.
            creado = std::this_thread::get_id();
            std::shared_ptr<Testigo> testigo(new Testigo{&muerto});
            return [&, testigo](const store::Comprobante& c) {
                emitido = std::this_thread::get_id();
                // The first waits until the caller is told of the wait: queuing never waits for it.
                std::unique_lock<std::mutex> bloqueo(m);
                // The condition covers a wake-up without cause and a release that came before the
                // wait.
                cv.wait(bloqueo, [&] { return soltar; });
                store::ResultadoEmision r;
                r.impresion = store::ResultadoEmision::Paso::Hecho;
                r.motivos << c.nComp;
                return r;
            };
        });
        for (const char* n : {"A000100000001", "A000100000002", "A000100000003"})
            emision.Encolar(comprobante(n));
        // Exact without any timing: the first voucher cannot finish until soltar is set, and only
        // Terminar's callback sets it.
        EXPECT_EQ(emision.Encolados(), 3);
        EXPECT_EQ(emision.Emitidos(), 0);
        // The caller hears from the wait while the emission goes on: here it lets it go on.
        emision.Terminar([&] {
            // The first call is enough to release the worker. The flag changes under the mutex so
            // that the wait cannot miss it, and the mutex is free again before the notice.
            if (++avisos == 1) {
                {
                    const std::lock_guard<std::mutex> bloqueo(m);
                    soltar = true;
                }
                cv.notify_all();
            }
        });
        EXPECT_EQ(emision.Emitidos(), 3);
        hechos = emision.Tomar();
        // Tomar hands the results over and keeps none, so a second call finds nothing.
        EXPECT_TRUE(emision.Tomar().empty());
        // Until Testigo dies, muerto is the default id, which belongs to no running thread.
        EXPECT_NE(muerto, creado);  // alive until the emission goes
    }
    EXPECT_NE(creado, std::this_thread::get_id());
    EXPECT_EQ(emitido, creado);
    EXPECT_EQ(muerto, creado);
    // How many calls there are depends on timing; only the first is certain.
    EXPECT_GE(avisos, 1);
    ASSERT_EQ(hechos.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QString nComp = QStringLiteral("A00010000000%1").arg(i + 1);
        EXPECT_EQ(hechos[size_t(i)].first, QStringLiteral("FAC ") + nComp);
        EXPECT_EQ(hechos[size_t(i)].second.motivos, QStringList{nComp});
    }
}

TEST(EmisionParalela, WithoutAWorkerEachVoucherIsEmittedAsItIsQueuedOnTheCallersThread)
{
    int creados = 0;
    std::thread::id emitido;
    // The final false asks for no worker: Encolar does the work itself and returns when it is
    // done.
    store::EmisionParalela emision(
        [&] {
            ++creados;
            return [&](const store::Comprobante&) {
                emitido = std::this_thread::get_id();
                store::ResultadoEmision r;
                r.correo = store::ResultadoEmision::Paso::Hecho;
                return r;
            };
        },
        false);
    // The factory waits for the first voucher, and its emitter then serves the later ones: creados
    // goes from 0 to 1 and stays there.
    EXPECT_EQ(creados, 0);
    emision.Encolar(comprobante("A000100000001"));
    EXPECT_EQ(creados, 1);
    EXPECT_EQ(emitido, std::this_thread::get_id());
    EXPECT_EQ(emision.Emitidos(), 1);
    emision.Encolar(comprobante("A000100000002"));
    EXPECT_EQ(creados, 1);
    emision.Terminar();
    const auto hechos = emision.Tomar();
    ASSERT_EQ(hechos.size(), 2u);
    EXPECT_EQ(hechos[1].first, "FAC A000100000002");
    EXPECT_EQ(hechos[1].second.correo, store::ResultadoEmision::Paso::Hecho);
}

// The parameter is whether the emission has a worker; both ways must report a failed start alike.
class InicioFallido : public ::testing::TestWithParam<bool> {};

TEST_P(InicioFallido, FailsEachVoucherWithItsReasonAndNothingHangs)
{
    // The return type is written out because a lambda that only throws would be deduced as
    // returning void.
    store::EmisionParalela emision(
        []() -> store::EmisionParalela::Emisor {
            throw infra::Exception(QStringLiteral("no se pudo abrir la base de datos"));
        },
        GetParam());
    // The factory's exception must not come out of Encolar, nor escape on the worker, where it
    // would end the process. It becomes the result of each voucher.
    emision.Encolar(comprobante("A000100000001"));
    emision.Encolar(comprobante("A000100000002"));
    emision.Terminar();
    const auto hechos = emision.Tomar();
    ASSERT_EQ(hechos.size(), 2u);
    for (const auto& [nombre, r] : hechos) {
        EXPECT_EQ(r.impresion, store::ResultadoEmision::Paso::Fallido) << nombre.toStdString();
        // One reason covers both the print and the mail, as neither was tried.
        EXPECT_EQ(r.motivos, QStringList{"no se imprimió ni se envió por correo: no se pudo abrir la base de datos"});
    }
}

// Names replace the plain indexes 0 and 1 in the test list.
INSTANTIATE_TEST_SUITE_P(EmisionParalela, InicioFallido, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "EnHilo" : "SinHilo"; });
