#include "store/dmFacturaElectronicaAR.h"

#include "infra/Excepciones.h"
#include "log/LogFile.h"
#include "store/Tablas.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <type_traits>

namespace store {

namespace {

using infra::Dialecto;
using logfile::Escribir;

const QString kPrefijo = QStringLiteral("TdmFacturaElectronicaAR.");
constexpr int kLargoMotivo = 1000;  // gva12de.mo_rechazo

QString mensajeDe(const std::exception& e)
{
    const auto* propia = dynamic_cast<const infra::Exception*>(&e);
    return propia ? propia->message() : QString::fromUtf8(e.what());
}

enum class Lineas { Completas, SoloExcepcion, SinExcepcion };

// The frame of every operation with a log name: INICIO and SALIDA around it; on an
// exception a #EXCEP line, the connection's transaction rolled back, and the exception
// raised again.
template <class F>
auto marco(infra::Conexion& conexion, const QString& nombre, F&& cuerpo, Lineas lineas = Lineas::Completas,
           const std::function<QString()>& detalle = {}) -> decltype(cuerpo())
{
    const QString texto = kPrefijo + nombre;
    if (lineas != Lineas::SoloExcepcion)
        Escribir(logfile::ltStart, texto);
    try {
        if constexpr (std::is_void_v<decltype(cuerpo())>) {
            cuerpo();
            if (lineas != Lineas::SoloExcepcion)
                Escribir(logfile::ltDown, texto);
        } else {
            auto resultado = cuerpo();
            if (lineas != Lineas::SoloExcepcion)
                Escribir(logfile::ltDown, texto);
            return resultado;
        }
    } catch (const std::exception& e) {
        if (lineas != Lineas::SinExcepcion)
            Escribir(logfile::ltError, texto + u':' + mensajeDe(e) + (detalle ? detalle() : QString()));
        if (conexion.enTransaccion()) {
            try {
                conexion.deshacerTransaccion();
            } catch (...) {
                // The first error is the one the user must see.
            }
        }
        throw;
    }
}

// Two hexadecimal digits per character; a pair that is not hexadecimal gives code 0.
QString decodificarClave(const QString& hex)
{
    QString r;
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
    if (texto.at(largo - 1).isHighSurrogate())
        --largo;
    return texto.left(largo);
}

}  // namespace

TdmFacturaElectronicaAR::TdmFacturaElectronicaAR(const infra::TEdicion* edicion, QObject* parent)
    : QObject(parent),
      talonarios_(columnasTalonarios()),
      ultimos_(columnasUltimosComprobantes()),
      lookupCliente_(columnasLookupCliente()),
      lookupVendedor_(columnasLookupVendedor()),
      lookupTipoComp_(columnasLookupTipoComp()),
      lookupTalonario_(columnasLookupTalonario())
{
    if (edicion)
        AplicarEdicion(*edicion);
    else
        AplicarEdicion(infra::TEdicion(infra::TFormatos(infra::TFormatos::Decimales{}, 0)));
}

TdmFacturaElectronicaAR::~TdmFacturaElectronicaAR() = default;

TdmFacturaElectronicaAR& TdmFacturaElectronicaAR::Instancia()
{
    static QPointer<TdmFacturaElectronicaAR> instancia;
    if (!instancia)
        instancia = new TdmFacturaElectronicaAR(nullptr, QCoreApplication::instance());
    return *instancia;
}

void TdmFacturaElectronicaAR::AplicarEdicion(const infra::TEdicion& edicion)
{
    for (ModeloDatos* m : {static_cast<ModeloDatos*>(&pendientes_), static_cast<ModeloDatos*>(&procesados_),
                           &talonarios_, &ultimos_, &lookupCliente_, &lookupVendedor_, &lookupTipoComp_,
                           &lookupTalonario_})
        m->AplicarFormatos(edicion);
}

QSqlQuery TdmFacturaElectronicaAR::Consultar(const QString& sql, bool altaPrecision)
{
    return conexion_.consultar(sql, altaPrecision);
}

// --- Start-up, books, lookups and company parameters

void TdmFacturaElectronicaAR::Inicializar(const QString& directorioSistema, const QString& directorioTrabajo,
                                          const QString& nombreEmpresa)
{
    // The connection runs "set dateformat dmy" itself on SQL Server as it opens.
    conexion_.abrir(cadenaConexion_);
    ObtenerCuitEmpresa();
    Q_UNUSED(directorioSistema);
    Q_UNUSED(nombreEmpresa);
    directorioSalida_ = directorioTrabajo;
    if (!directorioSalida_.endsWith(u'/') && !directorioSalida_.endsWith(QDir::separator()))
        directorioSalida_ += QDir::separator();
    ObtenerLookupCliente();
    ObtenerLookupVendedores();
    ObtenerLookupTipoComprobante();
    ObtenerLookupTalonario();
}

void TdmFacturaElectronicaAR::CargarTalonario(bool procesados)
{
    marco(conexion_, QStringLiteral("CargarTalonario"), [&] {
        QStringList libros;
        const auto anotar = [&](const QVariant& talonario) {
            const QString t = talonario.toString();
            if (!libros.contains(t))
                libros << t;
        };
        if (procesados) {
            for (int i = 0; i < procesados_.filas(); ++i)
                if (procesados_.Seleccionado(i))
                    anotar(procesados_.valor(i, QStringLiteral("talonario")));
        } else {
            for (int i = 0; i < pendientes_.filas(); ++i)
                anotar(pendientes_.valor(i, QStringLiteral("talonario")));
        }
        talonarios_.vaciar();
        QSqlQuery q = Consultar(Sentencias().talonarios());
        bool hayLibros = false;
        const Dialecto& d = conexion_.dialecto();
        while (q.next()) {
            hayLibros = true;
            const QSqlRecord r = q.record();
            if (!libros.contains(q.value(r.indexOf(QStringLiteral("Talonario"))).toString()))
                continue;
            ModeloDatos::Fila fila;
            for (const Columna& c : talonarios_.columnas())
                fila.push_back(LeerCampo(q.value(r.indexOf(c.campo.nombre)), c.campo.tipo, d));
            talonarios_.agregar(std::move(fila));
        }
        if (!hayLibros)
            throw infra::Exception(QStringLiteral("No existen talonarios electrónicos"));
    });
}

bool TdmFacturaElectronicaAR::AbrirLookup(const QString& nombre, ModeloDatos& lookup, const QString& sql)
{
    return marco(conexion_, nombre, [&] {
        lookup.vaciar();
        QSqlQuery q = Consultar(sql);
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
    marco(conexion_, QStringLiteral("ObtenerCuitEmpresa"), [&] {
        QSqlQuery q = Consultar(Sentencias().empresa());
        if (!q.next())
            throw infra::Exception(QStringLiteral("No existen registros en la tabla de parámetros de ventas"));
        const QSqlRecord r = q.record();
        const auto texto = [&](const char* campo) { return q.value(r.indexOf(QLatin1String(campo))).toString(); };
        cuit_ = SoloDigitos(texto("cuit")).toLongLong();
        servidorSmtp_ = texto("serv_smtp");
        usuarioMail_ = texto("usu_mail");
        claveMail_ = decodificarClave(texto("clave_mail"));
        cuerpoMail_ = texto("cuer_mail");
        asuntoMail_ = texto("asun_mail");
        origenMail_ = texto("ori_mail");
        prestaServicios_ = q.value(r.indexOf(QStringLiteral("presta_serv"))).toBool();
        autenticaSmtp_ = q.value(r.indexOf(QStringLiteral("auten_smtp"))).toBool();
    });
}

double TdmFacturaElectronicaAR::ObtenerIMP_LIQ_RNI(const QString& tComp, const QString& nComp, int alicuota)
{
    return marco(conexion_, QStringLiteral("ObtenerIMP_LIQ_RNI"), [&] {
        QSqlQuery q = Consultar(Sentencias().impLiqRni(tComp, nComp, alicuota));
        return q.next() ? q.value(0).toDouble() : 0.0;
    });
}

// --- Pending vouchers and state updates

void TdmFacturaElectronicaAR::AbrirPendientes()
{
    pendientes_.vaciar();
    QSqlQuery q = Consultar(Sentencias().pendientes(), true);
    pendientes_.cargar(q, conexion_.dialecto());
}

bool TdmFacturaElectronicaAR::ProcesarComprobante(int idGva12de, qint64 lote)
{
    return marco(conexion_, QStringLiteral("ProcesarComprobante"), [&] {
        conexion_.ejecutar(Sentencias().procesarComprobante(idGva12de, lote));
        return true;
    });
}

bool TdmFacturaElectronicaAR::GrabarResultadosProcesados(int idGva12, int idGva12de, qint64 lote,
                                                         const QDateTime& vencimiento, const QString& resultado,
                                                         const QString& observacion, const QString& motivo,
                                                         const QString& cae)
{
    return marco(conexion_, QStringLiteral("GrabarResultadosProcesados"), [&] {
        const SentenciasComprobantes s = Sentencias();
        conexion_.iniciarTransaccion();
        // SQL Server refuses a text longer than its column and the run would stop there.
        conexion_.ejecutar(s.resultadoGva12de(resultado, recortar(motivo, kLargoMotivo), observacion, lote, idGva12de));
        conexion_.ejecutar(s.resultadoGva12(cae, vencimiento.date(), idGva12));
        conexion_.confirmarTransaccion();
        return true;
    });
}

bool TdmFacturaElectronicaAR::BuscarResultados(const QString& tComp, const QString& nComp, QString& motivo,
                                               QString& cae, QString& estado)
{
    return marco(
        conexion_, QStringLiteral("BuscarResultados"),
        [&] {
            QSqlQuery q = Consultar(Sentencias().buscarResultados(tComp, nComp));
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
    if (!loteDe.isNull() && loteDe.toDouble() != 0) {
        bool ok = false;
        const qint64 n = loteDe.toString().toLongLong(&ok);
        return ok ? n : qint64(loteDe.toDouble());
    }
    const qint64 dias = QDate(1899, 12, 30).daysTo(ahora.date());
    const qint64 ms = ahora.time().msecsSinceStartOfDay();
    // A day is 1,000,000 units of 86.4 ms.
    return dias * 1000000 + ms * 10 / 864;
}

QString TdmFacturaElectronicaAR::SoloDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

QString TdmFacturaElectronicaAR::FechaAfip(const QVariant& fecha)
{
    const QDate d = fecha.isNull() ? QDate(1899, 12, 30) : fecha.toDateTime().date();
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// --- Authorized vouchers

QString TdmFacturaElectronicaAR::ArmarFiltroProcesadas(const FiltroProcesadas& filtro) const
{
    return Sentencias().filtroProcesadas(filtro);
}

QString TdmFacturaElectronicaAR::ArmarConsultaProcesadas(const QString& condiciones) const
{
    const QString sql = Sentencias().procesadas(condiciones);
    Escribir(logfile::ltAudit, QStringLiteral("SQL: ") + sql);
    return sql;
}

bool TdmFacturaElectronicaAR::ObtenerProcesadas(const FiltroProcesadas& filtro)
{
    return marco(conexion_, QStringLiteral("ObtenerProcesadas"), [&] {
        procesados_.vaciar();
        QSqlQuery q = Consultar(ArmarConsultaProcesadas(ArmarFiltroProcesadas(filtro)), true);
        procesados_.Cargar(q, conexion_.dialecto());
        return true;
    });
}

}  // namespace store
