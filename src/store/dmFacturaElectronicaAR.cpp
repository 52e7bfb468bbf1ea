/*
 * Takes electronic vouchers from the company's database to the tax authority and back, and keeps
 * the tables the screens show. IniciarSesion applies the installation's settings and Inicializar
 * then opens the connection, reads the company's data and starts the authorization library; lists
 * and requests build on that. A CAE request passes through Corrida, which takes the lock and marks
 * the module busy, and CorrerCAE, which sorts the pending rows, copies them into vouchers and
 * gives them to CorridaCae. Once the mark is gone the lists are read again. The last part compares
 * the authority's numbering with the stored one to explain what blocks it.
 */
#include "store/dmFacturaElectronicaAR.h"

#include "authorization/ElectronicSalesAr.h"
#include "authorization/NvProof.h"
#include "authorization/XmlRtti.h"
#include "config/NvSysInfoGW.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"
#include "log/Operacion.h"
#include "platform/CertificadoX509.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "store/BloqueoEstaciones.h"
#include "store/CorridaCae.h"
#include "store/EmisionParalela.h"
#include "store/EventosAfip.h"
#include "store/Tablas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>
#include <optional>

namespace store {

namespace {

using authorization::TNvElectronicSalesAr;
using authorization::TNvLotProof;
using authorization::TNvProof;
using infra::Columna;
using infra::Dialecto;
using infra::LeerCampo;
using infra::ModeloDatos;
using infra::TextoDecimal;
using logfile::Escribir;
using logfile::Lineas;
using logfile::Operacion;

const QString& kPrefijo = logfile::kModuloDatos;
const QString kBibliotecaSinIniciar = QStringLiteral("La biblioteca de autorización no pudo iniciarse: ");
constexpr int kLargoMotivo = 1000;  // gva12de.mo_rechazo

// Two hexadecimal digits per character; a pair that is not hexadecimal gives code 0.
QString decodificarClave(const QString& hex)
{
    QString r;
    // "4142" gives "AB", from codes 0x41 and 0x42. The bound i + 1 leaves out a last digit without
    // a partner, and an empty text gives an empty result.
    for (int i = 0; i + 1 < hex.size(); i += 2) {
        bool ok = false;
        const ushort codigo = hex.mid(i, 2).toUShort(&ok, 16);
        r += QChar(ok ? codigo : 0);
    }
    return r;
}

// `texto` cut to `largo` characters without splitting a surrogate pair.
QString recortar(const QString& texto, int largo)
{
    if (texto.size() <= largo)
        return texto;
    // With a limit of 1000 and the first half of a pair at index 999, its second half would fall
    // outside, so 999 characters are kept.
    if (texto.at(largo - 1).isHighSurrogate())
        --largo;
    return texto.left(largo);
}

}  // namespace

TdmFacturaElectronicaAR::TdmFacturaElectronicaAR(const infra::TEdicion* edicion, QObject* parent)
    : QObject(parent), talonarios_(columnasTalonarios()), ultimos_(columnasUltimosComprobantes()),
      lookupCliente_(columnasLookupCliente()), lookupVendedor_(columnasLookupVendedor()),
      lookupTipoComp_(columnasLookupTipoComp()), lookupTalonario_(columnasLookupTalonario())
{
    // Tables get formats in either case, so they can be used before an edition is known; Crear
    // replaces these neutral ones later.
    if (edicion)
        AplicarEdicion(*edicion);
    else
        AplicarEdicion(infra::TEdicion(infra::TFormatos(infra::TFormatos::Decimales{}, 0)));
}

TdmFacturaElectronicaAR::~TdmFacturaElectronicaAR() = default;

namespace {
// The instance is a child of the application object, which deletes it on its own destruction. The
// guarded pointer then turns null instead of dangling.
QPointer<TdmFacturaElectronicaAR> instancia_;
}

TdmFacturaElectronicaAR& TdmFacturaElectronicaAR::Instancia()
{
    if (!instancia_)
        instancia_ = new TdmFacturaElectronicaAR(nullptr, QCoreApplication::instance());
    return *instancia_;
}

TdmFacturaElectronicaAR& TdmFacturaElectronicaAR::Crear(const infra::TEdicion& edicion)
{
    // An instance that already exists keeps its rows and connection and just takes the new
    // formats, so references handed out earlier stay valid.
    if (!instancia_)
        instancia_ = new TdmFacturaElectronicaAR(&edicion, QCoreApplication::instance());
    else
        instancia_->AplicarEdicion(edicion);
    return *instancia_;
}

void TdmFacturaElectronicaAR::AplicarEdicion(const infra::TEdicion& edicion)
{
    // The first two models are of derived types. The casts give the braced list a single element
    // type, without which it could not be deduced.
    for (ModeloDatos* m :
         {static_cast<ModeloDatos*>(&pendientes_), static_cast<ModeloDatos*>(&procesados_), &talonarios_, &ultimos_,
          &lookupCliente_, &lookupVendedor_, &lookupTipoComp_, &lookupTalonario_})
        m->AplicarFormatos(edicion);
}

// --- Start-up, books, lookups and company parameters

void TdmFacturaElectronicaAR::Inicializar(const QString& directorioSistema, const QString& directorioTrabajo,
                                          const QString& nombreEmpresa)
{
    // Temporary files, locks and the library's files live there: never the filesystem root.
    if (directorioTrabajo.trimmed().isEmpty())
        throw infra::Exception(QStringLiteral("La instalación no tiene configurada su carpeta de trabajo."));
    // isDir is also false for a path that names a file. Both checks come before the connection
    // opens, so a bad folder leaves the module as it was.
    if (!QFileInfo(directorioTrabajo).isDir())
        throw infra::Exception(
            QStringLiteral("No existe la carpeta de trabajo de la instalación: %1").arg(directorioTrabajo));
    // The connection runs "set dateformat dmy" itself on SQL Server as it opens.
    conexion_.abrir(cadenaConexion_);
    nombreEmpresa_ = nombreEmpresa;
    // Has to run between the opening of the connection and the start of the library: it reads the
    // CUIT that InicializarWSAAGateway receives.
    ObtenerCuitEmpresa();
    QString error;
    // A library that does not start does not end the start-up. The reason is kept here and logged,
    // the lookups are still read, and CorrerCAE raises it when a CAE is asked for. Clearing it
    // first keeps an earlier failure from blocking a later good start.
    errorBiblioteca_.clear();
    if (!TNvElectronicSalesAr::InicializarWSAAGateway(directorioSistema, directorioTrabajo, cuit_, nombreEmpresa,
                                                      error)) {
        errorBiblioteca_ = error.isEmpty() ? QStringLiteral("la biblioteca no informó el motivo") : error;
        Escribir(logfile::ltError,
                 kPrefijo + QStringLiteral("Inicializar: ") + kBibliotecaSinIniciar + errorBiblioteca_);
    }
    directorioSalida_ = directorioTrabajo;
    // A path may end in '/' or, on Windows, in the native separator; either one counts, so a
    // second is not added.
    if (!directorioSalida_.endsWith(u'/') && !directorioSalida_.endsWith(QDir::separator()))
        directorioSalida_ += QDir::separator();
    if (errorBiblioteca_.isEmpty()) {
        // Comes after directorioSalida_ is set, because AvisoCertificado looks for a relative
        // certificate name in that folder.
        const QString aviso = AvisoCertificado();
        if (!aviso.isEmpty())
            Escribir(logfile::ltForced, kPrefijo + QStringLiteral("Inicializar: ") + aviso);
    }
    ObtenerLookupCliente();
    ObtenerLookupVendedores();
    ObtenerLookupTipoComprobante();
    ObtenerLookupTalonario();
}

void TdmFacturaElectronicaAR::setComprobantesPorPedido(int cantidad)
{
    // Zero, a negative number or one above the maximum gives the maximum. Zero is also what a
    // missing setting reads as, so an installation without it uses full requests, while an allowed
    // value such as 1 is kept.
    comprobantesPorPedido_ =
        cantidad >= 1 && cantidad <= CorridaCae::kMaximoPorPedido ? cantidad : CorridaCae::kMaximoPorPedido;
}

void TdmFacturaElectronicaAR::IniciarSesion(session::TInicializacion& sesion)
{
    // toInt gives 0 for an empty or non-numeric text, so the settings read here treat 0 as not
    // configured.
    const auto numero = [&](const char* nombre) {
        return config::TNvSysInfo::ParametroInstalacion(sesion.ClaveInstalacion(), QLatin1String(nombre))
            .trimmed()
            .toInt();
    };
    // Before the connection opens: it takes the wait for locks when it does.
    infra::Conexion::setSegundosEspera(numero("SegundosEsperaBase"));
    // Zero or less leaves the wait the module already has.
    if (const int estaciones = numero("SegundosEsperaEstaciones"); estaciones > 0)
        setSegundosEsperaEstaciones(estaciones);
    // The authority's limit may be lower in production than the 250 of homologation.
    setComprobantesPorPedido(numero("ComprobantesPorPedido"));
    setCadenaConexion(sesion.BaseEmpresa().connectionString());
    const auto cliente = config::TNvSysInfoGateWay::ObtenerCliente(sesion.ClaveInstalacion());
    // A setting that is not there keeps the default.
    const config::ParametrosAfip afip = config::ParametrosAfip::Leer(sesion.ClaveInstalacion());
    if (!afip.monedaExtranjera.isEmpty())
        setMonedaExtranjeraAfip(afip.monedaExtranjera);
    if (!afip.columnaCondicionIva.isEmpty())
        setColumnaCondicionIva(afip.columnaCondicionIva);
    if (!afip.condicionesIva.isEmpty())
        setCondicionesIvaAfip(afip.condicionesIva);
    if (!afip.alicuotasIva.isEmpty())
        setAlicuotasIvaAfip(afip.alicuotasIva);
    if (!afip.ubicacionQr.isEmpty())
        setUbicacionQrAfip(afip.ubicacionQr);
    // Starts from fresh defaults and replaces the whole set below, so an option later removed from
    // the installation goes back to its default at the next session.
    emission::OpcionesSmtp smtp;
    for (const char* nombre : emission::OpcionesSmtp::kNombres) {
        const QString valor =
            config::TNvSysInfo::ParametroInstalacion(sesion.ClaveInstalacion(), QLatin1String(nombre)).trimmed();
        if (!valor.isEmpty())
            smtp.asignar(QLatin1String(nombre), valor);
    }
    setOpcionesSmtp(smtp);
    // Comes last because it opens the connection, which needs the connection string and the wait
    // for locks set above.
    Inicializar(sesion.DirectorioSistema(), cliente->WorkingDir(), sesion.Logueo().NombreEmpresa());
}

void TdmFacturaElectronicaAR::CargarTalonario(bool procesados)
{
    // The run's emission reads these rows.
    ExigirSinProceso();
    CargarTalonarioSinControl(procesados);
}

// ObtenerCAEFiltrado calls this one from inside its own run, where the module is already marked
// busy and the check in CargarTalonario would throw.
void TdmFacturaElectronicaAR::CargarTalonarioSinControl(bool procesados)
{
    Operacion(conexion_, QStringLiteral("CargarTalonario"), [&] {
        QStringList libros;
        // Keeps each book once, as text, the same form the query's Talonario is converted to
        // before the two are compared.
        const auto anotar = [&](const QVariant& talonario) {
            const QString t = talonario.toString();
            if (!libros.contains(t))
                libros << t;
        };
        // From the authorized list just the ticked rows count; from the pending list, each row
        // does.
        if (procesados) {
            for (int i = 0; i < procesados_.filas(); ++i)
                if (procesados_.Seleccionado(i))
                    anotar(procesados_.valor(i, QStringLiteral("talonario")));
        } else {
            for (int i = 0; i < pendientes_.filas(); ++i)
                anotar(pendientes_.valor(i, QStringLiteral("talonario")));
        }
        talonarios_.vaciar();
        QSqlQuery q = conexion_.consultar(Sentencias().talonarios());
        // Set before the rows are filtered by `libros`, so the error below means that the query
        // found no electronic book. Books that exist but have no voucher in the list just leave
        // the table empty.
        bool hayLibros = false;
        const Dialecto& d = conexion_.dialecto();
        const QSqlRecord r = q.record();
        while (q.next()) {
            hayLibros = true;
            if (!libros.contains(q.value(r.indexOf(QStringLiteral("Talonario"))).toString()))
                continue;
            ModeloDatos::Fila fila;
            // The print-to-files folder is the books dialog's, not a column: it starts empty.
            for (const Columna& c : talonarios_.columnas()) {
                // A column the query does not return has index -1 and gets a null value, so the
                // table can hold fields of its own.
                const int i = r.indexOf(c.campo.nombre);
                fila.push_back(LeerCampo(i < 0 ? QVariant() : q.value(i), c, d));
            }
            talonarios_.agregar(std::move(fila));
        }
        if (!hayLibros)
            throw infra::Exception(QStringLiteral("No existen talonarios electrónicos"));
    });
}

bool TdmFacturaElectronicaAR::AbrirLookup(const QString& nombre, ModeloDatos& lookup, const QString& sql)
{
    return Operacion(conexion_, nombre, [&] {
        // Emptied before the query runs, so a failure leaves an empty lookup and not the rows of
        // an earlier load.
        lookup.vaciar();
        QSqlQuery q = conexion_.consultar(sql);
        lookup.cargar(q, conexion_.dialecto());
        return true;
    });
}

bool TdmFacturaElectronicaAR::ObtenerLookupCliente()
{
    return AbrirLookup(QStringLiteral("ObtenerLookupCliente"), lookupCliente_, Sentencias().lookupCliente());
}

bool TdmFacturaElectronicaAR::ObtenerLookupVendedores()
{
    return AbrirLookup(QStringLiteral("ObtenerLookupVendedores"), lookupVendedor_, Sentencias().lookupVendedor());
}

bool TdmFacturaElectronicaAR::ObtenerLookupTipoComprobante()
{
    return AbrirLookup(QStringLiteral("ObtenerLookupTipoComprobante"), lookupTipoComp_, Sentencias().lookupTipoComp());
}

bool TdmFacturaElectronicaAR::ObtenerLookupTalonario()
{
    return AbrirLookup(QStringLiteral("ObtenerLookupTalonario"), lookupTalonario_, Sentencias().lookupTalonario());
}

void TdmFacturaElectronicaAR::ObtenerCuitEmpresa()
{
    Operacion(conexion_, QStringLiteral("ObtenerCuitEmpresa"), [&] {
        QSqlQuery q = conexion_.consultar(Sentencias().empresa());
        if (!q.next())
            throw infra::Exception(QStringLiteral("No existen registros en la tabla de parámetros de ventas"));
        const QSqlRecord r = q.record();
        const auto texto = [&](const char* campo) { return q.value(r.indexOf(QLatin1String(campo))).toString(); };
        // The CUIT may be stored with hyphens. Its eleven digits do not fit in 32 bits, hence the
        // 64-bit conversion; a text without digits gives 0.
        cuit_ = SoloDigitos(texto("cuit")).toLongLong();
        servidorSmtp_ = texto("serv_smtp");
        usuarioMail_ = texto("usu_mail");
        // This column holds hexadecimal digits, unlike the other mail texts, which are taken as
        // they are stored.
        claveMail_ = decodificarClave(texto("clave_mail"));
        cuerpoMail_ = texto("cuer_mail");
        asuntoMail_ = texto("asun_mail");
        origenMail_ = texto("ori_mail");
        prestaServicios_ = q.value(r.indexOf(QStringLiteral("presta_serv"))).toBool();
        autenticaSmtp_ = q.value(r.indexOf(QStringLiteral("auten_smtp"))).toBool();
    });
}

infra::Importe TdmFacturaElectronicaAR::ObtenerIMP_LIQ_RNI(const QString& tComp, const QString& nComp, int alicuota)
{
    return Operacion(conexion_, QStringLiteral("ObtenerIMP_LIQ_RNI"), [&] {
        QSqlQuery q = conexion_.consultar(Sentencias().impLiqRni(tComp, nComp, alicuota));
        // A voucher without a row for this tax has an amount of zero, so AgregarComprobante still
        // has a value to send.
        return q.next() ? ImporteDe(q.value(0)) : infra::Importe();
    });
}

// --- Pending vouchers and state updates

void TdmFacturaElectronicaAR::AbrirPendientes() { AbrirPendientesPorPartes(std::numeric_limits<int>::max()); }

void TdmFacturaElectronicaAR::AbrirPendientesPorPartes(int filas)
{
    // The run walks these rows.
    ExigirSinProceso();
    pendientes_.vaciar();
    QSqlQuery q = conexion_.consultar(Sentencias().pendientes(columnaCondicionIva_), true);
    // The query moves into the model, which loads the first `filas` rows now and reads on as
    // SeguirPendientes asks. AbrirPendientes passes the largest int to have them in one go.
    pendientes_.empezarCarga(std::move(q), conexion_.dialecto(), filas);
    // While rows remain, the connection is given a callback that finishes the load. The guarded
    // pointer makes it do nothing if the model no longer exists by then.
    if (pendientes_.cargando())
        conexion_.dejarLectura([lista = QPointer<ModeloPendientes>(&pendientes_)] {
            if (lista)
                lista->terminarCarga();
        });
}

bool TdmFacturaElectronicaAR::SeguirPendientes(int filas) { return pendientes_.seguirCarga(filas); }

bool TdmFacturaElectronicaAR::ProcesarComprobante(int idGva12de, qint64 lote)
{
    // True when the statement changed at least one row; false tells the caller that this voucher
    // was not marked.
    return Operacion(conexion_, QStringLiteral("ProcesarComprobante"),
                     [&] { return conexion_.ejecutar(Sentencias().procesarComprobante(idGva12de, lote)) > 0; });
}

bool TdmFacturaElectronicaAR::GrabarResultadosProcesados(int idGva12, int idGva12de, qint64 lote,
                                                         const QDateTime& vencimiento, const QString& resultado,
                                                         const QString& observacion, const QString& motivo,
                                                         const QString& cae)
{
    return Operacion(conexion_, QStringLiteral("GrabarResultadosProcesados"), [&] {
        const SentenciasComprobantes s = Sentencias();
        // The result and the CAE go to different rows, one by idGva12de and the other by idGva12.
        // The transaction keeps them together, so a failure in between cannot leave a voucher
        // authorized in one and without its CAE in the other.
        conexion_.iniciarTransaccion();
        // SQL Server refuses a text longer than its column and the run would stop there.
        if (conexion_.ejecutar(
                s.resultadoGva12de(resultado, recortar(motivo, kLargoMotivo), observacion, lote, idGva12de)) == 0) {
            // No row changed means that the voucher already has its authorization. The second
            // statement must not run then, or it would replace the stored CAE with this run's.
            conexion_.deshacerTransaccion();
            Escribir(logfile::ltForced,
                     kPrefijo + QStringLiteral("GrabarResultadosProcesados: ID_GVA12DE = %1 ya está autorizado; "
                                               "se conserva su C.A.E.")
                                    .arg(idGva12de));
            return false;
        }
        conexion_.ejecutar(s.resultadoGva12(cae, vencimiento.date(), idGva12));
        conexion_.confirmarTransaccion();
        return true;
    });
}

bool TdmFacturaElectronicaAR::BuscarResultados(const QString& tComp, const QString& nComp, QString& motivo,
                                               QString& cae, QString& estado)
{
    return Operacion(
        conexion_, QStringLiteral("BuscarResultados"),
        [&] {
            QSqlQuery q = conexion_.consultar(Sentencias().buscarResultados(tComp, nComp));
            // Without a row the three output texts keep whatever the caller had in them.
            if (!q.next())
                return false;
            const QSqlRecord r = q.record();
            estado = q.value(r.indexOf(QStringLiteral("estado_de"))).toString();
            cae = q.value(r.indexOf(QStringLiteral("caicae"))).toString();
            motivo = q.value(r.indexOf(QStringLiteral("mo_rechazo"))).toString();
            return true;
        },
        Lineas::SoloExcepcion);
}

qint64 TdmFacturaElectronicaAR::NumeroLote(const QVariant& loteDe, const QDateTime& ahora)
{
    // A lot number the voucher already has is used again; null and zero both mean that it has none
    // yet.
    if (!loteDe.isNull() && loteDe.toDouble() != 0) {
        bool ok = false;
        // The text is tried first because it keeps a whole number exact. One written with an
        // exponent, such as "4.5e+10", is not an integer to toLongLong and goes through the
        // double.
        const qint64 n = loteDe.toString().toLongLong(&ok);
        return ok ? n : qint64(loteDe.toDouble());
    }
    // The number is the days since 1899-12-30 followed by six digits for the time. 2024-01-01 at
    // 12:00 is day 45292, and 43,200,000 ms * 10 / 864 is 500,000, which gives 45292500000. The
    // last millisecond of a day gives 999,999, so the time cannot spill into the next day. Two
    // calls within the same 86.4 ms get the same number.
    const qint64 dias = QDate(1899, 12, 30).daysTo(ahora.date());
    const qint64 ms = ahora.time().msecsSinceStartOfDay();
    // A day is 1,000,000 units of 86.4 ms.
    return dias * 1000000 + ms * 10 / 864;
}

QString TdmFacturaElectronicaAR::SoloDigitos(const QString& texto)
{
    QString r;
    // The range test accepts ASCII digits alone, while QChar::isDigit would also let through those
    // of other scripts. "20-1234" gives "201234".
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

QString TdmFacturaElectronicaAR::FechaAfip(const QVariant& fecha)
{
    return FechaAfip(fecha.isNull() ? QDate() : fecha.toDateTime().date());
}

QString TdmFacturaElectronicaAR::FechaAfip(const QDate& fecha)
{
    // A missing or invalid date becomes "18991230", the day zero NumeroLote counts from, and not
    // an empty text.
    return (fecha.isValid() ? fecha : QDate(1899, 12, 30)).toString(QStringLiteral("yyyyMMdd"));
}

infra::Importe TdmFacturaElectronicaAR::ImporteDe(const QVariant& valor)
{
    // Null or a text that does not read as an amount gives zero, so callers need no check of their
    // own.
    return infra::Importe::Leer(TextoDecimal(valor)).value_or(infra::Importe());
}

// --- Authorized vouchers

QString TdmFacturaElectronicaAR::ArmarFiltroProcesadas(const FiltroProcesadas& filtro) const
{
    return Sentencias().filtroProcesadas(filtro);
}

QString TdmFacturaElectronicaAR::ArmarConsultaProcesadas(const QString& condiciones) const
{
    const QString sql = Sentencias().procesadas(condiciones);
    // Logged before it runs, so the statement can be found in the log even if the query then
    // fails.
    Escribir(logfile::ltAudit, QStringLiteral("SQL: ") + sql);
    return sql;
}

bool TdmFacturaElectronicaAR::ObtenerProcesadas(const FiltroProcesadas& filtro)
{
    return Operacion(conexion_, QStringLiteral("ObtenerProcesadas"), [&] {
        procesados_.vaciar();
        QSqlQuery q = conexion_.consultar(ArmarConsultaProcesadas(ArmarFiltroProcesadas(filtro)), true);
        procesados_.Cargar(q, conexion_.dialecto());
        // Remembered once the query and the load have succeeded: a filter that fails does not
        // replace the one RecargarProcesadas repeats.
        filtroProcesadas_ = filtro;
        return true;
    });
}

void TdmFacturaElectronicaAR::RecargarProcesadas()
{
    // Without a remembered filter the list has not been loaded yet and there is nothing to
    // refresh.
    if (!filtroProcesadas_ || !conexion_.abierta())
        return;
    const QString clave = QStringLiteral("id_gva12de");
    QVariantList tildados;
    for (int i = 0; i < procesados_.filas(); ++i)
        if (procesados_.Seleccionado(i))
            tildados << procesados_.valor(i, clave);
    // A copy, because ObtenerProcesadas takes its argument by reference and assigns this same
    // member, which would then be assigned from itself.
    const FiltroProcesadas filtro = *filtroProcesadas_;
    ObtenerProcesadas(filtro);
    // Each key found is taken out, so the loop ends as soon as the ticks are restored. A voucher
    // that is no longer in the list loses its tick.
    for (int i = 0; i < procesados_.filas() && !tildados.isEmpty(); ++i)
        if (tildados.removeOne(procesados_.valor(i, clave)))
            procesados_.asignar(i, QStringLiteral("seleccion"), true);
}

// --- CAE requests

// Marks the data module busy and holds the installation's lock of its kind for one run.
class TdmFacturaElectronicaAR::Proceso {
public:
    Proceso(TdmFacturaElectronicaAR& dm, BloqueoCae::Tipo tipo) : dm_(dm), bloqueo_(dm.directorioSalida_, tipo)
    {
        // The order matters: the module's own run is checked first, then the installation's lock,
        // and the mark is set last. If either check throws, the destructor does not run, so the
        // mark of the run already going on is not cleared by the refused one.
        dm.ExigirSinProceso();
        bloqueo_.Exigir();
        dm.enProceso_ = BloqueoCae::Mensaje(tipo);
    }
    // The body clears the mark and the member bloqueo_ is destroyed right after it, so both end
    // with this object, also when the run throws.
    ~Proceso() { dm_.enProceso_.clear(); }
    Proceso(const Proceso&) = delete;
    Proceso& operator=(const Proceso&) = delete;

private:
    TdmFacturaElectronicaAR& dm_;
    BloqueoCae bloqueo_;
};

void TdmFacturaElectronicaAR::ExigirSinProceso() const
{
    // enProceso_ holds the message of the kind of run that set it, so whoever is refused learns
    // what is going on.
    if (EnProceso())
        throw infra::Exception(enProceso_);
}

bool TdmFacturaElectronicaAR::Corrida(BloqueoCae::Tipo tipo, const std::function<bool()>& cuerpo)
{
    const auto recargar = [this, tipo] {
        // The vouchers authorized, and the print and mail counters, without another query by
        // hand; the run's outcome stands whatever this read does.
        try {
            RecargarProcesadas();
        } catch (const std::exception&) {
            // ObtenerProcesadas has logged it.
        }
        // The list must show what the run stored, never the states it started from.
        if (tipo == BloqueoCae::Tipo::Cae && conexion_.abierta())
            AbrirPendientes();
    };
    // A refused start changes nothing, not even the list.
    std::optional<Proceso> proceso(std::in_place, *this, tipo);
    bool resultado = false;
    try {
        resultado = cuerpo();
    } catch (...) {
        // The mark has to go before the reload: AbrirPendientes calls ExigirSinProceso and would
        // throw while the run still counted as active.
        proceso.reset();
        try {
            recargar();
        } catch (const std::exception& e) {
            // The run's error is the one the user must see.
            logfile::EscribirExcepcion(logfile::ltError, kPrefijo + QStringLiteral("AbrirPendientes"), e);
        }
        throw;
    }
    proceso.reset();
    // Unlike in the branch above, there is no earlier error to protect here, so a failure to
    // reopen the pending list reaches the caller.
    recargar();
    return resultado;
}

// Copies the rows in the table's present order. CorrerCAE sorts first for that reason, and the run
// then works on its own list instead of on the table.
std::vector<Comprobante> TdmFacturaElectronicaAR::Pendientes() const
{
    std::vector<Comprobante> lista;
    lista.reserve(size_t(pendientes_.filas()));
    for (int fila = 0; fila < pendientes_.filas(); ++fila)
        lista.push_back(ComprobantePendiente(pendientes_, fila));
    return lista;
}

void TdmFacturaElectronicaAR::AsignarLote(TNvLotProof& lote, const Comprobante& c)
{
    // The lot takes its number from this one voucher: the stored lot or, without one, a number
    // made from the current time.
    lote.set_IdLot(NumeroLote(c.loteDe));
    lote.set_presta_serv(prestaServicios_ ? 1 : 0);
}

std::vector<LineaIva> TdmFacturaElectronicaAR::LineasIva(const QString& tComp, const QString& nComp)
{
    return Operacion(
        conexion_, QStringLiteral("LineasIva"),
        [&] {
            std::vector<LineaIva> lineas;
            // Type and number are bound in that order, as the statement expects them; a row brings
            // the rate's code and then its amount.
            for (const QVariantList& f : conexion_.consultarPreparada(Sentencias().lineasIva(), {tComp, nComp}))
                lineas.push_back({f[0].toInt(), ImporteDe(f[1])});
            return lineas;
        },
        Lineas::SoloExcepcion);
}

// Adds the voucher to the lot and fills it in even when required data is missing. The reasons are
// collected in `rechazo`, which ends empty when there is nothing against sending it, and the
// caller acts on that text. The reference returned is to the proof inside the lot.
TNvProof& TdmFacturaElectronicaAR::AgregarComprobante(TNvLotProof& lote, const Comprobante& c, QString* rechazo)
{
    TNvProof& p = lote.AddProof();
    p.set_tipo_doc(c.tipoDoc);
    // Separators in the document number are dropped; a text without digits is sent as 0.
    p.set_nro_doc(SoloDigitos(c.nroDoc).toLongLong());
    p.set_tipo_cbte(c.tipoCbte);
    p.set_punto_vta(c.puntoVenta);
    p.set_cbt_desde(c.cbtDesde);
    p.set_cbt_hasta(c.cbtHasta);
    p.set_imp_total(c.impTotal.texto());
    p.set_imp_tot_conc(c.impTotConc.texto());
    p.set_imp_neto(c.impNeto.texto());
    p.set_impto_liq(c.imptoLiq.texto());
    // Queried voucher by voucher, because the pending list has no column for this amount.
    p.set_impto_liq_rni(ObtenerIMP_LIQ_RNI(c.tComp, c.nComp, c.alicuotaCliente).texto());
    p.set_imp_op_ex(c.impOpEx.texto());
    p.set_fecha_cbte(FechaAfip(c.fechaCbte));
    p.set_fecha_serv_desde(FechaAfip(c.fechaServDesde));
    p.set_fecha_serv_hasta(FechaAfip(c.fechaServHasta));
    p.set_fecha_venc_pago(FechaAfip(c.fechaVencPago));
    // The book keeps no currency code: local means pesos, any other the installation's one.
    if (c.monedaLocal) {
        p.set_mon_id(QStringLiteral("PES"));
        p.set_mon_cotiz(QStringLiteral("1"));
    } else {
        p.set_mon_id(monedaExtranjera_);
        p.set_mon_cotiz(c.cotizacion.texto());
        p.set_can_mis_mon_ext(QStringLiteral("N"));
    }

    // The authority requires both; a voucher without them is not sent (see CorridaCae).
    QStringList motivos;
    const QString condicion = c.condicionIva.trimmed();
    // No match covers two cases with different remedies: a customer without a condition, and a
    // condition missing from the installation's equivalences. The message below tells them apart.
    if (const std::optional<int> id = condiciones_.Afip(condicion)) {
        p.set_cond_iva_receptor(*id);
    } else {
        // The occasional customer is the voucher's own: its name, or where its data is missing.
        const QString codigo = c.codCliente.trimmed();
        const QString razonSocial = c.razonSocial.trimmed();
        const bool ocasional = codigo == QLatin1String(kClienteOcasional);
        // A customer on file reads as its code followed by its name in parentheses, and the
        // occasional one as "ocasional 000000" with the name the voucher carries. If that name is
        // missing the voucher is cited instead, since that is where the data has to be completed.
        const QString cliente =
            (ocasional ? QStringLiteral("ocasional ") : QString()) + codigo +
            (!razonSocial.isEmpty() ? QStringLiteral(" (%1)").arg(razonSocial)
             : ocasional ? QStringLiteral(" (el comprobante %1 no tiene cargados los datos del cliente ocasional)")
                               .arg(c.Nombre())
                         : QString());
        motivos << (condicion.isEmpty()
                        ? QStringLiteral("El cliente %1 no tiene cargada su condición frente al IVA, que la A.F.I.P. "
                                         "exige en cada comprobante (R.G. 5616).")
                              .arg(cliente)
                        : QStringLiteral("La condición frente al IVA \"%1\" del cliente %2 no figura en "
                                         "CondicionesIvaAfip de la instalación.")
                              .arg(condicion, cliente));
    }
    const std::vector<LineaIva> lineas = LineasIva(c.tComp, c.nComp);
    // The split gets the voucher's net and tax totals besides its lines. What it returns is set on
    // the proof in either case; a text in `problema` is what turns it into a reason not to send.
    const AlicuotasIva::Reparto reparto = alicuotas_.Repartir(lineas, c.impNeto, c.imptoLiq);
    p.set_alicuotas_iva(reparto.alicuotas);
    if (!reparto.problema.isEmpty()) {
        QStringList detalle;
        for (const LineaIva& l : lineas)
            detalle << QStringLiteral("alícuota %1: %2").arg(l.codigo).arg(l.importe.texto());
        motivos << QStringLiteral("Las líneas de IVA del comprobante %1 (%2) no se pueden informar por alícuota: "
                                  "%3.")
                       .arg(c.Nombre(), detalle.join(QStringLiteral("; ")), reparto.problema);
    }
    // A voucher can fail on both its VAT condition and its VAT lines; the reasons are joined so
    // the user sees them together. A caller that passes null does without them.
    if (rechazo)
        *rechazo = motivos.isEmpty() ? QString()
                                     : motivos.join(u' ') + QStringLiteral(" El comprobante no se envió a la A.F.I.P.");
    p.set_Id_Gva12(int(c.idGva12));
    p.set_ID_Gva12DE(int(c.idGva12de));
    return p;
}

bool TdmFacturaElectronicaAR::ObtenerCAE(bool emitir, int& rechazados, const DestinosTalonarios& destinos)
{
    // Set here because a run that is refused never reaches CorrerCAE, where the count is assigned.
    rechazados = 0;
    return Corrida(BloqueoCae::Tipo::Cae, [&] { return CorrerCAE(emitir, rechazados, destinos); });
}

bool TdmFacturaElectronicaAR::ObtenerCAE(bool emitir, int& rechazados)
{
    return ObtenerCAE(emitir, rechazados, DestinosTalonarios::De(talonarios_));
}

bool TdmFacturaElectronicaAR::CorrerCAE(bool emitir, int& rechazados, const DestinosTalonarios& destinos)
{
    CorridaCae corrida(*this, OnProgreso);
    // Reads the member at each call, so a cancel asked for while the run goes on is seen; a value
    // copied here would stay as it was at the start.
    corrida.Cancelada = [this] { return cancelada_; };
    corrida.AvanceEmision = OnEmision;
    // What the run did, also when it stops half-way; a cancel serves only the run it was asked in.
    const auto anotar = qScopeGuard([&] {
        cancelada_ = false;
        // The guard is declared after `corrida` and so runs before it is destroyed, when its
        // counts and results can still be read.
        rechazados = corrida.Rechazados();
        resumen_ = corrida.Resumen();
        resultadosCorrida_ = corrida.Resultados();
    });
    return Operacion(
        conexion_, QStringLiteral("ObtenerCAE"),
        [&] {
            if (pendientes_.filas() < 1)
                throw infra::Exception(QStringLiteral("No existen comprobantes electrónicos para procesar"));
            // Said once, before anything is sent, instead of one rejection per voucher.
            if (!errorBiblioteca_.isEmpty())
                throw infra::Exception(kBibliotecaSinIniciar + errorBiblioteca_);
            // The list stays in the order the run sends it.
            pendientes_.ordenar({QStringLiteral("punto_vta"), QStringLiteral("n_comp")});
            // Taken after the sort, so the vouchers of a point of sale go out by rising number.
            // The authority accepts just the number after its last one, and another order would
            // get good vouchers rejected.
            std::vector<Comprobante> lista = Pendientes();
            std::vector<int> puntosVenta;
            for (const Comprobante& c : lista)
                puntosVenta.push_back(c.puntoVenta);
            // Two stations sending the same numbers would make the authority refuse one of them.
            BloqueoEstaciones estaciones(conexion_);
            // Being declared before `emision`, the stations' lock is destroyed after it, so the
            // points of sale stay taken until the emission has ended.
            estaciones.Tomar(puntosVenta, segundosEsperaEstaciones_, OnEspera);
            // One voucher has nothing to be emitted beside: it spares the thread and its connection.
            const bool enHilo = lista.size() > 1;
            std::optional<EmisionParalela> emision;
            if (emitir)
                emision.emplace(EmisorParalelo(destinos, enHilo), enHilo);
            // The list is moved away here, which is why its size was read earlier for `enHilo`.
            // Without emission the run gets a null pointer and just authorizes.
            corrida.Correr(std::move(lista), emision ? &*emision : nullptr);
            return true;
        },
        Lineas::Completas, [&] { return QStringLiteral(" dllerror (") + corrida.UltimoError() + u')'; });
}

ResultadoAutorizacion TdmFacturaElectronicaAR::LeerResultados(const QString& tComp, const QString& desde,
                                                              const QString& hasta)
{
    ResultadoAutorizacion r;
    QSqlQuery q = conexion_.consultar(Sentencias().estadosRango(tComp, desde, hasta));
    while (q.next()) {
        // The state and the second column are judged together. Whatever is neither authorized nor
        // rejected by the authority counts as not sent, so the three counters add up to the rows
        // read.
        const Situacion s = SituacionDe(q.value(0).toString(), q.value(1).toString());
        if (s == Situacion::Autorizado)
            ++r.autorizados;
        else if (s == Situacion::RechazadoAfip)
            ++r.rechazados;
        else
            ++r.sinEnviar;
    }
    return r;
}

// The common frame of the requests for one voucher and for a range. `filtrar` narrows the pending
// list inside the run, and `armarMensaje` words the outcome after it. Both are called before this
// method returns, so they may capture the caller's arguments by reference.
bool TdmFacturaElectronicaAR::ObtenerCAEFiltrado(
    const QString& tComp, const QString& desde, const QString& hasta, QString& mensaje,
    const std::function<void()>& filtrar, const std::function<QString(const ResultadoAutorizacion&)>& armarMensaje)
{
    mensaje.clear();
    resultado_ = {};
    return Operacion(
        conexion_, QStringLiteral("ObtenerCAE con parametros"),
        [&] {
            // Loading the books, filtering and requesting happen inside one Corrida, so no other
            // run can change the rows between one step and the next. False means that the filter
            // left nothing to send.
            const bool corrida = Corrida(BloqueoCae::Tipo::Cae, [&] {
                // The books are loaded before the filter is applied, and DestinosTalonarios::De
                // reads them below to decide where each one is emitted.
                CargarTalonarioSinControl(false);
                filtrar();
                // Removes the filter however this body ends, including by an exception, and before
                // Corrida opens the pending list again.
                const auto sinFiltro = qScopeGuard([&] { pendientes_.QuitarFiltro(); });
                if (pendientes_.vacio())
                    return false;
                int rechazados = 0;
                return CorrerCAE(true, rechazados, DestinosTalonarios::De(talonarios_));
            });
            // What the user and the caller are told is what the store holds now.
            resultado_ = LeerResultados(tComp, desde, hasta);
            if (corrida) {
                mensaje = armarMensaje(resultado_) + QStringLiteral("\r\n") + resumen_.Texto();
            } else {
                // Equal ends mean a single voucher and choose the singular wording. The ending
                // then depends on the store: if it shows the vouchers as authorized, the message
                // says that they already were.
                const bool uno = desde == hasta;
                mensaje =
                    (uno ? QStringLiteral("El comprobante %1 %2 no está pendiente de autorización").arg(tComp, desde)
                         : QStringLiteral("No hay comprobantes %1 pendientes de autorización desde el número "
                                          "%2 al %3")
                               .arg(tComp, desde, hasta)) +
                    (!resultado_.TodosAutorizados() ? QStringLiteral(".")
                     : uno                          ? QStringLiteral(": ya estaba autorizado.")
                                                    : QStringLiteral(": ya estaban autorizados."));
            }
            return corrida;
        },
        Lineas::SinExcepcion);
}

bool TdmFacturaElectronicaAR::ObtenerCAEComprobante(const QString& tComp, const QString& nComp, QString& mensaje)
{
    return ObtenerCAEFiltrado(
        tComp, nComp, nComp, mensaje, [&] { pendientes_.FiltrarComprobante(tComp, nComp); },
        [&](const ResultadoAutorizacion&) {
            // The run's own outcome for it, as it stored it; what another run stored is read.
            const Comprobante* c = resultadosCorrida_.empty() ? nullptr : &resultadosCorrida_.front();
            // The run's result is used when it is final: authorized with a CAE, or rejected. A
            // voucher that ended in another state, or a run without results, is looked up in the
            // store, where another run may have written the answer.
            QString motivo, cae, estado;
            if (c && ((c->estado == EstadoComprobante::Autorizado && !c->cae.isEmpty()) ||
                      c->estado == EstadoComprobante::Rechazado)) {
                estado = TextoDeEstado(c->estado);
                cae = c->cae;
                motivo = c->motivo;
            } else {
                BuscarResultados(tComp, nComp, motivo, cae, estado);
            }
            if (EstadoDeTexto(estado) == EstadoComprobante::Autorizado)
                return QStringLiteral("Comprobante %1 %2 autorizado.\r\nC.A.E. obtenido %3").arg(tComp, nComp, cae);
            // Still "P": a reason stored by an earlier rejection is not today's.
            if (EstadoDeTexto(estado) != EstadoComprobante::Rechazado)
                motivo = QStringLiteral("la A.F.I.P. no respondió por este comprobante; queda pendiente");
            return QStringLiteral("Comprobante %1 %2 no autorizado.\r\n(%3)\r\nUna vez solucionado el inconveniente "
                                  "ejecute el proceso: Administración de comprobantes electrónicos.")
                .arg(tComp, nComp, motivo);
        });
}

bool TdmFacturaElectronicaAR::ObtenerCAERango(const QString& tComp, const QString& desde, const QString& hasta,
                                              QString& mensaje)
{
    return ObtenerCAEFiltrado(
        tComp, desde, hasta, mensaje, [&] { pendientes_.FiltrarRango(tComp, desde, hasta); },
        [&](const ResultadoAutorizacion& r) {
            if (r.TodosAutorizados())
                return QStringLiteral("Se generaron las facturas desde el número %1 al %2").arg(desde, hasta);
            // One arg call with the six texts fills the markers in a single pass, so a "%" inside
            // a voucher number is not taken for a marker. With five vouchers it could read 3
            // authorized, 1 rejected and 1 not sent.
            return QStringLiteral(
                       "De los %1 comprobantes desde el número %2 al %3 se autorizaron %4, la A.F.I.P. "
                       "rechazó %5 y quedaron sin enviar %6.\r\nLos motivos se consultan en \"Motivo rechazo\" "
                       "del proceso: \r\nAdministración de comprobantes electrónicos")
                .arg(QString::number(r.total()), desde, hasta, QString::number(r.autorizados),
                     QString::number(r.rechazados), QString::number(r.sinEnviar));
        });
}

// --- Tax authority status and last numbers

bool TdmFacturaElectronicaAR::EstadoServidorAfip(QString& texto)
{
    return Operacion(conexion_, QStringLiteral("EstadoServidorAfip"), [&] {
        QString aplicacion, baseDatos, error, autenticacion;
        const bool ok = TNvElectronicSalesAr::FEDummy(aplicacion, baseDatos, error, autenticacion);
        const QString salto = QStringLiteral("\n\r");
        // When the check fails the text is the library's error. The certificate and the stored
        // notices are appended in both cases, as they may explain the failure.
        texto = ok ? QStringLiteral("Servidor de Aplicaciones: ") + aplicacion + salto +
                         QStringLiteral("Servidor de Autenticación: ") + autenticacion + salto +
                         QStringLiteral("Servidor de Base de Datos: ") + baseDatos
                   : error;
        const QString aviso = AvisoCertificado();
        if (!aviso.isEmpty())
            texto += (texto.isEmpty() ? QString() : salto) + aviso;
        // The numbering is checked only when the servers answered, since LeerUltimos makes a
        // request to the authority for each book.
        if (ok) {
            // A numbering that cannot advance is a state of the service for this company.
            try {
                for (const UltimoTalonario& u : LeerUltimos())
                    if (!u.hueco.isEmpty())
                        texto += salto + QStringLiteral("Numeración de %1 (punto de venta %2): %3.")
                                             .arg(u.descripcion.trimmed(), u.sucursal, u.hueco);
            } catch (const std::exception& e) {
                // The servers' state stands on its own; the last numbers dialog tells this failure.
                Escribir(logfile::ltError,
                         kPrefijo + QStringLiteral("EstadoServidorAfip : numeración: ") + infra::MensajeDe(e));
            }
        }
        if (const QStringList eventos = EventosAfip(directorioSalida_).Conocidos(); !eventos.isEmpty())
            texto += (texto.isEmpty() ? QString() : salto) + QStringLiteral("Avisos de la A.F.I.P.:") + salto +
                     eventos.join(salto);
        // The servers' answer alone decides the result; an expired certificate or a blocked
        // numbering appears in the text and leaves it true.
        return ok;
    });
}

QString TdmFacturaElectronicaAR::AvisoCertificado() const
{
    QString certificado, clave, origen;
    // An empty result means no warning. It is also what comes back when the certificate is not
    // configured or its expiry cannot be read.
    if (!TNvElectronicSalesAr::GetXmlConfigFile(certificado, clave, origen) || certificado.trimmed().isEmpty())
        return {};
    // filePath resolves a plain name inside the working folder and leaves an absolute path
    // unchanged.
    const QString archivo = QDir(directorioSalida_).filePath(certificado.trimmed());
    const std::optional<QDateTime> vence = platform::VencimientoCertificado(archivo);
    if (!vence)
        return {};
    const QDateTime local = vence->toLocalTime();
    const QString fecha = local.date().toString(QStringLiteral("dd/MM/yyyy"));
    // Expiry is decided on the exact instant in UTC; the local time serves for the date shown to
    // the user.
    if (*vence <= QDateTime::currentDateTimeUtc())
        return QStringLiteral("El certificado de la A.F.I.P. venció el %1: %2. No se pueden obtener CAE con él: "
                              "renuévelo ante la A.F.I.P. y configure el nuevo en los parámetros de conexión.")
            .arg(fecha, QDir::toNativeSeparators(archivo));
    // Counts calendar days, not spans of 24 hours: at 23:00, a certificate that ends at 01:00 the
    // next day is "en 1 día". Zero is later today, as an expired one has already returned. The day
    // that equals the limit still warns.
    const qint64 dias = QDate::currentDate().daysTo(local.date());
    if (dias > kDiasAvisoCertificado)
        return {};
    const QString cuando = dias == 0   ? QStringLiteral("hoy")
                           : dias == 1 ? QStringLiteral("en 1 día")
                                       : QStringLiteral("en %1 días").arg(dias);
    return QStringLiteral("El certificado de la A.F.I.P. vence el %1 (%2): %3. Renuévelo ante la A.F.I.P. y "
                          "configure el nuevo en los parámetros de conexión antes de esa fecha.")
        .arg(fecha, cuando, QDir::toNativeSeparators(archivo));
}

// Lists what stands between the authority's last number and the next one to send. With `hasta` at
// 0 the walk ends at the first pending voucher; otherwise it ends just before `hasta`. For
// example, after 10, with 12 authorized and 13 pending in the store, it reports 11 as missing and
// 12 as unknown to the authority, and stops at 13.
QString TdmFacturaElectronicaAR::HuecoNumeracion(int talonario, const QString& prefijo, qint64 ultimo, qint64 hasta)
{
    constexpr int kMostrados = 10;
    // Pads to eight digits: prefix "A0001" and 7 give "A000100000007", the layout of the stored
    // numbers, so the query can compare them as text.
    const auto numero = [&](qint64 n) { return prefijo + QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); };
    QStringList bloquean;
    qint64 siguiente = ultimo + 1;
    qint64 cuantos = 0;
    const auto anotar = [&](const QString& texto) {
        // Counts beyond the limit but keeps the first ten texts: with 13 findings, the message
        // ends in "y 3 más".
        if (++cuantos <= kMostrados)
            bloquean << texto;
    };
    // With a fixed end, the voucher being explained is itself the one that waits. Without it a
    // pending one has to be found, or nothing is being held up and the result is empty.
    bool hayPendiente = hasta > 0;
    QSqlQuery q = conexion_.consultar(Sentencias().numerosSiguientes(talonario, numero(ultimo)));
    while (q.next()) {
        const QString nComp = q.value(0).toString().trimmed();
        // The query goes by book, so a number with another letter or point of sale can appear; it
        // does not belong to this sequence.
        if (!nComp.startsWith(prefijo, Qt::CaseInsensitive))
            continue;
        const qint64 n = nComp.mid(prefijo.size()).toLongLong();
        if (hasta > 0 && n >= hasta)
            break;
        // The numbers skipped between the expected and the found one are missing from the
        // database: expecting 11 and finding 14 reports 11, 12 and 13.
        for (; siguiente < n; ++siguiente)
            anotar(numero(siguiente) + QStringLiteral(" (no está en la base de datos)"));
        siguiente = n + 1;
        const QString estado = q.value(1).toString().trimmed().toUpper();
        const EstadoComprobante e = EstadoDeTexto(estado);
        // A rejected voucher counts with the unsent ones: its number has yet to be authorized.
        const bool pendiente =
            e == EstadoComprobante::SinEnviar || e == EstadoComprobante::Enviado || e == EstadoComprobante::Rechazado;
        // Has to come before the test for a null state, because the state is also null when the
        // voucher has no electronic extension.
        if (q.value(2).toInt() == 0) {
            anotar(nComp + QStringLiteral(" (no tiene datos de comprobante electrónico)"));
        } else if (q.value(1).isNull()) {
            anotar(nComp + QStringLiteral(" (sin estado electrónico)"));
        } else if (pendiente && hasta == 0) {
            // This is the next voucher to send. What was noted before it blocks it; if nothing
            // was, the numbering can advance and the result is empty.
            hayPendiente = true;
            break;
        } else if (pendiente) {
            anotar(nComp + QStringLiteral(" (pendiente de autorizar%1)")
                               .arg(estado.isEmpty() ? QString() : QStringLiteral(", en estado \"%1\"").arg(estado)));
        } else if (e == EstadoComprobante::Autorizado) {
            anotar(nComp + QStringLiteral(" (autorizado en la base de datos, pero la A.F.I.P. no lo tiene)"));
        } else {
            anotar(nComp + QStringLiteral(" (en estado \"%1\")").arg(estado));
        }
    }
    // The loop can stop with rows still unread; finish releases the statement before the
    // connection is used again.
    q.finish();
    // Covers the numbers after the last stored one: if the rows end at 12 and `hasta` is 15, 13
    // and 14 are reported too.
    for (; hasta > 0 && siguiente < hasta; ++siguiente)
        anotar(numero(siguiente) + QStringLiteral(" (no está en la base de datos)"));
    if (!hayPendiente || bloquean.isEmpty())
        return {};
    if (cuantos > kMostrados)
        bloquean << QStringLiteral("y %1 más").arg(cuantos - kMostrados);
    return QStringLiteral("la A.F.I.P. tiene autorizado hasta el número %1; antes deben autorizarse o corregirse: %2")
        .arg(numero(ultimo), bloquean.join(QStringLiteral(", ")));
}

QString TdmFacturaElectronicaAR::ExplicarNoEsElSiguiente(const Comprobante& c)
{
    const QString nComp = c.nComp.trimmed();
    qint64 ultimo = 0;
    QString error;
    // An empty text means that there is no explanation to add: the number is too short to hold the
    // prefix and a digit, or the authority did not give its last number.
    if (nComp.size() < 6 || !TNvElectronicSalesAr::FERecuperaLastCMPRequest(c.puntoVenta, c.tipoCbte, ultimo, error))
        return {};
    // "A000100000123" splits into the prefix "A0001", letter and point of sale, and the number
    // 123.
    const QString prefijo = nComp.left(5);
    const qint64 numero = nComp.mid(5).toLongLong();
    if (ultimo >= numero)
        return QStringLiteral(" La A.F.I.P. ya tiene autorizado hasta el número %1%2: este número ya fue usado.")
            .arg(prefijo)
            .arg(ultimo, 8, 10, QLatin1Char('0'));
    // With the number in its right place, the date remains as the cause the message gives.
    if (ultimo + 1 == numero)
        return QStringLiteral(" El número es el siguiente al último autorizado por la A.F.I.P.: el rechazo es por la "
                              "fecha del comprobante (anterior a la del último autorizado, o demasiado lejos de hoy).");
    // Passing the voucher's own number as the end limits the search to what comes before it. The
    // texts returned here begin with a blank, ready to follow another sentence.
    const QString hueco = HuecoNumeracion(c.talonario, prefijo, ultimo, numero);
    return hueco.isEmpty() ? QString() : QStringLiteral(" Para este tipo y punto de venta ") + hueco + u'.';
}

std::vector<TdmFacturaElectronicaAR::UltimoTalonario> TdmFacturaElectronicaAR::LeerUltimos()
{
    struct Libro {
        int talonario, tipo;
        QString sucursal, descripcion, prefijo;
    };
    std::vector<Libro> libros;
    {
        // The books are read completely and the query closed with this block, before the requests
        // to the authority and the queries HuecoNumeracion makes on the same connection.
        QSqlQuery q = conexion_.consultar(Sentencias().talonarios());
        const QSqlRecord r = q.record();
        const auto texto = [&](const char* campo) { return q.value(r.indexOf(QLatin1String(campo))).toString(); };
        while (q.next()) {
            // TIPO "A" with point of sale "1" gives the prefix "A0001", the same five characters
            // ExplicarNoEsElSiguiente cuts from a voucher number.
            const QString sucursal = texto("Sucursal");
            libros.push_back(
                {texto("Talonario").toInt(),
                 TNvElectronicSalesAr::TipoComprobanteAfip(texto("COMPROB").toUpper(), texto("TIPO").toUpper()),
                 sucursal, texto("Descrip"),
                 texto("TIPO").trimmed().toUpper() +
                     QStringLiteral("%1").arg(sucursal.toInt(), 4, 10, QLatin1Char('0'))});
        }
    }
    std::vector<UltimoTalonario> r;
    for (const Libro& l : libros) {
        qint64 ultimo = 0;
        QString error;
        // One book without an answer ends the whole reading, so callers get the full list or an
        // exception, not part of it.
        if (!TNvElectronicSalesAr::FERecuperaLastCMPRequest(l.sucursal.toInt(), l.tipo, ultimo, error))
            throw infra::Exception(error);
        r.push_back({l.sucursal, l.descripcion, ultimo, HuecoNumeracion(l.talonario, l.prefijo, ultimo, 0)});
    }
    return r;
}

bool TdmFacturaElectronicaAR::ObtenerUltimosComprobantes()
{
    return Operacion(conexion_, QStringLiteral("ObtenerUltimosComprobantes"), [&] {
        // Read before the table is emptied, so a failure leaves the rows already shown. The values
        // are then added by position, in the order of columnasUltimosComprobantes.
        const std::vector<UltimoTalonario> ultimos = LeerUltimos();
        ultimos_.vaciar();
        for (const UltimoTalonario& u : ultimos)
            ultimos_.agregar({u.sucursal, u.descripcion, u.ultimo, u.hueco});
        return true;
    });
}

}  // namespace store
