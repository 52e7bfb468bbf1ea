/*
 * Shows a flat table as a tree of two levels, groups and their rows, and paints each group's title
 * across the whole row. The groups hold row numbers of the source model, sorted by group value and
 * then by the order column; reads and edits are translated back to those rows. Rows appended to
 * the source are merged into the groups in place, while other structural changes rebuild them all.
 * An index carries 0 for a group row and the group's id for a row inside it, so ids must stay
 * fixed while groups move.
 */
#include "ui/ModeloAgrupado.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace ui {

ModeloAgrupado::Clave::Clave(const QVariant& v) : nulo(v.isNull())
{
    if (nulo)
        return;
    bool ok = false;
    // Text stays text even when it looks like a number, so the codes "007" and "7" are different
    // groups. A date does not convert to a number and goes on as ISO text, which sorts by time.
    const double d = v.typeId() == QMetaType::QString ? 0 : v.toDouble(&ok);
    numero = ok;
    valor = d;
    // Folded once: the comparisons of a long list are many more than its values.
    if (!numero)
        texto = v.toString().toCaseFolded();
}

bool ModeloAgrupado::menor(const Clave& a, const Clave& b)
{
    // Nulls come first and are equal to each other, so they form one group. Equality is "neither
    // is less": "Caja" and "CAJA" fall together because the text is folded.
    if (a.nulo || b.nulo)
        return a.nulo && !b.nulo;
    if (a.numero && b.numero)
        return a.valor < b.valor;
    return a.texto < b.texto;
}

ModeloAgrupado::ModeloAgrupado(QAbstractItemModel* origen, int columnaGrupo, int columnaOrden, Titulo titulo,
                               QObject* parent)
    : QAbstractItemModel(parent), origen_(origen), columnaGrupo_(columnaGrupo), columnaOrden_(columnaOrden),
      titulo_(std::move(titulo))
{
    // Any other change of the table's rows regroups everything.
    connect(origen_, &QAbstractItemModel::modelReset, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::layoutChanged, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::rowsInserted, this, &ModeloAgrupado::alInsertarFilas);
    connect(origen_, &QAbstractItemModel::rowsRemoved, this, [this] { reconstruir(); });
    connect(origen_, &QAbstractItemModel::dataChanged, this, &ModeloAgrupado::alCambiarDatos);
    agrupar();
}

void ModeloAgrupado::reconstruir()
{
    // A reset makes the views drop their selection and expanded groups, which is why appended rows
    // take the other path, alInsertarFilas.
    beginResetModel();
    agrupar();
    endResetModel();
}

void ModeloAgrupado::agrupar()
{
    grupos_.clear();
    claveGrupo_.clear();
    claveOrden_.clear();
    posicionGrupo_.clear();
    if (!origen_) {
        ubicar();
        return;
    }
    const int filas = origen_->rowCount();
    claveGrupo_.reserve(size_t(filas));
    claveOrden_.reserve(size_t(filas));
    leerClaves(0, filas - 1);
    std::vector<int> filasOrdenadas(static_cast<size_t>(filas));
    std::iota(filasOrdenadas.begin(), filasOrdenadas.end(), 0);
    // Row numbers are sorted, not rows. Stability keeps equal rows in table order, a rule
    // insertarEnGrupo also follows. Group values B, A, b, A in rows 0 to 3 give the order 1, 3, 0,
    // 2 and the groups A {1, 3} and B {0, 2}.
    std::stable_sort(filasOrdenadas.begin(), filasOrdenadas.end(), [this](int a, int b) { return antes(a, b); });
    int anterior = -1;
    for (const int fila : filasOrdenadas) {
        if (anterior < 0 || menor(claveGrupo_[anterior], claveGrupo_[fila])) {
            // Pushed before the group is built, so the new size is the group's id. Ids start at 1
            // because 0 marks the group rows themselves.
            posicionGrupo_.push_back(int(grupos_.size()));
            grupos_.push_back({origen_->index(fila, columnaGrupo_).data(Qt::EditRole), {}, posicionGrupo_.size()});
        }
        anterior = fila;
        grupos_.back().filas.push_back(fila);
    }
    ubicar();
}

void ModeloAgrupado::leerClaves(int desde, int hasta)
{
    // Each value is read and made comparable once: a list may hold a hundred thousand rows.
    for (int fila = desde; fila <= hasta; ++fila) {
        // Keys are appended and later looked up by source row number, so `desde` must be the count
        // of keys already read.
        claveGrupo_.emplace_back(origen_->index(fila, columnaGrupo_).data(Qt::EditRole));
        claveOrden_.emplace_back(origen_->index(fila, columnaOrden_).data(Qt::EditRole));
    }
}

bool ModeloAgrupado::antes(int a, int b) const
{
    if (menor(claveGrupo_[size_t(a)], claveGrupo_[size_t(b)]))
        return true;
    if (menor(claveGrupo_[size_t(b)], claveGrupo_[size_t(a)]))
        return false;
    // Rows equal in both keys give false either way, which leaves their order to the stable sort.
    return menor(claveOrden_[size_t(a)], claveOrden_[size_t(b)]);
}

void ModeloAgrupado::ubicar()
{
    // Rebuilds the way back from a source row to its group and place. It walks every row, so
    // alInsertarFilas calls it once after its groups are done; until then the views' reads rely on
    // grupos_ and posicionGrupo_, not on this table.
    ubicacion_.assign(claveGrupo_.size(), {-1, -1});
    for (size_t g = 0; g < grupos_.size(); ++g) {
        posicionGrupo_[grupos_[g].id - 1] = int(g);
        for (size_t p = 0; p < grupos_[g].filas.size(); ++p)
            ubicacion_[size_t(grupos_[g].filas[p])] = {int(g), int(p)};
    }
}

int ModeloAgrupado::grupoDeId(quintptr id) const
{
    // Ids are one above their place in posicionGrupo_; 0 and unknown ids give -1.
    return id > 0 && id <= posicionGrupo_.size() ? posicionGrupo_[id - 1] : -1;
}

void ModeloAgrupado::alInsertarFilas(const QModelIndex& padre, int desde, int hasta)
{
    // Only rows added at the very end can be merged in place: an insertion in the middle would
    // shift the source row numbers the groups hold. With 100 rows known, rows 100 to 149 qualify
    // when the source now has 150.
    if (padre.isValid() || !origen_ || desde != int(claveGrupo_.size()) || hasta + 1 != origen_->rowCount()) {
        reconstruir();
        return;
    }
    leerClaves(desde, hasta);
    std::vector<int> nuevas(size_t(hasta - desde + 1));
    std::iota(nuevas.begin(), nuevas.end(), desde);
    std::stable_sort(nuevas.begin(), nuevas.end(), [this](int a, int b) { return antes(a, b); });
    // Cuts the sorted new rows into runs of one group value, [i, j), so that each group is touched
    // once.
    for (size_t i = 0; i < nuevas.size();) {
        size_t j = i + 1;
        while (j < nuevas.size() && !menor(claveGrupo_[nuevas[i]], claveGrupo_[nuevas[j]]))
            ++j;
        insertarEnGrupo(std::vector<int>(nuevas.begin() + i, nuevas.begin() + j));
        i = j;
    }
    ubicar();
}

void ModeloAgrupado::insertarEnGrupo(const std::vector<int>& nuevas)
{
    const Clave& clave = claveGrupo_[nuevas.front()];
    // The groups are sorted by value, and the first row's key stands for its whole group. `nuevas`
    // must be non-empty, sorted and of a single group value.
    const auto donde = std::lower_bound(grupos_.begin(), grupos_.end(), clave, [&](const Grupo& g, const Clave& c) {
        return menor(claveGrupo_[g.filas.front()], c);
    });
    const int g = int(donde - grupos_.begin());
    // The search stops at the first group not less than the new value; if that one is greater, the
    // value has no group yet and one is opened before it.
    if (donde == grupos_.end() || menor(clave, claveGrupo_[donde->filas.front()])) {
        beginInsertRows({}, g, g);
        // Here the id is size() + 1 because posicionGrupo_ grows only afterwards. Announcing the
        // group row is enough: its rows come with it.
        grupos_.insert(donde, {origen_->index(nuevas.front(), columnaGrupo_).data(Qt::EditRole), nuevas,
                               posicionGrupo_.size() + 1});
        posicionGrupo_.push_back(g);
        // The groups from here on moved down by one. Their positions must be right before
        // endInsertRows, since the views then ask for parents, which are found through this table.
        for (size_t k = size_t(g); k < grupos_.size(); ++k)
            posicionGrupo_[grupos_[k].id - 1] = int(k);
        endInsertRows();
        return;
    }
    // Each new row goes after the rows that do not sort after it, as a stable sort of the
    // whole table places it: its row number is larger than theirs.
    std::vector<int>& filas = donde->filas;
    const auto porOrden = [this](int a, int b) { return menor(claveOrden_[size_t(a)], claveOrden_[size_t(b)]); };
    // Places refer to the group before anything is inserted. With order values 10, 20, 30 and new
    // 15, 17, 25, the places are 1, 1, 2, which gives the pairs (1, 2) and (2, 1).
    std::vector<std::pair<int, int>> tramos;  // place among the group's rows, new rows there
    for (const int nueva : nuevas) {
        const int lugar = int(std::upper_bound(filas.begin(), filas.end(), nueva, porOrden) - filas.begin());
        if (!tramos.empty() && tramos.back().first == lugar)
            ++tramos.back().second;
        else
            tramos.emplace_back(lugar, 1);
    }
    const QModelIndex padre = index(g, 0);
    // Rows scattered all over a long group (a list read in the order of another field) go in
    // with one change of the group's layout: one insertion each would move its rows each time.
    constexpr size_t kMaximoTramos = 64;
    if (tramos.size() > kMaximoTramos) {
        emit layoutAboutToBeChanged({QPersistentModelIndex(padre)});
        // Taken after the signal, because a view may create persistent indexes in answer to it.
        const QModelIndexList antes = persistentIndexList();
        std::vector<int> filasAntes;
        // The source row is the one thing that survives the move, so it must be read before
        // `filas` changes; -1 marks indexes outside this group, which stay as they are.
        for (const QModelIndex& i : antes)
            filasAntes.push_back(i.internalId() == donde->id ? filaOrigen(i) : -1);
        std::vector<int> unidas;
        unidas.reserve(filas.size() + nuevas.size());
        // Among equal numbers the group's rows stay first, as in a stable sort of the table.
        std::merge(filas.begin(), filas.end(), nuevas.begin(), nuevas.end(), std::back_inserter(unidas), porOrden);
        filas = std::move(unidas);
        // The new places are needed right below to translate the persistent indexes.
        ubicar();
        QModelIndexList despues = antes;
        for (qsizetype i = 0; i < antes.size(); ++i)
            if (filasAntes[size_t(i)] >= 0)
                despues[i] =
                    createIndex(ubicacion_[size_t(filasAntes[size_t(i)])].second, antes[i].column(), donde->id);
        changePersistentIndexList(antes, despues);
        emit layoutChanged({QPersistentModelIndex(padre)});
        emit dataChanged(padre, index(g, columnCount() - 1));
        return;
    }
    // Each earlier insertion pushes the later places down by the rows already added. In the
    // example above, two rows go in at 1 and 2, then one at 2 + 2 = 4, giving 10, 15, 17, 20, 25,
    // 30.
    int hechas = 0;
    for (const auto& [lugar, cuantas] : tramos) {
        beginInsertRows(padre, lugar + hechas, lugar + hechas + cuantas - 1);
        filas.insert(filas.begin() + lugar + hechas, nuevas.begin() + hechas, nuevas.begin() + hechas + cuantas);
        endInsertRows();
        hechas += cuantas;
    }
    // Its count, in its title.
    emit dataChanged(padre, index(g, columnCount() - 1));
}

void ModeloAgrupado::alCambiarDatos(const QModelIndex& desde, const QModelIndex& hasta, const QList<int>& roles)
{
    // Neighbouring source rows may lie in different groups, so each is announced on its own. The
    // keys are not read again: a changed group or order value moves the row only at the next full
    // regrouping.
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
    // Group rows have no source row; callers take -1 as "nothing to read or edit".
    if (!indice.isValid() || indice.internalId() == 0)
        return -1;
    const int grupo = grupoDeId(indice.internalId());
    if (grupo < 0 || indice.row() >= int(grupos_[size_t(grupo)].filas.size()))
        return -1;
    return grupos_[size_t(grupo)].filas[size_t(indice.row())];
}

QModelIndex ModeloAgrupado::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < int(grupos_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only group rows have children: a parent with a non-zero id is itself a table row.
    if (parent.internalId() != 0 || parent.row() >= int(grupos_.size()) ||
        row >= int(grupos_[parent.row()].filas.size()))
        return {};
    return createIndex(row, column, grupos_[parent.row()].id);
}

QModelIndex ModeloAgrupado::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Parents are given in column 0, the only column under which rowCount reports rows.
    return createIndex(grupoDeId(child.internalId()), 0, quintptr(0));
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
    // No dataChanged is emitted here: the source's own signal comes back through alCambiarDatos.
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
    // Enabled but not selectable, so a selection holds table rows only.
    if (esGrupo(index))
        return Qt::ItemIsEnabled;
    const int fila = filaOrigen(index);
    return fila < 0 ? Qt::NoItemFlags : origen_->flags(origen_->index(fila, index.column()));
}

int PrimeraColumnaVisible(const QHeaderView& cabecera)
{
    // Walks the columns in screen order, which the user may have changed, and returns the logical
    // number; -1 when all are hidden.
    for (int v = 0; v < cabecera.count(); ++v)
        if (!cabecera.isSectionHidden(cabecera.logicalIndex(v)))
            return cabecera.logicalIndex(v);
    return -1;
}

void ArbolAgrupado::drawRow(QPainter* pintor, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const
{
    const auto* agrupado = qobject_cast<const ModeloAgrupado*>(model());
    const int primera = PrimeraColumnaVisible(*header());
    // Ordinary rows, and any model that is not directly a ModeloAgrupado, keep the standard
    // painting.
    if (!agrupado || !agrupado->esGrupo(indice) || primera < 0) {
        QTreeView::drawRow(pintor, opcion, indice);
        return;
    }
    // The branch, then the group's text to the row's end, as one cell.
    const QRect rama(header()->sectionViewportPosition(primera), opcion.rect.y(), indentation(), opcion.rect.height());
    // With the column at 0, an indentation of 20 and a row ending at pixel 299, the branch takes 0
    // to 19 and the text starts at 20 with a width of 299 - 19 = 280.
    QStyleOptionViewItem celda = opcion;
    celda.rect =
        QRect(rama.right() + 1, opcion.rect.y(), std::max(0, opcion.rect.right() - rama.right()), opcion.rect.height());
    // The standard drawRow sets these states for its cells; this path bypasses it and must set
    // them itself.
    if (selectionModel() && selectionModel()->isSelected(indice))
        celda.state |= QStyle::State_Selected;
    if (currentIndex() == indice && hasFocus())
        celda.state |= QStyle::State_HasFocus;
    // The background goes first, over the full row, so that it does not cover the branch and the
    // text.
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opcion, pintor, this);
    drawBranches(pintor, rama, indice);
    itemDelegate()->paint(pintor, celda, indice.siblingAtColumn(primera));
}

}  // namespace ui
