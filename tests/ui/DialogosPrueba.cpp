/*
 * Builds and takes down the surroundings of a dialog test: a demo SQLite company, a log, the
 * scripted library and a data module, with message boxes and shown errors collected in lists.
 * SetUp leaves the connection closed; a test then calls iniciar() to start with the library or
 * abrir() for the connection alone. The two handlers are global and capture the fixture, so
 * TearDown removes them before it destroys the objects.
 */
#include "DialogosPrueba.h"

#include "DemoDb.h"
#include "authorization/ElectronicSalesAr.h"
#include "framework/Aplicacion.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"

#include <QDir>

namespace dialogostest {

using authorization::TNvElectronicSalesAr;
using authorization::prueba::TGuionPrueba;

void DialogosPrueba::SetUp()
{
    const QString raiz = entorno_.raiz();
    const QString archivo = raiz + QStringLiteral("/empresa.db");
    demodb::crearDemoSqlite(archivo, false);
    QDir().mkpath(raiz + QStringLiteral("/trabajo"));
    cadena_ = QStringLiteral("Provider=SQLite;Data Source=") + archivo;

    log_.emplace(entorno_);
    // Setting up the log may itself record a failure; stop here rather than run without it.
    ASSERT_FALSE(HasFailure());
    TNvElectronicSalesAr::ReiniciarParaPruebas();

    guion_ = std::make_unique<TGuionPrueba>(raiz + QStringLiteral("/guion"));
    dm_ = std::make_unique<store::TdmFacturaElectronicaAR>();
    dm_->setCadenaConexion(cadena_);

    mostradorAnterior_ =
        framework::EstablecerMostradorMensajes([this](QWidget*, const QString& texto, const QString&, int) {
            mensajes_ << texto;
            // Answers at once, so no test waits on a box.
            return framework::kIdOk;
        });
    framework::TAplicacion::OnException = [this](const std::exception& e) {
        const auto* propio = dynamic_cast<const infra::Exception*>(&e);
        errores_ << (propio ? propio->message() : QString::fromUtf8(e.what()));
    };
}

void DialogosPrueba::TearDown()
{
    framework::TAplicacion::OnException = nullptr;
    framework::EstablecerMostradorMensajes(mostradorAnterior_);
    // The module goes before the script it was using.
    dm_.reset();
    guion_.reset();
    logfile::TLogFile::ReiniciarParaPruebas();
    TNvElectronicSalesAr::ReiniciarParaPruebas();
}

void DialogosPrueba::iniciar()
{
    dm_->Inicializar(TGuionPrueba::DirectorioBiblioteca(), entorno_.raiz() + QStringLiteral("/trabajo"),
                     QStringLiteral("Empresa de prueba"));
}

void DialogosPrueba::abrir() { dm_->ADOConn().abrir(cadena_); }

QStringList DialogosPrueba::log() const { return log_->entradas(); }

}  // namespace dialogostest
