// The three annex files of a mailed voucher.
#include "emission/Anexos.h"

#include "DemoDb.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using emission::ArchivosAnexos;
using emission::ArmarAnexos;

namespace {

const QDate kHoy(2024, 3, 10);
// The CAE has 14 digits and the expiry is written as 8 (yyyymmdd), so together they fill the 22
// reserved characters exactly and the line keeps its length.
const QString kCae = QStringLiteral("74103265498712");
const QStringList kVariables = {QStringLiteral("@NP=1"), QStringLiteral("@AE=") + kCae,
                                QStringLiteral("@VO=25/03/2024")};

// An unreadable file gives a marker instead of empty bytes, so a detail file expected to be empty
// can't be mistaken for one that was not created.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// A voucher header of `largo` characters whose reserved slot holds zeros.
QString cabecera(int largo)
{
    // The leading 2 and 345 letters make 346 characters, so the zeros stand at indices 346 to 367
    // and the Z's start at 368. That is why the tests cut with left(346) and mid(368). Length 400
    // leaves 32 Z's, length 410 leaves 42.
    QString l = QStringLiteral("2") + QString(345, u'A');
    l += QString(22, u'0');
    l += QString(largo - l.size(), u'Z');
    return l.left(largo);
}

class Anexos : public ::testing::Test {
protected:
    QString dir() const { return entorno_.raiz() + u'/'; }
    QString ruta(const char* base) const { return dir() + QLatin1String(base) + QStringLiteral("_202403.txt"); }

    testsupport::EntornoAislado entorno_;
};

TEST_F(Anexos, UsualAnnexGivesOneHeaderEachAndTheDetailLines)
{
    const QString emisor = QStringLiteral("130712345679EMPRESA DEMO");
    const QString detalles[] = {QStringLiteral("3uno"), QStringLiteral("3dos"), QStringLiteral("3tres")};
    // The first character routes a line: 1 to the emitter file, 2 to the voucher header, 3 to the
    // details. The last line has no line break here, yet each file is expected to end in one.
    const QString anexo = QStringList{emisor, cabecera(400), detalles[0], detalles[1], detalles[2]}.join("\r\n");

    const ArchivosAnexos r = ArmarAnexos(anexo, kVariables, dir(), kHoy);

    EXPECT_EQ(r.cabEmisor, ruta("CAB_ORIG_EMISOR"));
    EXPECT_EQ(r.cabCbte, ruta("CAB_ORIG_CBTE"));
    EXPECT_EQ(r.det, ruta("DET_ORIG_CBTE"));
    EXPECT_EQ(leer(r.cabEmisor), emisor.toLatin1() + "\r\n");
    // 346 characters kept, 14 of CAE, 8 of expiry and the 32 from index 368 on: 400 again.
    const QString esperada = cabecera(400).left(346) + kCae + QStringLiteral("20240325") + cabecera(400).mid(368);
    ASSERT_EQ(esperada.size(), 400);
    EXPECT_EQ(leer(r.cabCbte), esperada.toLatin1() + "\r\n");
    EXPECT_EQ(leer(r.det), "3uno\r\n3dos\r\n3tres\r\n");
}

TEST_F(Anexos, DemoVoucherAnnexGetsTheCaeAtPosition347)
{
    const QString base = dir() + QStringLiteral("empresa.db");
    demodb::crearDemoSqlite(base, false);
    infra::Conexion c;
    c.abrir(QStringLiteral("Provider=SQLite;Data Source=") + base);
    QSqlQuery q = c.consultar(QStringLiteral("SELECT asc_anexo5 FROM gva12de WHERE asc_anexo5 IS NOT NULL"));
    ASSERT_TRUE(q.next());
    const QStringList lineas = q.value(0).toString().split(QStringLiteral("\r\n"));
    q.finish();
    ASSERT_GE(lineas.size(), 3);
    const QString cab = lineas[1];
    ASSERT_EQ(cab.size(), 410);
    ASSERT_EQ(cab.mid(346, 22), QString(22, u'0'));

    const ArchivosAnexos r = ArmarAnexos(lineas.join(QStringLiteral("\r\n")), kVariables, dir(), kHoy);

    const QByteArray escrita = leer(r.cabCbte);
    // The 410 characters of the stored line plus the CRLF; the slot is replaced by a text of its
    // own length.
    ASSERT_EQ(escrita.size(), 412);
    EXPECT_EQ(escrita.mid(346, 22), (kCae + QStringLiteral("20240325")).toLatin1());
    EXPECT_EQ(escrita.left(346), cab.left(346).toLatin1());
    EXPECT_EQ(escrita.mid(368), cab.mid(368).toLatin1() + "\r\n");
    EXPECT_EQ(leer(r.cabEmisor), lineas[0].toLatin1() + "\r\n");
    EXPECT_EQ(leer(r.det), lineas.mid(2).join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

TEST_F(Anexos, VoucherHeaderSlot)
{
    struct Caso {
        const char* nombre;
        QString linea;
        QStringList variables;
        QString esperada;
    };
    // 100 characters, well short of the slot: the CAE and expiry follow directly, with no padding
    // up to position 347. The next one, with exactly 346, ends right where the slot would begin.
    const QString corta = QStringLiteral("2") + QString(99, u'B');
    const QString de346 = QStringLiteral("2") + QString(345, u'C');
    const Caso casos[] = {
        // Without an expiry the 22 characters give way to the CAE alone.
        {"sin @VO",
         cabecera(410),
         {QStringLiteral("@AE=") + kCae},
         cabecera(410).left(346) + kCae + cabecera(410).mid(368)},
        {"corta", corta, kVariables, corta + kCae + QStringLiteral("20240325")},
        {"346 caracteres", de346, kVariables, de346 + kCae + QStringLiteral("20240325")},
        {"sin variables", cabecera(400), {}, cabecera(400).left(346) + cabecera(400).mid(368)},
        // The CAE is cut at 30 characters and its tag may stand anywhere in the line.
        {"CAE largo",
         cabecera(400),
         {QStringLiteral("x@AE=") + QString(40, u'9')},
         cabecera(400).left(346) + QString(30, u'9') + cabecera(400).mid(368)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const ArchivosAnexos r = ArmarAnexos(c.linea, c.variables, dir(), kHoy);
        EXPECT_EQ(QString::fromLatin1(leer(r.cabCbte)), c.esperada + QStringLiteral("\r\n"));
    }
    // 346 + 14 + 42: without an expiry the 410-character line comes out 8 shorter, and what
    // follows the slot moves left.
    EXPECT_EQ(cabecera(410).left(346).size() + kCae.size() + cabecera(410).mid(368).size(), 402);
}

TEST_F(Anexos, LineOrderDecidesWhatEachFileHolds)
{
    struct Caso {
        const char* nombre;
        QString anexo;
        bool hayEmisor, hayCabecera;
        QByteArray emisor, det;
    };
    const Caso casos[] = {
        // Details before the voucher header are dropped with it.
        {"detalle antes de la cabecera", "1E\r\n3a\r\n2" + QString(10, u'x') + "\r\n3b", true, true, "1E\r\n",
         "3b\r\n"},
        // Without a voucher header the details travel with the emitter header.
        {"sin cabecera", "1E\r\n3a\r\n3b", true, false, "1E\r\n", "1E\r\n3a\r\n3b\r\n"},
        {"sin encabezados", "3a\n\n9z\r\n 3x\r\n3b\n", false, false, "", "3a\r\n3b\r\n"},
        {"vacío", "", false, false, "", ""},
    };
    // In "sin encabezados" a bare \n separates lines as well as \r\n. The empty line, the 9 line
    // and the 3 line with a leading blank are dropped, which leaves 3a and 3b.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one directory, so the emitter file of the case before must go, or a case
        // without an emitter header would run with it in place.
        QFile::remove(ruta("CAB_ORIG_EMISOR"));
        const ArchivosAnexos r = ArmarAnexos(c.anexo, kVariables, dir(), kHoy);
        EXPECT_EQ(r.cabEmisor.isEmpty(), !c.hayEmisor);
        EXPECT_EQ(r.cabCbte.isEmpty(), !c.hayCabecera);
        if (c.hayEmisor) {
            EXPECT_EQ(leer(r.cabEmisor), c.emisor);
        }
        // The detail path comes back in all four cases; an annex with nothing in it still gives an
        // existing, empty file.
        EXPECT_EQ(r.det, ruta("DET_ORIG_CBTE"));
        EXPECT_EQ(leer(r.det), c.det);
    }
}

TEST_F(Anexos, WritesAnsiText)
{
    const ArchivosAnexos r = ArmarAnexos(QStringLiteral("1PEÑA ÁLVAREZ"), {}, dir(), kHoy);
    // The literal is split after \xD1 because a hex escape takes in the hex digits that follow,
    // and the A of the name is one.
    EXPECT_EQ(leer(r.cabEmisor), QByteArray("1PE\xD1"
                                            "A \xC1"
                                            "LVAREZ\r\n"));
}

TEST_F(Anexos, Failures)
{
    // An expiry that is no date is reported before anything is written.
    EXPECT_THROW(ArmarAnexos(cabecera(400), {QStringLiteral("@VO=31/02/2024")}, dir(), kHoy), infra::EConvertError);
    // A tag with nothing after it counts as a bad date, unlike a list with no @VO line at all,
    // which just leaves the expiry out.
    EXPECT_THROW(ArmarAnexos(cabecera(400), {QStringLiteral("@VO=")}, dir(), kHoy), infra::EConvertError);
    EXPECT_FALSE(QFile::exists(ruta("DET_ORIG_CBTE")));

    const QString noHay = dir() + QStringLiteral("no/existe/");
    EXPECT_THROW(ArmarAnexos(QStringLiteral("1E"), kVariables, noHay, kHoy), infra::EFCreateError);
    // Even an empty annex creates the detail file, so a missing directory raises here too.
    EXPECT_THROW(ArmarAnexos(QString(), kVariables, noHay, kHoy), infra::EFCreateError);
}

// The first line with the tag wins: the later "@VO=nada" raises nothing because it is not
// converted. The date turns from dd/mm/yyyy into yyyymmdd, and a list without the tag gives an
// empty text.
TEST(VariablesAnexo, ReadTheFirstTaggedLine)
{
    const QStringList v = {QStringLiteral("@AE=111"), QStringLiteral("@VO=01/12/2030"), QStringLiteral("@AE=222"),
                           QStringLiteral("@VO=nada")};
    EXPECT_EQ(emission::LeerCaeVariables(v), "111");
    EXPECT_EQ(emission::LeerVencimientoVariables(v), "20301201");
    EXPECT_EQ(emission::LeerCaeVariables({}), "");
    EXPECT_EQ(emission::LeerVencimientoVariables({QStringLiteral("@NP=1")}), "");
}

}  // namespace
