#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <functional>
#include <vector>

namespace ui {

// A flat table shown as groups: one top-level row per value of the group column (ascending),
// holding the table's rows in the order of the sort column (ascending). Group rows carry
// `titulo` of the value followed by their count of rows; the rows below them are the
// table's own cells. Rows the table appends at its end (a list read in parts) are inserted in
// their places, so that a view keeps its open groups, selection and position.
class ModeloAgrupado : public QAbstractItemModel {
    Q_OBJECT

public:
    using Titulo = std::function<QString(const QVariant& valor)>;

    ModeloAgrupado(QAbstractItemModel* origen, int columnaGrupo, int columnaOrden, Titulo titulo,
                   QObject* parent = nullptr);

    QAbstractItemModel* origen() const { return origen_; }
    int grupos() const { return int(grupos_.size()); }
    // The table row behind a voucher row; -1 for a group row.
    int filaOrigen(const QModelIndex& indice) const;
    bool esGrupo(const QModelIndex& indice) const { return indice.isValid() && indice.internalId() == 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A value as it sorts: numbers as numbers, everything else as text ignoring case; nulls first.
    struct Clave {
        bool nulo = true;
        bool numero = false;
        double valor = 0;
        QString texto;  // case folded

        explicit Clave(const QVariant& v);
    };
    static bool menor(const Clave& a, const Clave& b);

    struct Grupo {
        QVariant clave;
        std::vector<int> filas;
        quintptr id;  // its rows' internal id: a group's row changes when another comes before it
    };

    void reconstruir();
    void agrupar();
    void alInsertarFilas(const QModelIndex& padre, int desde, int hasta);
    // Adds the table's rows `nuevas`, all of one group and in their order, to the group.
    void insertarEnGrupo(const std::vector<int>& nuevas);
    // Appends the keys of the table's rows `desde` to `hasta` to claveGrupo_ and claveOrden_.
    void leerClaves(int desde, int hasta);
    // The table's row `a` goes before `b`: by group, then by the sort column.
    bool antes(int a, int b) const;
    void ubicar();
    int grupoDeId(quintptr id) const;
    void alCambiarDatos(const QModelIndex& desde, const QModelIndex& hasta, const QList<int>& roles);

    QPointer<QAbstractItemModel> origen_;
    int columnaGrupo_, columnaOrden_;
    Titulo titulo_;
    std::vector<Grupo> grupos_;
    std::vector<Clave> claveGrupo_, claveOrden_;  // per table row
    std::vector<int> posicionGrupo_;              // group id - 1 -> its row
    std::vector<std::pair<int, int>> ubicacion_;  // table row -> (group, position)
};

// The logical index of the first column on screen; -1 when none shows.
int PrimeraColumnaVisible(const QHeaderView& cabecera);

// A tree over a ModeloAgrupado whose group rows read across the row from its first column
// on screen: Qt draws a spanned row only in the model's first column, hidden in a grid.
class ArbolAgrupado : public QTreeView {
    Q_OBJECT

public:
    using QTreeView::QTreeView;

protected:
    void drawRow(QPainter* pintor, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
};

}  // namespace ui
