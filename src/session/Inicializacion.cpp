/*
 * Holds what a running process shares: the access server login, the company and system
 * connections, number formats, shortcuts and the search-order dictionary. CrearSesion builds the
 * object, runs Crear and then installs it for Sesion() to hand out. Connections, formats and
 * dictionary are made on first use; the connections take their strings from logueo_, so a login
 * must come before them. Formats and dictionary in turn open the company connection. The
 * destructor releases the parts in a fixed order, users before what they use.
 */
#include "session/Inicializacion.h"

#include "platform/Ajustes.h"

#include "infra/Excepciones.h"
#include "infra/Trazas.h"
#include "platform/SettingsStore.h"
#include "session/AdministraProcesos.h"
#include "session/ConfigureKeys.h"
#include "session/LogueoBr.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace session {

namespace {

const QString kTrazaDestruccion = QStringLiteral("TInicializacion.Destroy");

void traza(const QString& texto) { infra::EscribirLogDepuracion(kTrazaDestruccion, texto); }

}  // namespace

TInicializacion::TInicializacion() = default;

// Logs off before anything is released, then frees the parts one by one with a trace line between
// steps. The last line written tells where a shutdown stopped: a log ending in "Entre 5" points at
// the release of the company connection. The null test on logueo_ covers an object whose Crear did
// not get that far.
TInicializacion::~TInicializacion()
{
    traza(QStringLiteral("Entre 1"));
    if (logueo_)
        logueo_->Salir();
    traza(QStringLiteral("Entre 2"));
    procesos_.reset();
    traza(QStringLiteral("Entre 3"));
    // The destructor of TLogueoBr calls Salir again, which does nothing further because the server
    // object is already gone.
    logueo_.reset();
    traza(QStringLiteral("Entre 4"));
    // The shortcut tables hang on the company connection: they go first.
    teclas_.reset();
    traza(QStringLiteral("Entre 5"));
    baseEmpresa_.reset();
    traza(QStringLiteral("Entre 6"));
    baseSistema_.reset();
    traza(QStringLiteral("Entre 7"));
    formatos_.reset();
    traza(QStringLiteral("Entre 8"));
    orden_.reset();
    traza(QStringLiteral("Sali"));
}

// Runs after construction because the table and field names come from virtuals that a base
// constructor could not dispatch to the derived class. Sesion() does not return this object yet,
// so nothing called from here may depend on it; TConfigureKeys just stores the three texts.
void TInicializacion::Crear()
{
    procesos_ = std::make_unique<TAdministraProcesos>();
    logueo_ = std::make_unique<TLogueoBr>();
    teclas_ = std::make_unique<TConfigureKeys>(TablaTeclas(), CamposTeclas(), ParametroTeclas());
    ConfigurarRegion();
}

QString TInicializacion::UsuarioActual() { return logueo_->NombreUsuario().trimmed(); }

void TInicializacion::ConectarBase(infra::TCB4DataBaseBR& base, const QString& nombre, const QString& cadena)
{
    // An open connection is closed first, so the new name and string take effect with the open
    // below.
    if (base.isOpen())
        base.close();
    base.setDatabaseName(nombre);
    base.setConnectionString(cadena);
    base.open();
}

// Needs a login on first use: CadenaConexionEmpresa raises when there is no open access server
// session and no string kept from before.
infra::TCB4DataBaseBR& TInicializacion::BaseEmpresa()
{
    if (!baseEmpresa_) {
        // Stored before connecting: a failed connection stays, unopened, for the next call.
        baseEmpresa_ = std::make_unique<infra::TCB4DataBaseBR>();
        ConectarBase(*baseEmpresa_, NombreBaseEmpresa(), logueo_->CadenaConexionEmpresa());
    }
    return *baseEmpresa_;
}

infra::TCB4DataBaseBR& TInicializacion::BaseSistema()
{
    if (!baseSistema_) {
        baseSistema_ = std::make_unique<infra::TCB4DataBaseBR>();
        ConectarBase(*baseSistema_, QStringLiteral("DBSystem"), logueo_->CadenaConexionSistema());
    }
    return *baseSistema_;
}

void TInicializacion::ConfigurarRegion()
{
    navegacionEnter_ = true;
    // Spanish with "." for decimals and "," for thousands, as the suite fixes them; the
    // month names and the date and time formats are the static helpers of this class.
    QLocale region(QLocale::Spanish, QLocale::LatinAmerica);
    region.setNumberOptions(QLocale::DefaultNumberOptions);
    // Affects the QLocale objects that are default-constructed from now on, so it belongs at
    // start-up, before windows and editors take theirs.
    QLocale::setDefault(region);
}

QString TInicializacion::NombreMes(int mes)
{
    static const char* const nombres[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                          "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    // Months count from 1 and the array from 0: month 3 reads nombres[2], "Marzo".
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(nombres[mes - 1]) : QString();
}

QString TInicializacion::FechaLarga(const QDate& fecha)
{
    if (!fecha.isValid())
        return {};
    const QLocale region(QLocale::Spanish, QLocale::LatinAmerica);
    // The day name comes from the Qt locale, but the month from NombreMes, which keeps its capital
    // letter. An invalid date has already returned an empty text.
    return QStringLiteral("%1 de %2 de %3")
        .arg(region.dayName(fecha.dayOfWeek(), QLocale::LongFormat), NombreMes(fecha.month()),
             fecha.toString(QStringLiteral("yyyy")));
}

// Opens the company connection if it is not open yet, since the formats are built with its
// database name.
void TInicializacion::CrearFormatos()
{
    formatos_ = std::make_unique<infra::TFormatos>(BaseEmpresa().DatabaseName(), quint8(CodigoPais()));
}

infra::TFormatos& TInicializacion::Formatos()
{
    if (!formatos_)
        CrearFormatos();
    return *formatos_;
}

int TInicializacion::CodigoPais()
{
    const QString texto = platform::ajustes::Pais().trimmed();
    bool ok = false;
    const int pais = texto.toInt(&ok);
    if (!ok)
        throw infra::EQuil(QStringLiteral("No fue posible leer la información de la instalación"));
    // For example, "15" gives 0 and "20" gives 1, while a blank or non-numeric text has already
    // raised.
    return pais >= 10 && pais <= 19 ? 0 : 1;
}

QString TInicializacion::ClaveInstalacion() { return logueo_->ClaveInstalacion(); }

QString TInicializacion::ClaveBarraHerramientas(const QString& formulario)
{
    return platform::RamaDe(platform::kRamaLlaves, ClaveInstalacion()) + QStringLiteral("\\ConfiguracionToolbar\\") +
           formulario;
}

QString TInicializacion::DirectorioSistema() { return logueo_->DirectorioSistema(); }

const QString& TInicializacion::TextoConsultaOrden()
{
    static const QString texto = QStringLiteral("SELECT * FROM orden WHERE descripcio <> ''");
    return texto;
}

const std::vector<EntradaOrden>& TInicializacion::ConsultaOrden()
{
    // The pointer, not the number of rows, tells whether the query ran, so an empty dictionary is
    // kept too and not read again.
    if (!orden_) {
        QSqlQuery consulta = BaseEmpresa().conexion().consultar(TextoConsultaOrden());
        const QSqlRecord registro = consulta.record();
        const int archivo = registro.indexOf(QStringLiteral("archivo"));
        const int campo = registro.indexOf(QStringLiteral("campo"));
        const int descripcio = registro.indexOf(QStringLiteral("descripcio"));
        auto filas = std::make_unique<std::vector<EntradaOrden>>();
        while (consulta.next())
            filas->push_back({consulta.value(archivo).toString(), consulta.value(campo).toString(),
                              consulta.value(descripcio).toString()});
        // Stored once the reading is complete: an exception in the loop leaves orden_ null and the
        // next call starts over.
        orden_ = std::move(filas);
    }
    return *orden_;
}

// Built on first use from Formatos(), so the first call can open the company connection.
const infra::TEdicion& TInicializacionFacturaElectronicaAR::Edicion()
{
    if (!edicion_)
        edicion_ = std::make_unique<infra::TEdicion>(Formatos());
    return *edicion_;
}

namespace {
std::unique_ptr<TInicializacionFacturaElectronicaAR> g_sesion;
}

TInicializacionFacturaElectronicaAR& Sesion()
{
    if (!g_sesion)
        throw infra::EQuil(QStringLiteral("La sesión no fue creada"));
    return *g_sesion;
}

bool HaySesion() { return g_sesion != nullptr; }

TInicializacionFacturaElectronicaAR& CrearSesion()
{
    // The old session is finished before the new one is built. If Crear throws, g_sesion stays
    // null and Sesion() raises, so a half-made session is never handed out.
    DestruirSesion();
    auto sesion = std::make_unique<TInicializacionFacturaElectronicaAR>();
    sesion->Crear();
    g_sesion = std::move(sesion);
    return *g_sesion;
}

void DestruirSesion()
{
    // Cleared before the destructor runs, so nothing it calls finds a dying session.
    std::unique_ptr<TInicializacionFacturaElectronicaAR> sesion = std::move(g_sesion);
    sesion.reset();
}

}  // namespace session
