#include "DialogosPrueba.h"

#include "DemoDb.h"
#include "authorization/ElectronicSalesAr.h"
#include "framework/Aplicacion.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"
#include "log/NvApplication.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace dialogostest {

using autorizacion::TNvElectronicSalesAr;
using autorizacion::prueba::TGuionPrueba;

void DialogosPrueba::SetUp()
{
    const QString raiz = entorno_.raiz();
    const QString archivo = raiz + QStringLiteral("/empresa.db");
    demodb::crearDemoSqlite(archivo, false);
    cadena_ = QStringLiteral("Provider=SQLite;Data Source=") + archivo;

    directorioLog_ = raiz + QStringLiteral("/logs/");
    QDir().mkpath(directorioLog_);
    QFile ini(logfile::TNvApplication::DirectorioComun(QString()) + QStringLiteral("Log.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[GLOBAL]\r\nDebug_Activo=1\r\nArchivo_Texto_Nivel=63\r\nArchivo_Texto_Directorio=%1\r\n"
                             "Archivo_Texto_Identacion=\r\nArchivo_Texto_Tamaño_Maximo=0\r\nVisor_Sucesos_Nivel=0\r\n")
                  .arg(directorioLog_)
                  .toUtf8());
    ini.close();
    logfile::TLogFile::ReiniciarParaPruebas();
    TNvElectronicSalesAr::ReiniciarParaPruebas();

    guion_ = std::make_unique<TGuionPrueba>(raiz + QStringLiteral("/guion"));
    dm_ = std::make_unique<store::TdmFacturaElectronicaAR>();
    dm_->setCadenaConexion(cadena_);

    mostradorAnterior_ = infra::EstablecerMostradorMensajes([this](QWidget*, const QString& texto, const QString&, int) {
        mensajes_ << texto;
        return infra::kIdOk;
    });
    framework::TAplicacion::OnException = [this](const std::exception& e) {
        const auto* propio = dynamic_cast<const infra::Exception*>(&e);
        errores_ << (propio ? propio->message() : QString::fromUtf8(e.what()));
    };
}

void DialogosPrueba::TearDown()
{
    framework::TAplicacion::OnException = nullptr;
    infra::EstablecerMostradorMensajes(mostradorAnterior_);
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

void DialogosPrueba::abrir()
{
    dm_->ADOConn().abrir(cadena_);
}

QStringList DialogosPrueba::log() const
{
    QFile f(directorioLog_ + logfile::TNvApplication::NombrePrograma() + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression inicio(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3} \\| "),
                                           QRegularExpression::MultilineOption);
    const QString texto = QString::fromUtf8(f.readAll());
    QStringList r;
    qsizetype desde = -1;
    for (QRegularExpressionMatchIterator it = inicio.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (desde >= 0)
            r << texto.mid(desde, m.capturedStart() - desde).trimmed();
        desde = m.capturedEnd();
    }
    if (desde >= 0)
        r << texto.mid(desde).trimmed();
    return r;
}

}  // namespace dialogostest
