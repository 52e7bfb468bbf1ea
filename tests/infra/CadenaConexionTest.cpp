/*
 * Checks how an OLE DB style connection text becomes the settings and the ODBC text that open a
 * database, and that passwords stay out of what may be shown. The tests on text alone call static
 * functions: analizar() parses the text, odbc() on its result writes the syntax of a driver picked
 * from the given list, and enmascarar() hides passwords in either syntax. The last two tests go
 * through Conexion::abrir() and the drivers registered on the machine. They skip when FreeTDS is
 * missing, so a skip there means that no real driver was exercised.
 */
#include "infra/CadenaConexion.h"
#include "ServidorTdsFalso.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "support/Entorno.h"

#include <gtest/gtest.h>

using infra::CadenaConexion;
using infra::Motor;

namespace {

// Passing this list to odbc() forces the FreeTDS syntax, whatever drivers the machine has.
const QStringList kSoloFreeTds{QStringLiteral("FreeTDS")};

// One connection text and what each getter must return after parsing it. An empty string means
// that the part must come back empty, so a value that lands in the wrong field fails too.
struct CasoAnalisis {
    const char* texto;
    Motor motor;
    const char* servidor;
    const char* puerto;
    const char* instancia;
    const char* base;
    const char* usuario;
    const char* clave;
    bool integrada;
    const char* archivo;
};

TEST(CadenaConexion, ReadsTheSuiteTextsInTheirVariants)
{
    // Between them the rows fix the parsing rules. Keywords ignore case and repeated inner blanks,
    // and blanks around an unquoted value are dropped. Data Source splits at a comma into port or
    // at a backslash into instance, so "srv,1433" gives "srv" and "1433". Quotes keep ";" and "="
    // inside a value and a doubled quote stands for one: 'a;b''c' gives a;b'c. For SQLite the same
    // keyword is a file path, which leaves the server empty.
    const CasoAnalisis casos[] = {
        {"Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=DB;User ID=u;Password=p;Data Source=server",
         Motor::SqlServer, "server", "", "", "DB", "u", "p", false, ""},
        {"provider = sqloledb.1 ; DATA SOURCE=  srv,1433 ;initial  catalog=Empresa;user id=sa;PASSWORD=x",
         Motor::SqlServer, "srv", "1433", "", "Empresa", "sa", "x", false, ""},
        {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=DB;Data Source=srv\\SQLEXPRESS",
         Motor::SqlServer, "srv", "", "SQLEXPRESS", "DB", "", "", true, ""},
        {"Provider=SQLOLEDB.1;Data Source=(local);Password='a;b''c';User ID=\"u=1\"", Motor::SqlServer, "localhost", "",
         "", "", "u=1", "a;b'c", false, ""},
        {"Provider=SQLite;Data Source=/tmp/empresa.db", Motor::SQLite, "", "", "", "", "", "", false,
         "/tmp/empresa.db"},
        {"Provider=SQLite; Data Source= datos/mi empresa.db ;", Motor::SQLite, "", "", "", "", "", "", false,
         "datos/mi empresa.db"},
    };
    for (const CasoAnalisis& c : casos) {
        SCOPED_TRACE(c.texto);
        const CadenaConexion r = CadenaConexion::analizar(QString::fromUtf8(c.texto));
        EXPECT_EQ(r.motor(), c.motor);
        EXPECT_EQ(r.servidor(), QString::fromUtf8(c.servidor));
        EXPECT_EQ(r.puerto(), QString::fromUtf8(c.puerto));
        EXPECT_EQ(r.instancia(), QString::fromUtf8(c.instancia));
        EXPECT_EQ(r.baseDatos(), QString::fromUtf8(c.base));
        EXPECT_EQ(r.usuario(), QString::fromUtf8(c.usuario));
        EXPECT_EQ(r.clave(), QString::fromUtf8(c.clave));
        EXPECT_EQ(r.seguridadIntegrada(), c.integrada);
        EXPECT_EQ(r.archivo(), QString::fromUtf8(c.archivo));
    }
}

TEST(CadenaConexion, RefusesWhatItCannotUse)
{
    // Each text must fail while it is parsed, before any driver or file is touched.
    const char* casos[] = {
        "Data Source=srv;Initial Catalog=DB",                  // no provider
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb",  // unknown provider
        "Provider=SQLOLEDB.1;Initial Catalog=DB",              // no server
        "Provider=SQLOLEDB.1;Data Source=srv,14x3",            // bad port
        "Provider=SQLOLEDB.1;Data Source=srv;Password='abc",   // unclosed quote
        "Provider=SQLite",                                     // no file
    };
    for (const char* c : casos) {
        SCOPED_TRACE(c);
        EXPECT_THROW(CadenaConexion::analizar(QString::fromUtf8(c)), infra::EDatabaseError);
    }
    try {
        CadenaConexion::analizar(QStringLiteral("Provider=Oracle;Data Source=x"));
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        // The message quotes the provider as the text wrote it, so the user can find it in the
        // configuration.
        EXPECT_EQ(e.message(), QStringLiteral("Proveedor de base de datos no admitido: 'Oracle'."));
    }
}

// The driver list is part of the case, so the result does not depend on what is installed.
struct CasoOdbc {
    const char* texto;
    QStringList drivers;
    const char* odbc;
};

TEST(CadenaConexion, BuildsTheOdbcTextForTheDriverAtHand)
{
    // Lacks a Data Source on purpose; the check after the loop adds one, leaving the unknown
    // driver as the only reason to fail.
    const QString base = QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=Empresa;User ID=sa;Password=p1");
    // The choice follows a fixed preference and not the order of the list: 18 wins over 17, and 17
    // over FreeTDS, even where FreeTDS comes first. The port also changes place: Microsoft's
    // drivers take it inside SERVER as {srv,1500}, FreeTDS as a separate PORT=1500. A "}" within a
    // value is doubled for Microsoft's drivers, p}w becoming p}}w, but goes unchanged to FreeTDS.
    const CasoOdbc casos[] = {
        {"Provider=SQLOLEDB.1;Initial Catalog=Empresa;User ID=sa;Password=p1;Data Source=srv,1500",
         {"FreeTDS", "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server"},
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv,1500};DATABASE={Empresa};UID={sa};PWD={p1}"},
        {"Provider=SQLOLEDB.1;Initial Catalog=Empresa;User ID=sa;Password=p1;Data Source=srv\\INST",
         {"FreeTDS", "ODBC Driver 17 for SQL Server"},
         "DRIVER={ODBC Driver 17 for SQL Server};SERVER={srv\\INST};DATABASE={Empresa};UID={sa};PWD={p1}"},
        {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=Empresa;Data Source=srv",
         {"ODBC Driver 18 for SQL Server"},
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv};DATABASE={Empresa};Trusted_Connection=yes"},
        {"Provider=SQLOLEDB.1;Initial Catalog=Empresa;User ID=sa;Password=p1;Data Source=srv,1500",
         {"FreeTDS"},
         "DRIVER={FreeTDS};SERVER={srv};PORT=1500;DATABASE={Empresa};UID={sa};PWD={p1};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"Provider=SQLOLEDB.1;Initial Catalog=Empresa;User ID=sa;Password=p1;Data Source=srv\\INST",
         {"FreeTDS"},
         "DRIVER={FreeTDS};SERVER={srv\\INST};DATABASE={Empresa};UID={sa};PWD={p1};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        // Values that try to add keywords stay inside their braces.
        {"Provider=SQLOLEDB.1;Data Source=srv;User ID='x;DATABASE=master';Password='p}w;Trusted_Connection=yes'",
         {"ODBC Driver 18 for SQL Server"},
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv};UID={x;DATABASE=master};"
         "PWD={p}}w;Trusted_Connection=yes}"},
        {"Provider=SQLOLEDB.1;Data Source=srv;User ID='x;DATABASE=master';Password='p}w=1'",
         {"FreeTDS"},
         "DRIVER={FreeTDS};SERVER={srv};UID={x;DATABASE=master};PWD={p}w=1};TDS_Version=7.4;ClientCharset=UTF-8"},
    };
    for (const CasoOdbc& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CadenaConexion::analizar(QString::fromUtf8(c.texto)).odbc(c.drivers), QString::fromUtf8(c.odbc));
    }
    // A list with no driver that odbc() knows how to write for is an error, not a guess.
    EXPECT_THROW(CadenaConexion::analizar(base + ";Data Source=srv").odbc({"SQL Server Native Client 11.0"}),
                 infra::EDatabaseError);
}

TEST(CadenaConexion, SaysWhatFreeTdsCannotDo)
{
    try {
        CadenaConexion::analizar(QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=srv"))
            .odbc(kSoloFreeTds);
        FAIL();
    } catch (const infra::EDatabaseError& e) {
        // Integrated security parses correctly; it is odbc() that refuses it, once FreeTDS is the
        // only choice, and the message must tell the user what to supply instead.
        EXPECT_TRUE(e.message().contains(QStringLiteral("usuario y contraseña")));
    }
    // FreeTDS ends a braced value at "};" and cannot escape it.
    EXPECT_THROW(CadenaConexion::analizar(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;User ID=u;"
                                                         "Password='a};DATABASE=master'"))
                     .odbc(kSoloFreeTds),
                 infra::EDatabaseError);
}

TEST(CadenaConexion, MasksEveryPasswordForm)
{
    // Only the value is replaced: the keyword's case and the blanks around it survive. Finding
    // where the value ends is the delicate part. In {p}w=1} the first brace is not followed by
    // ";", so it belongs to the password. In {a}};b} the "}}" is an escaped brace although ";"
    // follows, so the value runs on to the brace after b. Stopping early in either case would
    // leave part of the password visible.
    const std::pair<const char*, const char*> casos[] = {
        {"Provider=SQLOLEDB.1;User ID=u;Password=secreto;Data Source=s",
         "Provider=SQLOLEDB.1;User ID=u;Password=****;Data Source=s"},
        {"password = 'a;b''c' ;Data Source=s", "password = **** ;Data Source=s"},
        {"DRIVER={FreeTDS};UID={u};PWD={p}w=1};TDS_Version=7.4", "DRIVER={FreeTDS};UID={u};PWD=****;TDS_Version=7.4"},
        {"DRIVER={X};PWD={a}};b};UID={u}", "DRIVER={X};PWD=****;UID={u}"},
        {"Pwd=uno;pwd=dos", "Pwd=****;pwd=****"},
        {"Data Source=s;User ID=u", "Data Source=s;User ID=u"},
    };
    for (const auto& [texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(CadenaConexion::enmascarar(QString::fromUtf8(texto)), QString::fromUtf8(esperado));
    }
}

// The real FreeTDS driver, talking to a stand-in server on loopback, receives each value
// whole: none of them can turn into another keyword.
TEST(CadenaConexion, FreeTdsReceivesTheValuesAsWritten)
{
    testsupport::EntornoAislado entorno;
    const QStringList drivers = CadenaConexion::driversOdbc();
    if (!drivers.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive))
        GTEST_SKIP() << "FreeTDS is not registered with unixODBC";
    // abrir() chooses the driver by itself, with Microsoft's ahead of FreeTDS, so the test cannot
    // impose FreeTDS while one of those is present.
    if (drivers.contains(QStringLiteral("ODBC Driver 18 for SQL Server"), Qt::CaseInsensitive) ||
        drivers.contains(QStringLiteral("ODBC Driver 17 for SQL Server"), Qt::CaseInsensitive))
        GTEST_SKIP() << "Microsoft's ODBC driver is installed and would be chosen instead of FreeTDS";

    testsupport::ServidorTdsFalso servidor;
    ASSERT_NE(servidor.puerto(), 0);
    // Holds ";", "=" and "}" but never "};", the one sequence that cannot be sent through FreeTDS.
    // The database and user values below are built likewise.
    const QString clave = QStringLiteral("p;DATABASE=master;x}=y");
    const QString cadena = QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog='Emp;UID=sa';"
                                          "User ID='usr}x';Password='%2'")
                               .arg(servidor.puerto())
                               .arg(clave);
    infra::Conexion c;
    try {
        c.abrir(cadena);
        FAIL() << "the stand-in server never accepts a login";
    } catch (const infra::EOleException& e) {
        // The value is E_FAIL, the general COM failure code; code and source together present the
        // ODBC error as an OLE DB one.
        EXPECT_EQ(e.errorCode(), 0x80004005);
        EXPECT_EQ(e.source(), QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
        EXPECT_FALSE(e.message().contains(clave));
        EXPECT_FALSE(e.message().isEmpty());
    }
    // Confirms that a login arrived before the captured fields are read; without it, empty fields
    // could be mistaken for a quoting error.
    ASSERT_TRUE(servidor.esperarLogin());
    EXPECT_EQ(servidor.usuario, QStringLiteral("usr}x"));
    EXPECT_EQ(servidor.clave, clave);
    EXPECT_EQ(servidor.baseDatos, QStringLiteral("Emp;UID=sa"));
}

TEST(CadenaConexion, AnUnreachableServerFailsWithoutThePassword)
{
    testsupport::EntornoAislado entorno;
    if (!CadenaConexion::driversOdbc().contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive))
        GTEST_SKIP() << "FreeTDS is not registered with unixODBC";
    infra::Conexion c;
    try {
        // Port 1 on loopback is expected to have no listener, so the failure comes from the
        // connection itself and not from a rejected login.
        c.abrir(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=u;Password=ClaveMuySecreta"));
        FAIL();
    } catch (const infra::EOleException& e) {
        EXPECT_EQ(e.errorCode(), 0x80004005);
        EXPECT_NE(e.nativeError(), 0);
        EXPECT_FALSE(e.message().contains(QStringLiteral("ClaveMuySecreta")));
    }
    // A failed abrir() must not leave the object claiming to be open.
    EXPECT_FALSE(c.abierta());
}

}  // namespace
