/*
 * Tests the text helpers of start-up, which read the process number and cut version strings, and
 * the routing of help commands. The help tests replace the message display and the help opener
 * with recorders, so no window or viewer is needed. AppHelp answers through a flag passed by
 * reference: it stays true when the standard help should still be tried and turns false when the
 * command has been dealt with. The help file's path is shared by the whole process and is cleared
 * after each test.
 */
#include "startup/InitApplication.h"

#include "framework/Aplicacion.h"
#include "framework/Mensajes.h"
#include "ui/PaginasAyuda.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace startup;

// Leading blanks and zeros are accepted, but a trailing blank is not. "$B85" is 11*256 + 8*16 + 5
// = 2949. "2951" is a known number with a message of its own, while "99999999999" doesn't fit in a
// 32-bit integer and gets the general message.
TEST(Entrada, ProcessNumberTable)
{
    struct Caso {
        QString posicion5;
        int sistema;  // 0: rejected
        QString mensaje;
    } casos[] = {
        {QStringLiteral("2949"), 1, {}},
        {QStringLiteral("02949"), 1, {}},
        {QStringLiteral("2950"), 23, {}},
        {QStringLiteral(" 2950"), 23, {}},
        {QStringLiteral("$B85"), 1, {}},  // 2949 in the runtime's hexadecimal form
        {QStringLiteral("2951"), 0, QStringLiteral("Proceso no disponible para Punto de Venta")},
        {QStringLiteral("2949 "), 0, QStringLiteral("Parámetros de ejecución incorrectos")},
        {QStringLiteral(""), 0, QStringLiteral("Parámetros de ejecución incorrectos")},
        {QStringLiteral("2948"), 0, QStringLiteral("Parámetros de ejecución incorrectos")},
        {QStringLiteral("29x9"), 0, QStringLiteral("Parámetros de ejecución incorrectos")},
        {QStringLiteral("99999999999"), 0, QStringLiteral("Parámetros de ejecución incorrectos")},
    };
    for (const Caso& c : casos) {
        int sistema = 0;
        QString mensaje;
        EXPECT_EQ(SistemaDeProceso(c.posicion5, sistema, mensaje), c.sistema != 0) << c.posicion5.toStdString();
        // On a refusal only the result and the message are checked, so callers shouldn't count on
        // the system number then.
        if (c.sistema) {
            EXPECT_EQ(sistema, c.sistema) << c.posicion5.toStdString();
        }
        EXPECT_EQ(mensaje, c.mensaje) << c.posicion5.toStdString();
    }
    EXPECT_EQ(LeerEntero(QStringLiteral("-12")), -12);
    // A sign without digits reads as zero.
    EXPECT_EQ(LeerEntero(QStringLiteral("+")), 0);
}

TEST(Entrada, MajorAndMinorVersion)
{
    EXPECT_EQ(MayorMenor(QStringLiteral("8.80.101")), QStringLiteral("8.80"));
    EXPECT_EQ(MayorMenor(QStringLiteral("8.80")), QStringLiteral("8."));
    EXPECT_EQ(MayorMenor(QStringLiteral("880")), QString());
    EXPECT_EQ(MayorMenor(QStringLiteral("10.1.2.3")), QStringLiteral("10.1"));
    // Ties the two constants together: changing the major or minor version in one of them alone
    // fails here.
    EXPECT_EQ(MayorMenor(kVersionDatos), kVersionSuite);
}

// Both replacements capture this fixture, so TearDown must remove them before the object is
// destroyed.
class Ayuda : public ::testing::Test {
protected:
    void SetUp() override
    {
        anterior_ = framework::EstablecerMostradorMensajes(
            [this](QWidget*, const QString& texto, const QString& titulo, int estilo) {
                // Stores title, text and the low byte of the style in one string, so a single
                // comparison covers all three. Higher style bits are ignored.
                mensajes_ << titulo + QLatin1Char('|') + texto + QLatin1Char('|') + QString::number(estilo & 0xFF);
                return framework::kIdOk;
            });
        setAbridorAyuda([this](const QString& archivo) {
            abiertos_ << archivo;
            return abre_;
        });
    }
    void TearDown() override
    {
        framework::EstablecerMostradorMensajes(anterior_);
        setAbridorAyuda(nullptr);
        framework::TAplicacion::setArchivoAyuda(QString());
    }

    framework::MostradorMensajes anterior_;
    QStringList mensajes_, abiertos_;
    // The opener's answer, read at each call, so a test can make the viewer fail halfway through.
    bool abre_ = true;
};

namespace {

// A guide of two pages in `dir`: its index, the application's help file, and the pending list's.
QString GuiaDePrueba(const QTemporaryDir& dir)
{
    for (const QString& nombre : {QStringLiteral("index.html"), ui::PaginaAyuda(ui::kAyudaPendientes)}) {
        QFile f(dir.filePath(nombre));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("<html><head><title>Prueba</title></head><body></body></html>");
    }
    return dir.filePath(QStringLiteral("index.html"));
}

}  // namespace

TEST_F(Ayuda, ContextCommandsOpenTheContextsPageOfTheGuide)
{
    QTemporaryDir dir;
    const QString indice = GuiaDePrueba(dir);
    ASSERT_FALSE(indice.isEmpty());
    framework::TAplicacion::setArchivoAyuda(indice);
    const QString pagina = dir.filePath(ui::PaginaAyuda(ui::kAyudaPendientes));

    // The flag starts true in each round, so finding it false proves that AppHelp cleared it after
    // opening the page.
    for (int comando : {1, 8}) {
        bool llamar = true;
        EXPECT_TRUE(AppHelp(comando, ui::kAyudaPendientes, llamar));
        EXPECT_FALSE(llamar) << comando;
    }
    bool llamar = true;
    AppHelp(1, 0, llamar);  // no context: the index
    // Order matters here: one page for each of the two commands, then the index for context 0.
    EXPECT_EQ(abiertos_, (QStringList{pagina, pagina, indice}));

    abre_ = false;  // a viewer that cannot open it leaves the standard help to try
    llamar = true;
    AppHelp(1, ui::kAyudaPendientes, llamar);
    // The page exists and only the viewer failed, so the flag stays true and no message is shown.
    EXPECT_TRUE(llamar);
    EXPECT_TRUE(mensajes_.isEmpty());
}

// Only a page that truly is missing gives the message: a context the guide has no page for, or a
// page the folder lacks.
TEST_F(Ayuda, AContextWithoutItsPageSaysTheTopicWasNotFound)
{
    QTemporaryDir dir;
    framework::TAplicacion::setArchivoAyuda(GuiaDePrueba(dir));
    for (int contexto : {4711, ui::kAyudaAutorizados}) {
        bool llamar = true;
        EXPECT_TRUE(AppHelp(1, contexto, llamar));
        EXPECT_FALSE(llamar) << contexto;  // told already
    }
    // One message for each of the two contexts, and the opener is never tried for a page that
    // isn't there.
    EXPECT_EQ(mensajes_, QStringList(2, QStringLiteral("Error|Tópico de la ayuda no encontrada|16")));
    EXPECT_TRUE(abiertos_.isEmpty());
}

TEST_F(Ayuda, AMissingFileIsReportedAndOtherCommandsFollowTheirRule)
{
    framework::TAplicacion::setArchivoAyuda(QStringLiteral("/no/existe/GV_2.CHM"));
    bool llamar = true;
    // With the whole guide missing, a context gives the same message as a missing page, and the
    // flag is cleared because the user has been told.
    EXPECT_TRUE(AppHelp(1, 5, llamar));
    EXPECT_EQ(mensajes_, QStringList{QStringLiteral("Error|Tópico de la ayuda no encontrada|16")});
    EXPECT_FALSE(llamar);
    EXPECT_TRUE(abiertos_.isEmpty());

    // Command 13 ends with the flag false whatever it was, and command 3 leaves it true. The last
    // row sends command 1 with the flag already false: no second message comes, although the file
    // is still missing.
    struct Caso {
        int comando;
        bool entrada, salida;
    } casos[] = {{13, true, false}, {13, false, false}, {3, true, true}, {1, false, false}};
    for (const Caso& c : casos) {
        bool flag = c.entrada;
        EXPECT_TRUE(AppHelp(c.comando, 0, flag));
        EXPECT_EQ(flag, c.salida) << c.comando;
    }
    EXPECT_EQ(mensajes_.size(), 1);
}
