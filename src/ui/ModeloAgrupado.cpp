#include "ui/ModeloAgrupado.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

// A value as it sorts: numbers as numbers, everything else as text ignoring case; nulls first.
struct Clave {
    bool nulo = true;
    bool numero = false;
    double valor = 0;
    QString texto;

    explicit Clave(const QVariant& v) : nulo(v.isNull())
    {
        if (nulo)
            return;
        bool ok = false;
        const double d = v.typeId() == QMetaType::QString ? 0 : v.toDouble(&ok);
        numero = ok;
        valor = d;
        if (!numero)
            texto = v.toString();
    }
};

bool menor(const Clave& a, const Clave& b)
{
    if (a.nulo || b.nulo)
        return a.nulo && !b.nulo;
    if (a.numero && b.numero)
        return a.valor < b.valor;
    return QString::compare(a.texto, b.texto, Qt::CaseInsensitive) < 0;
}

}  // namespace

ModeloAgrupado::ModeloAgrupado(QAbstractItemModel* origen, int columnaGrupo, int columnaOrden, Titulo titulo,
                               QObject* parent)
    : QAbstractItemModel(parent), origen_(origen), columnaGrupo_(columnaGrupo), columnaOrden_(columnaOrden),
      titulo_(std::move(titulo))
{
    // Any change of the table's rows regroups everything: the lists are short.
    connect(origen_, &QAbstractItemModel::modelReset, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::layoutChanged, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::rowsInserted, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::rowsRemoved, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::dataChanged, this, &ModeloAgrupado::alCambiarDatos);
    agrupar();
}

void ModeloAgrupado::reconstruir()
{
    beginResetModel();
    agrupar();
    endResetModel();
}

void ModeloAgrupado::agrupar()
{
    grupos_.clear();
    ubicacion_.clear();
    if (!origen_)
        return;
    const int filas = origen_->rowCount();
    // Each value is read and made comparable once: a list may hold a hundred thousand rows.
    std::vector<Clave> grupo, orden;
    grupo.reserve(filas);
    orden.reserve(filas);
    std::vector<int> filasOrdenadas(filas);
    for (int i = 0; i < filas; ++i) {
        filasOrdenadas[i] = i;
        grupo.emplace_back(origen_->index(i, columnaGrupo_).data(Qt::EditRole));
        orden.emplace_back(origen_->index(i, columnaOrden_).data(Qt::EditRole));
    }
    std::stable_sort(filasOrdenadas.begin(), filasOrdenadas.end(), [&](int a, int b) {
        if (menor(grupo[a], grupo[b]))
            return true;
        if (menor(grupo[b], grupo[a]))
            return false;
        return menor(orden[a], orden[b]);
    });
    ubicacion_.assign(filas, {-1, -1});
    int anterior = -1;
    for (const int fila : filasOrdenadas) {
        if (anterior < 0 || menor(grupo[anterior], grupo[fila]) || menor(grupo[fila], grupo[anterior]))
            grupos_.push_back({origen_->index(fila, columnaGrupo_).data(Qt::EditRole), {}});
        anterior = fila;
        ubicacion_[fila] = {int(grupos_.size()) - 1, int(grupos_.back().filas.size())};
        grupos_.back().filas.push_back(fila);
    }
}

void ModeloAgrupado::alCambiarDatos(const QModelIndex& desde, const QModelIndex& hasta, const QList<int>& roles)
{
    for (int fila = desde.row(); fila <= hasta.row() && fila < int(ubicacion_.size()); ++fila) {
        const auto [grupo, posicion] = ubicacion_[fila];
        if (grupo < 0)
            continue;
        const QModelIndex padre = index(grupo, 0);
        emit dataChanged(index(posicion, desde.column(), padre), index(posicion, hasta.column(), padre), roles);
    }
}

int ModeloAgrupado::filaOrigen(const QModelIndex& indice) const
{
    if (!indice.isValid() || indice.internalId() == 0)
        return -1;
    const size_t grupo = indice.internalId() - 1;
    if (grupo >= grupos_.size() || indice.row() >= int(grupos_[grupo].filas.size()))
        return -1;
    return grupos_[grupo].filas[indice.row()];
}

QModelIndex ModeloAgrupado::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < int(grupos_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= int(grupos_.size()) ||
        row >= int(grupos_[parent.row()].filas.size()))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex ModeloAgrupado::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ModeloAgrupado::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(grupos_.size());
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= int(grupos_.size()))
        return 0;
    return int(grupos_[parent.row()].filas.size());
}

int ModeloAgrupado::columnCount(const QModelIndex&) const { return origen_ ? origen_->columnCount() : 0; }

QVariant ModeloAgrupado::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !origen_)
        return {};
    if (esGrupo(index)) {
        // Every cell of a group row says the same: the row is drawn across from whichever
        // column comes first on screen.
        if (role == Qt::DisplayRole && index.row() < int(grupos_.size()))
            return titulo_(grupos_[index.row()].clave) + QStringLiteral(" (%1)").arg(grupos_[index.row()].filas.size());
        if (role == Qt::FontRole) {
            QFont negrita;
            negrita.setBold(true);
            return negrita;
        }
        return {};
    }
    const int fila = filaOrigen(index);
    return fila < 0 ? QVariant() : origen_->index(fila, index.column()).data(role);
}

bool ModeloAgrupado::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int fila = filaOrigen(index);
    return fila >= 0 && origen_ && origen_->setData(origen_->index(fila, index.column()), value, role);
}

QVariant ModeloAgrupado::headerData(int section, Qt::Orientation orientation, int role) const
{
    return origen_ ? origen_->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags ModeloAgrupado::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !origen_)
        return Qt::NoItemFlags;
    if (esGrupo(index))
        return Qt::ItemIsEnabled;
    const int fila = filaOrigen(index);
    return fila < 0 ? Qt::NoItemFlags : origen_->flags(origen_->index(fila, index.column()));
}

int PrimeraColumnaVisible(const QHeaderView& cabecera)
{
    for (int v = 0; v < cabecera.count(); ++v)
        if (!cabecera.isSectionHidden(cabecera.logicalIndex(v)))
            return cabecera.logicalIndex(v);
    return -1;
}

void ArbolAgrupado::drawRow(QPainter* pintor, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const
{
    const auto* agrupado = qobject_cast<const ModeloAgrupado*>(model());
    const int primera = PrimeraColumnaVisible(*header());
    if (!agrupado || !agrupado->esGrupo(indice) || primera < 0) {
        QTreeView::drawRow(pintor, opcion, indice);
        return;
    }
    // The branch, then the group's text to the row's end, as one cell.
    const QRect rama(header()->sectionViewportPosition(primera), opcion.rect.y(), indentation(), opcion.rect.height());
    QStyleOptionViewItem celda = opcion;
    celda.rect =
        QRect(rama.right() + 1, opcion.rect.y(), std::max(0, opcion.rect.right() - rama.right()), opcion.rect.height());
    if (selectionModel() && selectionModel()->isSelected(indice))
        celda.state |= QStyle::State_Selected;
    if (currentIndex() == indice && hasFocus())
        celda.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opcion, pintor, this);
    drawBranches(pintor, rama, indice);
    itemDelegate()->paint(pintor, celda, indice.siblingAtColumn(primera));
}

}  // namespace ui
