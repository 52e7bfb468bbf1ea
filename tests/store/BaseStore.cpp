/*
 * Gives each store test a demo company and a data module pointed at it. SetUp makes the working
 * folder and then the database, either a new SQLite file or the SQL Server named by
 * FEAR_TEST_SQLSERVER, whose demo tables are replaced. Tests prepare and inspect data through
 * otra_, a connection apart from the module's, so they see what the module really stored. The
 * module receives only the connection text; opening it is left to each test. TearDown destroys the
 * module before it resets the log and the library, which are static state that would otherwise
 * reach the next test.
 */
#include "store/BaseStore.h"

#include "DemoDb.h"
#include "authorization/ElectronicSalesAr.h"
#include "log/LogFile.h"

#include <QDir>
#include <QSqlQuery>

namespace storetest {

using infra::Dialecto;
using infra::Motor;

namespace {

// Dropped before the script runs: a server database outlives the test, while a SQLite file is new
// each time.
const char* const kTablas[] = {"gva12", "gva12de", "gva14", "gva15",   "gva16", "gva23", "gva38",
                               "gva42", "gva43",   "gva46", "Version", "orden", "TRA71", "BRANUM"};

// The demo script's batches, which sqlcmd would separate at its "GO" lines.
void cargarSqlServer(infra::Conexion& c, const QString& script)
{
    // The OBJECT_ID test lets this work on an empty database too.
    for (const char* tabla : kTablas)
        c.ejecutar(QStringLiteral("IF OBJECT_ID('%1') IS NOT NULL DROP TABLE %1").arg(QLatin1String(tabla)));
    QStringList lote;
    // A batch is sent when its GO line is reached: "A", "GO", "B", "GO" runs A and then B. The
    // script's last batch therefore needs a GO of its own.
    for (const QString& linea : script.split(QStringLiteral("\r\n"))) {
        if (linea.trimmed().compare(u"GO", Qt::CaseInsensitive) != 0) {
            lote << linea;
            continue;
        }
        // Two GO lines in a row, or blank lines between them, leave nothing to run.
        if (!lote.join(QString()).trimmed().isEmpty())
            c.ejecutar(lote.join(QStringLiteral("\r\n")));
        lote.clear();
    }
}

}  // namespace

// GoogleTest puts this in the test's name, which takes letters and digits but no blanks.
std::string NombreMotor(const ::testing::TestParamInfo<Motor>& info)
{
    return info.param == Motor::SqlServer ? "SqlServer" : "SQLite";
}

void BaseStore::SetUp()
{
    const QString raiz = entorno_.raiz();
    // The installation's working folder, which the store requires.
    QDir().mkpath(raiz + QStringLiteral("/trabajo"));
    if (sqlServer()) {
        // Without a server the skip returns from here with log_ and dm_ still empty. It does not
        // stop a derived SetUp that called this one.
        cadena_ = qEnvironmentVariable("FEAR_TEST_SQLSERVER");
        if (cadena_.isEmpty())
            GTEST_SKIP() << "FEAR_TEST_SQLSERVER not set: SQL Server run skipped";
        otra_.abrir(cadena_);
        cargarSqlServer(otra_, demodb::scriptSqlServer(raiz + QStringLiteral("/fondo.png")));
    } else {
        const QString archivo = raiz + QStringLiteral("/empresa.db");
        demodb::crearDemoSqlite(archivo, false);
        cadena_ = QStringLiteral("Provider=SQLite;Data Source=") + archivo;
        otra_.abrir(cadena_);
    }

    // Every kind of line to a file of the test's own, without indentation.
    log_.emplace(entorno_);
    // A constructor cannot stop SetUp with an ASSERT, so a failure noted up to this point is
    // caught here, before the module exists.
    ASSERT_FALSE(HasFailure());
    // Each test loads the library its data module is started with, or none.
    authorization::TNvElectronicSalesAr::ReiniciarParaPruebas();

    // Virtual, so a derived fixture can supply its own module; called here and not in a
    // constructor, where the override would not be reached.
    dm_ = crearModulo();
    dm_->setCadenaConexion(cadena_);
}

void BaseStore::TearDown()
{
    // The module goes first, while the log and the library it may use are still in place.
    dm_.reset();
    logfile::TLogFile::ReiniciarParaPruebas();
    authorization::TNvElectronicSalesAr::ReiniciarParaPruebas();
}

std::unique_ptr<store::TdmFacturaElectronicaAR> BaseStore::crearModulo()
{
    return std::make_unique<store::TdmFacturaElectronicaAR>();
}

// First column of the first row. No row gives an invalid QVariant, which reads as 0 or as empty
// text just as a NULL does.
QVariant BaseStore::uno(const QString& sql)
{
    QSqlQuery q = otra_.consultar(sql);
    return q.next() ? q.value(0) : QVariant();
}

// First column of every row, in the query's order; a NULL becomes empty text.
QStringList BaseStore::columna(const QString& sql)
{
    QStringList r;
    QSqlQuery q = otra_.consultar(sql);
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// Inserts three rows joined by type and number: the voucher, its electronic state and its tax
// line. The amounts must agree: 100 in IMPORTE_GR plus 21 in gva42 make the 121 of IMPORTE.
void BaseStore::agregarComprobante(const QString& tComp, const QString& nComp, int talonario, const QVariant& estado,
                                   const QString& cliente)
{
    // The dialect writes the date, as the two engines do not take the same literal.
    const QString fecha = dialecto().fecha(QDate(2024, 3, 15));
    ejecutar(
        QStringLiteral("INSERT INTO gva12 (T_COMP, N_COMP, TALONARIO, FECHA_EMIS, COD_CLIENT, IMPORTE, IMPORTE_EX, "
                       "IMPORTE_GR, UNIDADES, COTIZ, MON_CTE) VALUES (%1, %2, %3, %4, %5, 121, 0, 100, 1, 1, 1)")
            .arg(Dialecto::texto(tComp), Dialecto::texto(nComp), QString::number(talonario), fecha,
                 Dialecto::texto(cliente)));
    // A null estado is stored as NULL, and an empty one as empty text.
    ejecutar(QStringLiteral("INSERT INTO gva12de (T_COMP, N_COMP, ESTADO_DE, LOTE_DE) VALUES (%1, %2, %3, 0)")
                 .arg(Dialecto::texto(tComp), Dialecto::texto(nComp),
                      estado.isNull() ? QStringLiteral("NULL") : Dialecto::texto(estado.toString())));
    ejecutar(QStringLiteral("INSERT INTO gva42 (T_COMP, N_COMP, COD_ALICUO, IMPORTE) VALUES (%1, %2, 1, 21)")
                 .arg(Dialecto::texto(tComp), Dialecto::texto(nComp)));
}

int BaseStore::fila(const infra::ModeloDatos& tabla, const QString& tComp, const QString& nComp)
{
    for (int i = 0; i < tabla.filas(); ++i)
        if (tabla.valor(i, QStringLiteral("T_Comp")).toString() == tComp &&
            tabla.valor(i, QStringLiteral("N_Comp")).toString() == nComp)
            return i;
    return -1;
}

// Gives 0 when the voucher has no row.
int BaseStore::idGva12de(const QString& tComp, const QString& nComp)
{
    return uno(QStringLiteral("SELECT ID_GVA12DE FROM gva12de WHERE T_COMP = %1 AND N_COMP = %2")
                   .arg(Dialecto::texto(tComp), Dialecto::texto(nComp)))
        .toInt();
}

QString BaseStore::logCompleto() const { return log_->completo(); }

QStringList BaseStore::log() const { return log_->entradas(); }

}  // namespace storetest
