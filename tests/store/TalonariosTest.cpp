// Voucher books, company parameters, lookups and the store's start-up.
#include "store/BaseStore.h"

#include "infra/Excepciones.h"
#include "store/DestinosTalonarios.h"
#include "support/AvisosQt.h"

#include <QDir>

using infra::Dialecto;
using infra::Motor;
using storetest::BaseStore;

namespace {

// Checks how the store loads the voucher books, the company's parameters and the lookups, on each
// engine. SetUp does not open the store here: most tests call abrir, while those about the start
// let Inicializar do it. CargarTalonario works on vouchers already loaded, so it needs
// AbrirPendientes before it when called with false and ObtenerProcesadas when called with true.
// libros then turns the loaded table into short lines for comparison.
class Talonarios : public storetest::EnCadaMotor<BaseStore> {
protected:
    QStringList libros()
    {
        QStringList r;
        const infra::ModeloDatos& t = dm_->dxMDTalonarios();
        // One line for each book, with a dash for a choice that is off: "4 0001 -M" is book 4 of
        // branch 0001, which mails but does not print.
        for (int i = 0; i < t.filas(); ++i)
            r << QStringLiteral("%1 %2 %3%4")
                     .arg(t.valor(i, "Talonario").toString(), t.valor(i, "Sucursal").toString(),
                          QLatin1String(t.valor(i, "Imprime").toBool() ? "I" : "-"),
                          QLatin1String(t.valor(i, "Mail").toBool() ? "M" : "-"));
        return r;
    }
};

TEST_P(Talonarios, TheRunTakesEachBooksChoicesAsTyped)
{
    abrir();
    dm_->AbrirPendientes();
    // The list of notices is shared, so what earlier steps left in it must go before the load is
    // measured.
    testsupport::AvisosQt::lista().clear();
    {
        // The block limits the capture to this one load.
        const testsupport::AvisosQt avisos;
        dm_->CargarTalonario(false);
    }
    // The print-to-files folder is no column of the statement: it starts empty, without a word.
    EXPECT_EQ(testsupport::AvisosQt::lista(), QStringList());
    infra::ModeloDatos& t = dm_->dxMDTalonarios();
    for (int i = 0; i < t.filas(); ++i)
        EXPECT_TRUE(t.valor(i, store::kCampoCarpeta).toString().isEmpty()) << i;
    // Row 1 is book 2. Its printer and mail choice are changed in the table only, as the clerk
    // would do, and the run must take these values and not those of the database.
    t.asignar(1, "Destino", QStringLiteral("COLA-DEPOSITO"));
    t.asignar(1, "Mail", false);
    const store::DestinosTalonarios destinos = store::DestinosTalonarios::De(t);
    // The size is fatal so that a wrong number of books stops the test before the details.
    ASSERT_EQ(destinos.libros().size(), 9u);
    QStringList leidos;
    for (const store::DestinoTalonario& d : destinos.libros())
        leidos << QStringLiteral("%1 %2%3")
                      .arg(d.talonario)
                      .arg(QLatin1String(d.imprime ? "I" : "-"), QLatin1String(d.correo ? "M" : "-"));
    // Book 2 shows "I-" because its mail was switched off above. Book 6 has neither choice but
    // still belongs to the list.
    EXPECT_EQ(leidos, (QStringList{"1 IM", "2 I-", "3 I-", "4 -M", "5 IM", "6 --", "7 -M", "8 I-", "11 IM"}));
    const store::DestinoTalonario* uno = destinos.Buscar(1);
    // Buscar returns a pointer, which must be checked before its fields are read.
    ASSERT_TRUE(uno);
    EXPECT_EQ(uno->impresora, "EPSON-LX350");
    EXPECT_TRUE(uno->fondo.endsWith("fondo_factura_a.png"));
    ASSERT_TRUE(destinos.Buscar(2));
    EXPECT_EQ(destinos.Buscar(2)->impresora, "COLA-DEPOSITO");
    // Book 9 is not among those loaded, and the search answers with a null pointer instead of an
    // error.
    EXPECT_FALSE(destinos.Buscar(9));
    // A copy: later edits of the table are not the run's.
    t.asignar(0, "Imprime", false);
    EXPECT_TRUE(destinos.Buscar(1)->imprime);
}

TEST_P(Talonarios, BooksOfThePendingVouchersInView)
{
    abrir();
    dm_->AbrirPendientes();
    dm_->CargarTalonario(false);
    // Print and mail come from positions 10 and 11 of the book's filler.
    EXPECT_EQ(libros(), (QStringList{"1 0001 IM", "2 0001 IM", "3 0001 I-", "4 0001 -M", "5 0001 IM", "6 0001 --",
                                     "7 0002 -M", "8 0002 I-", "11 0002 IM"}));
    EXPECT_TRUE(dm_->dxMDTalonarios().valor(0, "di_img_typ").toString().endsWith("fondo_factura_a.png"));
    EXPECT_EQ(dm_->dxMDTalonarios().valor(0, "Destino").toString(), "EPSON-LX350");
    EXPECT_EQ(dm_->dxMDTalonarios().valor(0, "Descrip").toString(), "Factura A electrónica Suc. 1");

    // The books follow the pending vouchers in view, not all that were loaded. With a single
    // credit note left, only its book 11 remains.
    dm_->ADOQPendientes().FiltrarComprobante("N/C", "A000200000001");
    dm_->CargarTalonario(false);
    EXPECT_EQ(libros(), QStringList{"11 0002 IM"});
    EXPECT_EQ(log().first(), "INICIO | TdmFacturaElectronicaAR.CargarTalonario");
    EXPECT_EQ(log().last(), "SALIDA | TdmFacturaElectronicaAR.CargarTalonario");
}

TEST_P(Talonarios, BooksOfTheSelectedAuthorizedVouchers)
{
    abrir();
    dm_->ObtenerProcesadas({});
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    // Both vouchers belong to book 1, which must be listed only once.
    for (const char* numero : {"A000100000001", "A000100000002"})
        p.asignar(fila(p, "FAC", numero), "seleccion", true);
    dm_->CargarTalonario(true);
    EXPECT_EQ(libros(), QStringList{"1 0001 IM"});
    // With nothing selected the list is empty and no error is raised, unlike an installation
    // without electronic books.
    dm_->SeleccionarTodos(false);
    dm_->CargarTalonario(true);
    EXPECT_EQ(libros(), QStringList{});
}

TEST_P(Talonarios, WithoutElectronicBooksTheRunCannotStart)
{
    ejecutar("UPDATE gva43 SET DOC_ELECTR = 0");
    abrir();
    dm_->AbrirPendientes();
    try {
        dm_->CargarTalonario(false);
        // Reached only when the call raised nothing, which would otherwise let the test pass in
        // silence.
        ADD_FAILURE() << "no error";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), "No existen talonarios electrónicos");
    }
    // The error must not leave books from an earlier load in the table.
    EXPECT_EQ(dm_->dxMDTalonarios().filas(), 0);
    EXPECT_EQ(log().last(), "#EXCEP | TdmFacturaElectronicaAR.CargarTalonario:No existen talonarios electrónicos");
}

TEST_P(Talonarios, CompanyParameters)
{
    abrir();
    // The values below are kept in the store and change only when this is called again.
    dm_->ObtenerCuitEmpresa();
    EXPECT_EQ(dm_->Cuit(), 30712345671);
    EXPECT_EQ(dm_->ClaveMail(), "Demo.2024");
    EXPECT_EQ(dm_->ServidorSmtp(), "127.0.0.1");
    EXPECT_EQ(dm_->UsuarioMail(), "facturacion@example.com");
    EXPECT_EQ(dm_->OrigenMail(), "facturacion@example.com");
    EXPECT_TRUE(dm_->AsuntoMail().startsWith("Comprobante electrónico"));
    EXPECT_TRUE(dm_->CuerpoMail().startsWith("Estimado cliente:"));
    EXPECT_TRUE(dm_->PrestaServicios());
    EXPECT_TRUE(dm_->AutenticaSmtp());

    struct Caso {
        const char* cuit;
        const char* clave;
        const char* filler;
        // A C.U.I.T. has eleven digits, so 30712345671 needs 64 bits.
        qint64 cuitEsperado;
        // A QString, because one expected value holds a null character, at which a C string would
        // end.
        QString claveEsperada;
        bool presta, autentica;
    };
    // Only the digits of the C.U.I.T. are kept, and none at all gives 0. The password is read in
    // pairs of hexadecimal digits: 414243 gives ABC, the invalid pair zz gives a null character
    // and a lone 4 gives nothing. In the filler "0010", position 3 is 1, so services are on, and
    // position 5 is missing, so the login stays on; "xx1x0" has a 0 there and turns it off.
    const Caso casos[] = {
        {" 30-71234567-1 ", "414243", "0010", 30712345671, "ABC", true, true},
        {"", "41zz43", "00000", 0, QString("A") + QChar(0) + "C", false, false},
        {"CUIT: 20.26111222.2", "", "", 20261112222, "", false, true},
        {"-", "4", "xx1x0", 0, "", true, false},
    };
    for (const Caso& c : casos) {
        // Dialecto::texto adds the quotes. The three values are passed in one arg call, which
        // fills the places in a single pass.
        ejecutar(QStringLiteral("UPDATE gva16 SET CUIT = %1, CLAVE_MAIL = %2, FILLER = %3")
                     .arg(Dialecto::texto(c.cuit), Dialecto::texto(c.clave), Dialecto::texto(c.filler)));
        dm_->ObtenerCuitEmpresa();
        EXPECT_EQ(dm_->Cuit(), c.cuitEsperado) << c.cuit;
        EXPECT_EQ(dm_->ClaveMail(), c.claveEsperada) << c.clave;
        EXPECT_EQ(dm_->PrestaServicios(), c.presta) << c.filler;
        EXPECT_EQ(dm_->AutenticaSmtp(), c.autentica) << c.filler;
    }

    ejecutar("DELETE FROM gva16");
    try {
        dm_->ObtenerCuitEmpresa();
        ADD_FAILURE() << "no error";
    } catch (const infra::Exception& e) {
        EXPECT_EQ(e.message(), "No existen registros en la tabla de parámetros de ventas");
    }
}

TEST_P(Talonarios, StartsTheStoreAndOpensTheLookups)
{
    // Opens the database by itself, so abrir is not called before it.
    dm_->Inicializar(entorno_.raiz() + "/sistema", entorno_.raiz() + "/trabajo",
                     "Soluciones Técnicas del Litoral S.A.");
    EXPECT_TRUE(dm_->ADOConn().abierta());
    // The folder is kept with a separator at its end, so that file names can be added directly.
    EXPECT_EQ(dm_->DirectorioSalida(), entorno_.raiz() + "/trabajo" + QDir::separator());
    EXPECT_EQ(dm_->Cuit(), 30712345671);
    EXPECT_EQ(dm_->ADODSLookupcliente().filas(), 9);
    EXPECT_EQ(dm_->ADODSLookupcliente().valor(3, "razon_soci").toString(), "Agropecuaria O'Higgins S.A.");
    EXPECT_EQ(dm_->ADODSLookupVendedor().filas(), uno("SELECT COUNT(*) FROM gva23").toInt());
    EXPECT_EQ(dm_->ADODSLookupTipoComp().filas(), 4);
    EXPECT_EQ(dm_->ADODSLookupTalonario().filas(), 12);
    QStringList inicios;
    for (const QString& l : log())
        if (l.startsWith("INICIO"))
            inicios << l;
    // The company's parameters are read first and the lookups follow, so a failure in the first
    // step leaves the lookups closed, as the end of this test shows.
    EXPECT_EQ(inicios, (QStringList{"INICIO | TdmFacturaElectronicaAR.ObtenerCuitEmpresa",
                                    "INICIO | TdmFacturaElectronicaAR.ObtenerLookupCliente",
                                    "INICIO | TdmFacturaElectronicaAR.ObtenerLookupVendedores",
                                    "INICIO | TdmFacturaElectronicaAR.ObtenerLookupTipoComprobante",
                                    "INICIO | TdmFacturaElectronicaAR.ObtenerLookupTalonario"}));
    // The mail password lives in memory only.
    EXPECT_EQ(dm_->ClaveMail(), "Demo.2024");
    EXPECT_FALSE(logCompleto().contains("Demo.2024"));

    ejecutar("DELETE FROM gva16");
    // A second store, since the first already has its lookups open. It needs its connection string
    // before Inicializar, and its working folder exists, so the failure comes from the missing
    // parameters.
    store::TdmFacturaElectronicaAR otro;
    otro.setCadenaConexion(cadena_);
    EXPECT_THROW(otro.Inicializar(QString(), entorno_.raiz(), QString()), infra::Exception);
    EXPECT_EQ(otro.ADODSLookupcliente().filas(), 0);
}

// Temporary files, locks and the library's files would land anywhere: the start stops with
// a clear message, before the database is opened.
TEST_P(Talonarios, AWorkingFolderThatIsEmptyOrMissingStopsTheStart)
{
    const QString falta = entorno_.raiz() + "/no/existe";
    const QString sinCarpeta = "La instalación no tiene configurada su carpeta de trabajo.";
    // Two blanks count as no folder, while a path that does not exist has its own message, which
    // names it.
    const struct {
        QString carpeta;
        QString mensaje;
    } casos[] = {{QString(), sinCarpeta},
                 {"  ", sinCarpeta},
                 {falta, "No existe la carpeta de trabajo de la instalación: " + falta}};
    // All cases use the same store, so a refused start must leave it as it was for the next
    // attempt.
    for (const auto& c : casos) {
        try {
            dm_->Inicializar(entorno_.raiz() + "/sistema", c.carpeta, "Empresa");
            ADD_FAILURE() << "no error for '" << c.carpeta.toStdString() << "'";
        } catch (const infra::Exception& e) {
            EXPECT_EQ(e.message(), c.mensaje);
        }
        // The folder is checked before the database is touched, so after the error there is no
        // open connection and no output folder set.
        EXPECT_FALSE(dm_->ADOConn().abierta());
        EXPECT_EQ(dm_->DirectorioSalida(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, Talonarios, ::testing::Values(Motor::SQLite, Motor::SqlServer),
                         storetest::NombreMotor);

}  // namespace
