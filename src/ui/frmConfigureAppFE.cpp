/*
 * Edits the certificate path, the private key path and the source text that the authorization
 * library keeps in its own configuration. Showing the dialog loads the three values into the
 * controls; accepting and testing both go through GuardarConfiguracion, which checks the two files
 * and stores the values first. A connection test therefore works on what is on screen and leaves
 * it stored, whether or not the dialog is accepted afterwards. GuardarConfiguracion reports
 * failures as exceptions, which the two button handlers show.
 */
#include "ui/frmConfigureAppFE.h"

#include "authorization/ElectronicSalesAr.h"
#include "framework/Aplicacion.h"
#include "framework/Ayuda.h"
#include "framework/Mensajes.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"
#include "ui/PaginasAyuda.h"
#include "ui_frmConfigureAppFE.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QShowEvent>

namespace ui {

using authorization::TNvElectronicSalesAr;

namespace {

QString ElegirConDialogo(QWidget* propietario, const QString& actual)
{
    // No file-type filter: certificates and keys come with many extensions.
    return QFileDialog::getOpenFileName(propietario, QString(), QFileInfo(actual).absolutePath());
}

TfrmConfigureAppFE::SelectorArchivo& Selector()
{
    // Created on first use and shared by all instances; the reference lets
    // EstablecerSelectorArchivo replace it.
    static TfrmConfigureAppFE::SelectorArchivo selector = ElegirConDialogo;
    return selector;
}

// A relative path is the library's: below its working folder, not the process's current one.
bool ExisteArchivo(const QString& ruta, const QString& directorioTrabajo)
{
    if (ruta.isEmpty())
        return false;
    QFileInfo info(ruta);
    // With the working folder "C:/fe", "cert.pem" is looked up as "C:/fe/cert.pem". With no folder
    // set, Qt resolves it against the process's current one. Absolute paths are taken as they are.
    if (info.isRelative() && !directorioTrabajo.isEmpty())
        info = QFileInfo(QDir(directorioTrabajo), ruta);
    return info.exists() && info.isFile();
}

void MostrarMensaje(const QString& texto)
{
    framework::BrisaMessageBox(texto, framework::TAplicacion::Titulo(), framework::kMbOk);
}

}  // namespace

TfrmConfigureAppFE::TfrmConfigureAppFE(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TfrmConfigureAppFE>())
{
    ui_->setupUi(this);
    framework::AsignarContextoAyuda(this, kAyudaParametros);
    setFixedSize(size());
    connect(ui_->cxBECertificadoBoton, &QToolButton::clicked, this, [this] { ElegirArchivo(ui_->cxBECertificado); });
    connect(ui_->cxBEprivadaBoton, &QToolButton::clicked, this, [this] { ElegirArchivo(ui_->cxBEprivada); });
    connect(ui_->cxbAceptar, &QPushButton::clicked, this, &TfrmConfigureAppFE::Aceptar);
    connect(ui_->cxbProbar, &QPushButton::clicked, this, &TfrmConfigureAppFE::ProbarConexion);
}

// Defined here, where the Ui class is complete: the unique_ptr cannot delete it from the header's
// forward declaration.
TfrmConfigureAppFE::~TfrmConfigureAppFE() = default;

TfrmConfigureAppFE::SelectorArchivo TfrmConfigureAppFE::EstablecerSelectorArchivo(SelectorArchivo selector)
{
    SelectorArchivo anterior = Selector();
    // An empty function is replaced by the default because calling it in ElegirArchivo would throw
    // std::bad_function_call.
    Selector() = selector ? std::move(selector) : SelectorArchivo(ElegirConDialogo);
    return anterior;
}

void TfrmConfigureAppFE::showEvent(QShowEvent* evento)
{
    // The window system sends spontaneous show events, for example when a minimized window comes
    // back; loading again then would overwrite what the user has typed.
    if (!evento->spontaneous())
        CargarConfiguracion();
    QDialog::showEvent(evento);
}

void TfrmConfigureAppFE::CargarConfiguracion()
{
    // Whatever the library answers: without it the controls stay empty.
    QString certificado, clave, origen;
    TNvElectronicSalesAr::GetXmlConfigFile(certificado, clave, origen);
    ui_->cxBECertificado->setText(certificado);
    ui_->cxBEprivada->setText(clave);
    ui_->cxTECSR->setText(origen);
}

void TfrmConfigureAppFE::GuardarConfiguracion()
{
    const QString certificado = ui_->cxBECertificado->text();
    const QString clave = ui_->cxBEprivada->text();
    const QString origen = ui_->cxTECSR->text();
    // Both files are checked before anything is stored, so a wrong path leaves the library's
    // configuration as it was.
    if (!ExisteArchivo(certificado, directorioTrabajo_)) {
        ui_->cxBECertificado->setFocus();
        throw infra::Exception(QStringLiteral("No existe el archivo del certificado, verifique los datos ingresados"));
    }
    if (!ExisteArchivo(clave, directorioTrabajo_)) {
        ui_->cxBEprivada->setFocus();
        throw infra::Exception(
            QStringLiteral("No existe el archivo de la clave privada, verifique los datos ingresados"));
    }
    // The paths are stored as typed: a relative one stays relative.
    if (!TNvElectronicSalesAr::SetXMLConfigFile(certificado, clave, origen))
        throw infra::Exception(QStringLiteral("No se pudieron guardar los parámetros: verifique que la carpeta de "
                                              "trabajo exista y admita escritura."));
}

void TfrmConfigureAppFE::Aceptar()
{
    try {
        GuardarConfiguracion();
    } catch (const std::exception& e) {
        framework::TAplicacion::MostrarExcepcion(e);
        return;
    }
    accept();
}

void TfrmConfigureAppFE::ProbarConexion()
{
    try {
        // The test stops here when the values cannot be stored, since it would otherwise run with
        // the previous ones.
        GuardarConfiguracion();
    } catch (const std::exception& e) {
        framework::TAplicacion::MostrarExcepcion(e);
        return;
    }
    QString generacion, vencimiento, error;
    if (TNvElectronicSalesAr::GetAuthentication(generacion, vencimiento, error)) {
        logfile::Escribir(logfile::ltForced, QStringLiteral("Probar conexión: Exitosa!!!"));
        MostrarMensaje(QStringLiteral("Conexión exitosa!!!"));
    } else {
        logfile::Escribir(logfile::ltForced, QStringLiteral("Probar conexión: Falló (") + error + u')');
        MostrarMensaje(QStringLiteral("Conexión fallida. ") + error);
    }
}

void TfrmConfigureAppFE::ElegirArchivo(QLineEdit* control)
{
    // An empty result means the user cancelled, and the control keeps its text.
    const QString ruta = Selector()(this, control->text());
    if (!ruta.isEmpty())
        control->setText(QFileInfo(ruta).absoluteFilePath());
}

}  // namespace ui
