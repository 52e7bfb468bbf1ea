#include "infra/ModeloDatos.h"

#include "infra/Excepciones.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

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
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    if (esNumero(a) && esNumero(b))
        return a.toDouble() < b.toDouble();
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
}

}  // namespace

QString TextoDecimal(const QVariant& valor)
{
    if (valor.isNull())
        return QString();
    if (esEntero(valor))
        return valor.toString();
    QString r;
    if (valor.typeId() != QMetaType::Double && redondearTexto(valor.toString(), r))
        return r;
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (ok && redondearTexto(QString::number(d, 'f', kDecimales + 2), r))
        return r;
    return valor.toString();
}

QVariant LeerCampo(const QVariant& valor, Tipo tipo, const Dialecto& dialecto)
{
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
    if (columna.oem && !valor.isNull())
        return dialecto.textoOem(valor.toString());
    return LeerCampo(valor, columna.campo.tipo, dialecto);
}

ModeloDatos::ModeloDatos(std::vector<Columna> columnas, QObject* parent)
    : QAbstractTableModel(parent), diseno_(std::move(columnas)), columnas_(diseno_)
{}

void ModeloDatos::AplicarFormatos(const TEdicion& edicion)
{
    columnas_ = diseno_;
    for (Columna& c : columnas_)
        edicion.AplicarFormato(c.campo);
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
    return datos_[vista_[fila]][c];
}

void ModeloDatos::asignar(int fila, const QString& campo, const QVariant& v)
{
    const int c = columnaObligatoria(campo);
    if (fila < 0 || fila >= filas())
        throw EDatabaseError(QStringLiteral("No hay un registro %1.").arg(fila));
    datos_[vista_[fila]][c] = v;
    emit dataChanged(index(fila, c), index(fila, c));
}

void ModeloDatos::vaciar()
{
    beginResetModel();
    datos_.clear();
    vista_.clear();
    filtro_ = nullptr;
    orden_.clear();
    endResetModel();
}

void ModeloDatos::agregar(Fila fila)
{
    fila.resize(columnas_.size());
    datos_.push_back(std::move(fila));
    if (filtro_ && !filtro_(datos_.back()))
        return;
    beginInsertRows({}, filas(), filas());
    vista_.push_back(int(datos_.size()) - 1);
    endInsertRows();
}

void ModeloDatos::cargar(QSqlQuery& consulta, const Dialecto& dialecto, const QHash<QString, QString>& alias)
{
    beginResetModel();
    datos_.clear();
    vista_.clear();
    filtro_ = nullptr;
    orden_.clear();
    try {
        const QSqlRecord registro = consulta.record();
        std::vector<std::pair<int, int>> mapa;  // query column, field
        for (int i = 0; i < registro.count(); ++i) {
            const QString nombre = registro.fieldName(i);
            int c = -1;
            for (auto a = alias.begin(); a != alias.end() && c < 0; ++a)
                if (a.key().compare(nombre, Qt::CaseInsensitive) == 0)
                    c = indice(a.value());
            if (c < 0)
                c = indice(nombre);
            if (c >= 0)
                mapa.emplace_back(i, c);
        }
        // A list of many rows repeats a few texts in most of its fields (types, states,
        // customers, currencies): each keeps one copy, shared by its rows. A field whose texts
        // do not repeat stops looking.
        constexpr qsizetype kMaximoRepetidos = 2048;
        struct Repetidos {
            QSet<QString> textos;
            bool activo = true;
        };
        std::vector<Repetidos> repetidos(columnas_.size());
        while (consulta.next()) {
            Fila fila(columnas_.size());
            for (const auto& [origen, destino] : mapa) {
                QVariant v = LeerCampo(consulta.value(origen), columnas_[destino], dialecto);
                Repetidos& r = repetidos[destino];
                if (r.activo && v.typeId() == QMetaType::QString) {
                    const QString texto = v.toString();
                    const auto hallado = r.textos.constFind(texto);
                    if (hallado != r.textos.cend()) {
                        v = *hallado;
                    } else if (r.textos.size() < kMaximoRepetidos) {
                        r.textos.insert(texto);
                    } else {
                        r.activo = false;
                        r.textos = QSet<QString>();
                    }
                }
                fila[destino] = std::move(v);
            }
            calcular(fila);
            datos_.push_back(std::move(fila));
        }
    } catch (...) {
        datos_.clear();
        reconstruirVista();
        endResetModel();
        throw;
    }
    reconstruirVista();
    endResetModel();
}

void ModeloDatos::filtrar(Filtro filtro)
{
    beginResetModel();
    filtro_ = std::move(filtro);
    reconstruirVista();
    endResetModel();
}

void ModeloDatos::ordenar(const QStringList& campos)
{
    for (const QString& campo : campos)
        columnaObligatoria(campo);
    emit layoutAboutToBeChanged();
    orden_ = campos;
    reconstruirVista();
    emit layoutChanged();
}

void ModeloDatos::reconstruirVista()
{
    vista_.clear();
    for (size_t i = 0; i < datos_.size(); ++i)
        if (!filtro_ || filtro_(datos_[i]))
            vista_.push_back(int(i));
    if (orden_.isEmpty())
        return;
    std::vector<int> claves;
    for (const QString& campo : std::as_const(orden_))
        claves.push_back(indice(campo));
    std::stable_sort(vista_.begin(), vista_.end(), [&](int a, int b) {
        for (const int c : claves) {
            if (menor(datos_[a][c], datos_[b][c]))
                return true;
            if (menor(datos_[b][c], datos_[a][c]))
                return false;
        }
        return false;
    });
}

int ModeloDatos::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : filas(); }

int ModeloDatos::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columnas_.size()); }

QVariant ModeloDatos::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= filas() || index.column() >= columnCount())
        return QVariant();
    const CampoDatos& campo = columnas_[index.column()].campo;
    const QVariant& v = datos_[vista_[index.row()]][index.column()];
    const bool logico = campo.tipo == Tipo::Booleano;
    switch (role) {
    case Qt::DisplayRole:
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
    if (logico && role == Qt::CheckStateRole)
        nuevo = value.value<Qt::CheckState>() == Qt::Checked;
    else if (role == Qt::EditRole)
        nuevo = logico ? QVariant(value.toBool()) : value;
    else
        return false;
    datos_[vista_[index.row()]][index.column()] = nuevo;
    emit dataChanged(index, index);
    return true;
}

QVariant ModeloDatos::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Columna& c = columnas_[section];
    return c.titulo.isEmpty() ? c.campo.nombre : c.titulo;
}

Qt::ItemFlags ModeloDatos::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && columnas_[index.column()].editable)
        f |= columnas_[index.column()].campo.tipo == Tipo::Booleano ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

}  // namespace infra
