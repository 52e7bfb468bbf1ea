/*
 * Checks how a print destination written in various forms is matched to a queue name, and how an
 * LPT port resolves to its captured share. A fixed list of four queues serves the table of
 * searches, which passes it in, and the injected source, from which the lookup fetches it itself.
 * Port captures are read from the settings store, so the tests that need one write it first.
 */
#include "emission/Impresoras.h"
#include "platform/SettingsStore.h"
#include "support/Entorno.h"
#include "support/NombreCaso.h"

#include <gtest/gtest.h>

using emission::ColaImpresion;
using emission::FindPrinterByPort;

namespace {

QList<ColaImpresion> colasFijas()
{
    ColaImpresion laser{
        QStringLiteral("Laser_Ventas"), QStringLiteral("usb://HP/LaserJet%20P1102?serial=X1"), {}, {}, true, false};
    ColaImpresion red{QStringLiteral("Matricial"), QStringLiteral("socket://10.0.0.5:9100"), {}, {}, true, true};
    // The braces above leave recurso empty; the otra:EPSONLX search can match only through this
    // value.
    red.recurso = QStringLiteral("EPSONLX");
    ColaImpresion lpt{QStringLiteral("Capturada"), QStringLiteral("LPT2"), {}, {}, true, false};
    ColaImpresion remota{QStringLiteral("Deposito_Facturas"), {},    QStringLiteral("srvdeposito"),
                         QStringLiteral("facturas"),          false, false};
    return {laser, red, lpt, remota};
}

struct Caso {
    const char* destino;
    const char* cola;
};

class Busqueda : public ::testing::TestWithParam<Caso> {};

TEST_P(Busqueda, EncuentraLaColaQueNombraElDestino)
{
    testsupport::EntornoAislado entorno;
    // Captures LPT2 to \\caja\epson, so a search for that share leads to Capturada, whose port is
    // LPT2.
    platform::SettingsStore::Instancia().writeString(platform::Raiz::Usuario, QStringLiteral("Network\\LPT2"),
                                                     QStringLiteral("RemotePath"), QStringLiteral("\\\\caja\\epson"));
    // Qt treats null and empty strings as equal, so a failed search may return either.
    EXPECT_EQ(FindPrinterByPort(QString::fromUtf8(GetParam().destino), colasFijas()),
              QString::fromUtf8(GetParam().cola));
}

INSTANTIATE_TEST_SUITE_P(
    Destinos, Busqueda,
    ::testing::Values(Caso{"usb://hp/laserjet%20p1102?serial=X1", "Laser_Ventas"},  // device URI, any case
                      Caso{"SOCKET://10.0.0.5:9100", "Matricial"},
                      Caso{"\\\\caja\\epson", "Capturada"},                // LPT port captured to a share
                      Caso{"\\\\servidor\\laser_ventas", "Laser_Ventas"},  // last component is a queue name
                      Caso{"otra:EPSONLX", "Matricial"},                   // share name of a shared queue
                      Caso{"srvdeposito\\facturas", "Deposito_Facturas"},  // printer connection
                      Caso{"srvdeposito/FACTURAS", "Deposito_Facturas"},
                      Caso{"\\\\srvdeposito\\facturas", "Deposito_Facturas"},
                      Caso{"deposito_facturas", "Deposito_Facturas"}, Caso{"LPT9", ""}, Caso{"nada\\que\\ver", ""}),
    testsupport::NombrePorCampo<&Caso::destino>());

TEST(ResolveLptPort, DevuelveLaRutaCapturadaOElPuerto)
{
    testsupport::EntornoAislado entorno;
    auto& store = platform::SettingsStore::Instancia();
    store.writeString(platform::Raiz::Usuario, QStringLiteral("Network\\LPT1"), QStringLiteral("RemotePath"),
                      QStringLiteral("\\\\server\\share"));
    // Lower case and the trailing colon still reach the LPT1 entry. LPT3 has no entry and COM1 is
    // no LPT port, so both come back as given.
    EXPECT_EQ(emission::ResolveLptPort(QStringLiteral("lpt1:")), QStringLiteral("\\\\server\\share"));
    EXPECT_EQ(emission::ResolveLptPort(QStringLiteral("LPT3")), QStringLiteral("LPT3"));
    EXPECT_EQ(emission::ResolveLptPort(QStringLiteral("COM1")), QStringLiteral("COM1"));
}

TEST(ColasSistema, LaFuenteInyectadaReemplazaACups)
{
    emission::EstablecerFuenteColas(colasFijas);
    EXPECT_EQ(emission::NombresImpresoras(),
              (QStringList{"Laser_Ventas", "Matricial", "Capturada", "Deposito_Facturas"}));
    EXPECT_EQ(FindPrinterByPort(QStringLiteral("srvdeposito\\facturas")), QStringLiteral("Deposito_Facturas"));
    // The source would outlast this test, so it is cleared. EXPECT_EQ does not stop on failure, so
    // this line is still reached.
    emission::EstablecerFuenteColas({});
}

}  // namespace
