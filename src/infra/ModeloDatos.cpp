/*
 * Keeps the rows of a query or of single additions in compact typed cells, column by column, and
 * shows them as a Qt table. Values read from a query pass through LeerCampo and calcular, then
 * anexar and poner pack them; celda unpacks them for the callers. vista_ lists the stored row
 * behind each visible one, so filtering and sorting rebuild that list and leave the cells where
 * they are. A load can go on in portions while the model is in use, but it must end before a row
 * is added, a filter set or an order chosen, and those methods finish it themselves.
 */
#include "infra/ModeloDatos.h"

#include "infra/Excepciones.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstring>
#include <limits>

namespace infra {

namespace {

using Tipo = CampoDatos::Tipo;

constexpr int kDecimales = 4;

// Adds one unit in the last place of a string of digits.
QString sumarUno(QString digitos)
{
    for (int i = digitos.size() - 1; i >= 0; --i) {
        if (digitos[i] != u'9') {
            digitos[i] = QChar(digitos[i].unicode() + 1);
            return digitos;
        }
        digitos[i] = u'0';
    }
    // Only nines, or nothing at all, reach this point, so the result is one digit longer: "999"
    // becomes "1000".
    return u'1' + digitos;
}

// "[-]digits[.digits]" rounded half away from zero; false for any other text.
bool redondearTexto(const QString& texto, QString& resultado)
{
    QString s = texto.trimmed();
    const bool negativo = s.startsWith(u'-');
    if (negativo || s.startsWith(u'+'))
        s.remove(0, 1);
    const int punto = s.indexOf(u'.');
    QString entero = punto < 0 ? s : s.left(punto);
    QString fraccion = punto < 0 ? QString() : s.mid(punto + 1);
    // One side of the point may be missing, so ".5" and "5." pass, but a lone point or an empty
    // text does not.
    if (entero.isEmpty() && fraccion.isEmpty())
        return false;
    for (const QString* parte : {&entero, &fraccion})
        for (const QChar c : *parte)
            if (c < u'0' || c > u'9')
                return false;
    if (fraccion.size() > kDecimales) {
        const bool sube = fraccion[kDecimales] >= u'5';
        fraccion.truncate(kDecimales);
        if (sube) {
            // Both parts are joined so that the carry can cross the point, and cut again from the
            // right because the text may have grown: "1.99995" gives "19999", then "20000", which
            // splits into "2" and "0000" and ends as "2".
            const QString todo = sumarUno(entero + fraccion);
            entero = todo.left(todo.size() - kDecimales);
            fraccion = todo.right(kDecimales);
        }
    }
    while (fraccion.endsWith(u'0'))
        fraccion.chop(1);
    while (entero.size() > 1 && entero.startsWith(u'0'))
        entero.remove(0, 1);
    if (entero.isEmpty())
        entero = QStringLiteral("0");
    resultado = entero;
    if (!fraccion.isEmpty())
        resultado += u'.' + fraccion;
    // A small negative that rounds to nothing loses its sign: "-0.00001" gives "0".
    if (negativo && resultado != u"0")
        resultado.prepend(u'-');
    return true;
}

bool esEntero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool esNumero(const QVariant& v)
{
    return esEntero(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool menor(const QVariant& a, const QVariant& b)
{
    // Nulls go before other values, and two nulls count as equal, so the next sort field decides
    // between them.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    if (esNumero(a) && esNumero(b))
        return a.toDouble() < b.toDouble();
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
}

// How a stored value is kept; Otro keeps the QVariant as it came.
enum Clase : quint8 { Nulo, Texto, Entero, Doble, Logico, FechaLocal, FechaUtc, Decimal, Otro };
static_assert(Nulo == 0, "a new block's cells, all zero, read as null");

constexpr qint64 kMsDia = 86400000;
// The largest such day in milliseconds is near 8.64 * 10^15, well inside a qint64.
constexpr qint64 kMaximoDia = 100000000;  // Julian days of a local date kept in milliseconds
constexpr qint64 kEscalaDecimal = 10000;  // 10^kDecimales
constexpr int kMaximoEnteros = 14;        // digits that fit in a qint64 of ten-thousandths

// The value of a text exactly as TextoDecimal writes it ("-12.5", "0", "7.0001"), in
// ten-thousandths; false for any other text, which is then kept as it is.
bool leerDecimal(const QString& texto, qint64& resultado)
{
    const qsizetype n = texto.size();
    const QChar* p = texto.constData();
    qsizetype i = 0;
    const bool negativo = n > 0 && p[0] == u'-';
    if (negativo)
        ++i;
    const qsizetype inicio = i;
    qint64 entero = 0;
    for (; i < n && p[i] >= u'0' && p[i] <= u'9'; ++i)
        entero = entero * 10 + (p[i].unicode() - u'0');
    const qsizetype digitos = i - inicio;
    // Texts such as "007" are refused because escribirDecimal would give them back as "7": a cell
    // must return the very text it was given.
    if (digitos == 0 || digitos > kMaximoEnteros || (digitos > 1 && p[inicio] == u'0'))
        return false;
    qint64 fraccion = 0;
    int decimales = 0;
    if (i < n) {
        if (p[i] != u'.')
            return false;
        for (++i; i < n && p[i] >= u'0' && p[i] <= u'9' && decimales < kDecimales; ++i, ++decimales)
            fraccion = fraccion * 10 + (p[i].unicode() - u'0');
        // Refuses what the writer never produces: a fifth decimal, a point with nothing after it,
        // or a closing zero as in "1.50".
        if (i < n || decimales == 0 || p[n - 1] == u'0')
            return false;
    }
    // Brings the decimals to four places: in "12.5" the 5 becomes 5000 and the result is 125000.
    for (int d = decimales; d < kDecimales; ++d)
        fraccion *= 10;
    resultado = entero * kEscalaDecimal + fraccion;
    if (negativo) {
        // "-0" would come back as "0", so it stays a text.
        if (resultado == 0)
            return false;
        resultado = -resultado;
    }
    return true;
}

QString escribirDecimal(qint64 valor)
{
    // The negation is done unsigned because the lowest qint64 has no positive counterpart.
    const quint64 absoluto = valor < 0 ? 0 - quint64(valor) : quint64(valor);
    QString texto = QString::number(absoluto / kEscalaDecimal);
    if (const quint64 fraccion = absoluto % kEscalaDecimal) {
        // The zeros on the left hold the decimals in place: 70001 leaves a fraction of 1, written
        // "0001", and the text is "7.0001".
        QString decimales = QString::number(fraccion).rightJustified(kDecimales, u'0');
        while (decimales.endsWith(u'0'))
            decimales.chop(1);
        texto += u'.' + decimales;
    }
    if (valor < 0)
        texto.prepend(u'-');
    return texto;
}

}  // namespace

QString TextoDecimal(const QVariant& valor)
{
    if (valor.isNull())
        return QString();
    // Whole numbers need no rounding and skip the qint64 limit of the decimal form.
    if (esEntero(valor))
        return valor.toString();
    // Most amounts come from the driver already so written: a list of many rows reads them
    // without making them again.
    if (valor.typeId() == QMetaType::QString) {
        const QString texto = valor.toString();
        qint64 decimal = 0;
        if (leerDecimal(texto, decimal))
            return texto;
    }
    QString r;
    // A double does not take this way, since its text may carry an exponent. It is written below
    // with six fixed decimals and then rounded to four, so 0.1 + 0.2 gives "0.3". Texts with an
    // exponent also end up there, as "1e3" does, giving "1000".
    if (valor.typeId() != QMetaType::Double && redondearTexto(valor.toString(), r))
        return r;
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (ok && redondearTexto(QString::number(d, 'f', kDecimales + 2), r))
        return r;
    // What cannot be read as a number is handed back as text, unchanged.
    return valor.toString();
}

QVariant LeerCampo(const QVariant& valor, Tipo tipo, const Dialecto& dialecto)
{
    // A null of whatever type becomes an invalid QVariant, which poner stores as a plain Nulo
    // cell.
    if (valor.isNull())
        return QVariant();
    switch (tipo) {
    case Tipo::Texto:
        return valor.toString();
    case Tipo::Entero:
        return valor.toLongLong();
    case Tipo::Flotante:
        return valor.toDouble();
    case Tipo::Decimal:
        return TextoDecimal(valor);
    case Tipo::Booleano:
        return valor.toBool();
    case Tipo::Fecha:
    case Tipo::FechaHora: {
        // Dates the driver already typed need no help from the dialect; a bare date becomes a date
        // and time, so both kinds of date field hold QDateTime.
        if (valor.typeId() == QMetaType::QDateTime || valor.typeId() == QMetaType::QDate)
            return valor.toDateTime();
        const QVariant leido = dialecto.leerValor(valor, TipoCampo::FechaHora);
        return leido.isNull() ? QVariant() : QVariant(leido.toDateTime());
    }
    }
    return valor;
}

QVariant LeerCampo(const QVariant& valor, const Columna& columna, const Dialecto& dialecto)
{
    // The oem mark wins over the declared type: such a column yields what textoOem makes of its
    // text. Nulls go on to the other overload.
    if (columna.oem && !valor.isNull())
        return dialecto.textoOem(valor.toString());
    return LeerCampo(valor, columna.campo.tipo, dialecto);
}

// What a load needs between one portion and the next. The dialect is held by reference, so it must
// outlive the load.
struct ModeloDatos::Carga {
    QSqlQuery consulta;
    const Dialecto& dialecto;
    std::vector<std::pair<int, int>> mapa;  // query column, field
};

// diseno_ keeps the fields as declared, while columnas_ is the working copy that receives the
// masks. datos_ has one cell store per column, in the same order.
ModeloDatos::ModeloDatos(std::vector<Columna> columnas, QObject* parent)
    : QAbstractTableModel(parent), diseno_(std::move(columnas)), columnas_(diseno_), datos_(columnas_.size())
{}

// Defined here, where Carga is a complete type, because destroying carga_ needs it.
ModeloDatos::~ModeloDatos() = default;

// The inverse of poner. `dato` is a stored row, not a visible one: callers translate through
// vista_ first. The class of the cell tells whether its 64 bits are the value itself or a position
// in textos or otros.
QVariant ModeloDatos::celda(size_t dato, size_t columna) const
{
    const Celdas& c = datos_[columna];
    const Bloque& b = *c.bloques[dato / kFilasBloque];
    const qint64 d = b.dato[dato % kFilasBloque];
    switch (b.clase[dato % kFilasBloque]) {
    case Nulo:
        return QVariant();
    case Texto:
        return c.textos[size_t(d)];
    case Entero:
        return d;
    case Doble: {
        double numero;
        // The cell holds the bits of the double, not a number converted to an integer, so they are
        // copied back untouched.
        std::memcpy(&numero, &d, sizeof numero);
        return numero;
    }
    case Logico:
        return d != 0;
    case FechaLocal:
        return QDateTime(QDate::fromJulianDay(d / kMsDia), QTime::fromMSecsSinceStartOfDay(int(d % kMsDia)));
    case FechaUtc:
        return QDateTime::fromMSecsSinceEpoch(d, Qt::UTC);
    case Decimal:
        return escribirDecimal(d);
    default:
        return c.otros[size_t(d)];
    }
}

// Packs a value into its cell. The row's block must exist already, which anexar sees to. Texts may
// be shared by several cells, so a replaced text is left in textos and the cell is pointed
// elsewhere; changing the entry in place would alter the other cells too.
void ModeloDatos::poner(size_t dato, size_t columna, const QVariant& v)
{
    Celdas& c = datos_[columna];
    Bloque& b = *c.bloques[dato / kFilasBloque];
    quint8& clase = b.clase[dato % kFilasBloque];
    qint64& d = b.dato[dato % kFilasBloque];
    const auto otro = [&] {
        // A value of another kind takes the place of the one it replaces, if there was one.
        if (clase == Otro) {
            // An entry of otros belongs to a single cell, so it can be overwritten, and repeated
            // changes do not make the list grow.
            c.otros[size_t(d)] = v;
            return;
        }
        clase = Otro;
        d = qint64(c.otros.size());
        c.otros.push_back(v);
    };
    if (!v.isValid()) {
        clase = Nulo;
        return;
    }
    // A typed null (as a driver hands a NULL over) stays as it came.
    if (v.isNull())
        return otro();
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString texto = v.toString();
        // Null and empty texts are equal to a hash: a null one is kept as it came.
        if (texto.isNull())
            return otro();
        qint64 decimal = 0;
        // Only decimal fields try the compact form. A text that leerDecimal refuses falls through
        // and is stored as text, character for character.
        if (columnas_[columna].campo.tipo == Tipo::Decimal && leerDecimal(texto, decimal)) {
            clase = Decimal;
            d = decimal;
            return;
        }
        // Equal texts of a column share one entry: the hash gives the position of the first one in
        // textos.
        if (c.internar) {
            const auto hallado = c.repetidos.constFind(texto);
            if (hallado != c.repetidos.cend()) {
                clase = Texto;
                d = *hallado;
                return;
            }
            // A field whose texts do not repeat stops looking.
            constexpr qsizetype kMaximoRepetidos = 2048;
            if (c.repetidos.size() < kMaximoRepetidos) {
                c.repetidos.insert(texto, qint64(c.textos.size()));
            } else {
                // Only the lookup is dropped; cells already stored keep pointing to valid
                // positions of textos.
                c.internar = false;
                c.repetidos = QHash<QString, qint64>();
            }
        }
        clase = Texto;
        d = qint64(c.textos.size());
        c.textos.push_back(texto);
        return;
    }
    case QMetaType::LongLong:
        clase = Entero;
        d = v.toLongLong();
        return;
    case QMetaType::Double: {
        const double numero = v.toDouble();
        clase = Doble;
        std::memcpy(&d, &numero, sizeof numero);
        return;
    }
    case QMetaType::Bool:
        clase = Logico;
        d = v.toBool() ? 1 : 0;
        return;
    case QMetaType::QDateTime: {
        const QDateTime fecha = v.toDateTime();
        const qint64 dia = fecha.date().toJulianDay();
        // Days from zero upwards keep the sum below non-negative, so that celda can split it again
        // by division and remainder. Times with another offset or zone are kept whole in otros.
        if (fecha.isValid() && dia >= 0 && dia < kMaximoDia &&
            (fecha.timeSpec() == Qt::LocalTime || fecha.timeSpec() == Qt::UTC)) {
            // A local time is kept as its date and time: its instant would cost a look at the
            // time zone for each value.
            if (fecha.timeSpec() == Qt::LocalTime) {
                clase = FechaLocal;
                d = dia * kMsDia + fecha.time().msecsSinceStartOfDay();
            } else {
                clase = FechaUtc;
                d = fecha.toMSecsSinceEpoch();
            }
            return;
        }
        return otro();
    }
    // Other types, a plain Int among them, are kept as they came, so celda returns the same type
    // that was stored.
    default:
        return otro();
    }
}

void ModeloDatos::anexar(const Fila& fila)
{
    // All columns gain a block together at every multiple of kFilasBloque, so one division finds a
    // row's block in whichever column. A row shorter than the columns leaves the rest null.
    if (totalFilas_ % kFilasBloque == 0)
        for (Celdas& c : datos_)
            c.bloques.push_back(std::make_unique<Bloque>());
    // A new block's cells are null already.
    for (size_t c = 0; c < datos_.size() && c < fila.size(); ++c)
        if (fila[c].isValid())
            poner(totalFilas_, c, fila[c]);
    // Counted last, because until here totalFilas_ is the position of the row being written.
    ++totalFilas_;
}

// Unpacks a whole stored row, as the filter expects it.
ModeloDatos::Fila ModeloDatos::fila(size_t dato) const
{
    Fila f(datos_.size());
    for (size_t c = 0; c < datos_.size(); ++c)
        f[c] = celda(dato, c);
    return f;
}

// Drops the data together with the pending load, the filter and the order. It emits nothing, so
// callers wrap it in a model reset.
void ModeloDatos::borrarDatos()
{
    carga_.reset();
    for (Celdas& c : datos_)
        c = Celdas();
    totalFilas_ = 0;
    vista_.clear();
    filtro_ = nullptr;
    orden_.clear();
}

void ModeloDatos::AplicarFormatos(const TEdicion& edicion)
{
    // Starts from the declared fields each time: applying the formats replaces the keywords with
    // masks, and a second call with other formats needs the keywords again.
    columnas_ = diseno_;
    for (Columna& c : columnas_)
        edicion.AplicarFormato(c.campo);
    // With no visible rows the last index would be row -1.
    if (!vista_.empty())
        emit dataChanged(index(0, 0), index(filas() - 1, columnCount() - 1));
}

int ModeloDatos::indice(const QString& campo) const
{
    // Callers mostly spell a field as it is declared, and walking many rows they ask for it
    // once per row: the exact comparison is the cheap one.
    for (size_t i = 0; i < columnas_.size(); ++i)
        if (columnas_[i].campo.nombre == campo)
            return int(i);
    for (size_t i = 0; i < columnas_.size(); ++i)
        if (columnas_[i].campo.nombre.compare(campo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int ModeloDatos::columnaObligatoria(const QString& campo) const
{
    const int i = indice(campo);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("No se encuentra el campo '%1'.").arg(campo));
    return i;
}

QVariant ModeloDatos::valor(int fila, const QString& campo) const
{
    const int c = columnaObligatoria(campo);
    if (fila < 0 || fila >= filas())
        throw EDatabaseError(QStringLiteral("No hay un registro %1.").arg(fila));
    // `fila` counts visible rows; vista_ turns it into the stored one.
    return celda(size_t(vista_[fila]), size_t(c));
}

void ModeloDatos::asignar(int fila, const QString& campo, const QVariant& v)
{
    const int c = columnaObligatoria(campo);
    if (fila < 0 || fila >= filas())
        throw EDatabaseError(QStringLiteral("No hay un registro %1.").arg(fila));
    // The view is not rebuilt here, so the row keeps its place even when the new value would sort
    // or filter differently.
    poner(size_t(vista_[fila]), size_t(c), v);
    emit dataChanged(index(fila, c), index(fila, c));
}

void ModeloDatos::vaciar()
{
    beginResetModel();
    borrarDatos();
    endResetModel();
}

void ModeloDatos::agregar(Fila fila)
{
    // The pending rows come in first, so the new one is stored after them.
    terminarCarga();
    fila.resize(columnas_.size());
    anexar(fila);
    // A row the filter rejects is stored all the same and appears once the filter changes.
    if (filtro_ && !filtro_(fila))
        return;
    beginInsertRows({}, filas(), filas());
    // The new row is shown at the end, whatever the order in force.
    vista_.push_back(int(totalFilas_) - 1);
    endInsertRows();
}

void ModeloDatos::cargar(QSqlQuery& consulta, const Dialecto& dialecto, const QHash<QString, QString>& alias)
{
    // With no practical limit on rows, the whole result is read at once. The caller's query is
    // moved away and should not be used afterwards.
    empezarCarga(std::move(consulta), dialecto, std::numeric_limits<int>::max(), alias);
}

void ModeloDatos::empezarCarga(QSqlQuery consulta, const Dialecto& dialecto, int filas,
                               const QHash<QString, QString>& alias)
{
    beginResetModel();
    borrarDatos();
    try {
        const QSqlRecord registro = consulta.record();
        std::vector<std::pair<int, int>> mapa;
        for (int i = 0; i < registro.count(); ++i) {
            const QString nombre = registro.fieldName(i);
            int c = -1;
            // The alias maps a query column to a field and goes before the column's own name,
            // which is tried only when the alias finds no field. Columns that match nothing are
            // ignored, and if two match the same field the later one wins.
            for (auto a = alias.begin(); a != alias.end() && c < 0; ++a)
                if (a.key().compare(nombre, Qt::CaseInsensitive) == 0)
                    c = indice(a.value());
            if (c < 0)
                c = indice(nombre);
            if (c >= 0)
                mapa.emplace_back(i, c);
        }
        carga_.reset(new Carga{std::move(consulta), dialecto, std::move(mapa)});
        // leer says true when it filled the quota, even if no row is left: 100 rows asked for out
        // of exactly 100 leave the load open, and the next seguirCarga finds the end. A load that
        // ends here emits no cargaTerminada.
        if (!leer(filas))
            carga_.reset();
    } catch (...) {
        // The reset has to be closed before the error leaves, or the attached views would stay
        // waiting for it.
        borrarDatos();
        endResetModel();
        throw;
    }
    reconstruirVista();
    endResetModel();
}

// Reads up to `filas` more rows and tells whether the load is still open; with no load pending it
// returns false at once.
bool ModeloDatos::seguirCarga(int filas)
{
    if (!carga_)
        return false;
    const size_t antes = totalFilas_;
    bool quedan = false;
    try {
        quedan = leer(filas);
    } catch (...) {
        // Half a list would pass for the whole of it.
        vaciar();
        emit cargaTerminada();
        throw;
    }
    // While a load goes on there is neither filter nor order: the new rows go at the end.
    if (totalFilas_ > antes) {
        // The view shows all stored rows during a load, so `antes` is also the first visible row
        // to insert.
        beginInsertRows({}, int(antes), int(totalFilas_) - 1);
        for (size_t i = antes; i < totalFilas_; ++i)
            vista_.push_back(int(i));
        endInsertRows();
    }
    // A slot run by endInsertRows may have ended the load already, hence the second look at
    // carga_.
    if (!quedan && carga_) {
        carga_.reset();
        emit cargaTerminada();
    }
    return quedan;
}

void ModeloDatos::terminarCarga()
{
    while (seguirCarga(std::numeric_limits<int>::max())) {
    }
}

// True when `filas` rows were read, false when the query gave no more before that.
bool ModeloDatos::leer(int filas)
{
    Fila fila(columnas_.size());
    for (int leidas = 0; leidas < filas; ++leidas) {
        if (!carga_->consulta.next())
            return false;
        // The same row is reused, so it is cleared first: fields the query does not supply would
        // otherwise keep the previous row's values.
        std::fill(fila.begin(), fila.end(), QVariant());
        for (const auto& [origen, destino] : carga_->mapa)
            fila[destino] = LeerCampo(carga_->consulta.value(origen), columnas_[destino], carga_->dialecto);
        // Runs on the row once its fields are read and before it is stored.
        calcular(fila);
        anexar(fila);
    }
    return true;
}

void ModeloDatos::filtrar(Filtro filtro)
{
    // seguirCarga appends rows without asking the filter, so the load must be over before there is
    // one.
    terminarCarga();
    beginResetModel();
    filtro_ = std::move(filtro);
    reconstruirVista();
    endResetModel();
}

void ModeloDatos::ordenar(const QStringList& campos)
{
    // Names are checked before a signal goes out: an unknown field throws while the model is
    // untouched, and reconstruirVista can then use indice without checking it.
    for (const QString& campo : campos)
        columnaObligatoria(campo);
    terminarCarga();
    emit layoutAboutToBeChanged();
    orden_ = campos;
    reconstruirVista();
    emit layoutChanged();
}

// Rebuilds the visible rows from the stored ones, filter first and then order. It emits nothing;
// callers announce the change.
void ModeloDatos::reconstruirVista()
{
    vista_.clear();
    for (size_t i = 0; i < totalFilas_; ++i)
        if (!filtro_ || filtro_(fila(i)))
            vista_.push_back(int(i));
    // Without sort fields the rows stay in the order they were stored.
    if (orden_.isEmpty())
        return;
    // The sort fields' values, read once for all the comparisons.
    std::vector<std::vector<QVariant>> claves;
    for (const QString& campo : std::as_const(orden_)) {
        const size_t c = size_t(indice(campo));
        // Indexed by stored row, as the entries of vista_ are, so the comparison needs no
        // translation. Rows left out by the filter keep an unused null.
        std::vector<QVariant> valores(totalFilas_);
        for (const int i : vista_)
            valores[size_t(i)] = celda(size_t(i), c);
        claves.push_back(std::move(valores));
    }
    // The first field that differs decides, and later ones only break ties. Rows equal in all of
    // them keep their stored order, because the sort is stable.
    std::stable_sort(vista_.begin(), vista_.end(), [&](int a, int b) {
        for (const std::vector<QVariant>& valores : claves) {
            if (menor(valores[size_t(a)], valores[size_t(b)]))
                return true;
            if (menor(valores[size_t(b)], valores[size_t(a)]))
                return false;
        }
        return false;
    });
}

// Cells have no children, so a valid parent has no rows or columns.
int ModeloDatos::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : filas(); }

int ModeloDatos::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columnas_.size()); }

QVariant ModeloDatos::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= filas() || index.column() >= columnCount())
        return QVariant();
    const CampoDatos& campo = columnas_[index.column()].campo;
    const QVariant v = celda(size_t(vista_[index.row()]), size_t(index.column()));
    const bool logico = campo.tipo == Tipo::Booleano;
    switch (role) {
    case Qt::DisplayRole:
        // A logical field shows only its check box, so it has no text here.
        return logico ? QVariant() : QVariant(campo.mostrar(v));
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        return logico ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
        return campo.esNumerico() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return QVariant();
    }
}

bool ModeloDatos::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= filas() || !columnas_[index.column()].editable)
        return false;
    const bool logico = columnas_[index.column()].campo.tipo == Tipo::Booleano;
    QVariant nuevo;
    // Logical fields accept a check state or an edited value, and both are stored as a bool. Roles
    // other than these change nothing and return false.
    if (logico && role == Qt::CheckStateRole)
        nuevo = value.value<Qt::CheckState>() == Qt::Checked;
    else if (role == Qt::EditRole)
        nuevo = logico ? QVariant(value.toBool()) : value;
    else
        return false;
    poner(size_t(vista_[index.row()]), size_t(index.column()), nuevo);
    emit dataChanged(index, index);
    return true;
}

QVariant ModeloDatos::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Columna& c = columnas_[section];
    // A column without a title is headed by its field's name.
    return c.titulo.isEmpty() ? c.campo.nombre : c.titulo;
}

Qt::ItemFlags ModeloDatos::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Logical fields are ticked in place instead of opening an editor, which matches the check
    // state that setData accepts.
    if (index.isValid() && columnas_[index.column()].editable)
        f |= columnas_[index.column()].campo.tipo == Tipo::Booleano ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

}  // namespace infra
