#pragma once

#include "infra/Dialecto.h"
#include "infra/Formatos.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace infra {

// One field of an in-memory table and the caption its grid column shows.
struct Columna {
    CampoDatos campo;
    QString titulo;
    bool editable = false;
    bool oem = false;  // text written in the OEM code page (voucher images)
};

// Amounts travel as exact decimal text: no thousands separator, no trailing zeros,
// at most four decimals ("121.5"), as the suite's currency fields give them.
QString TextoDecimal(const QVariant& valor);

// A value read from a query, in the form its field keeps: dates as QDateTime,
// decimals as TextoDecimal, integers as qint64; NULL stays an invalid QVariant.
QVariant LeerCampo(const QVariant& valor, CampoDatos::Tipo tipo, const Dialecto& dialecto);
// The same for a column of a model; OEM texts come back as one character per stored byte.
QVariant LeerCampo(const QVariant& valor, const Columna& columna, const Dialecto& dialecto);

// An in-memory table (the original's datasets and memory tables) that grids show
// through Qt's model interface. Field names ignore case. Row numbers count the rows
// the current filter lets through, in the current sort order.
class ModeloDatos : public QAbstractTableModel {
    Q_OBJECT

public:
    using Fila = std::vector<QVariant>;
    using Filtro = std::function<bool(const Fila&)>;

    explicit ModeloDatos(std::vector<Columna> columnas, QObject* parent = nullptr);
    ~ModeloDatos() override;

    const std::vector<Columna>& columnas() const { return columnas_; }
    // Turns the keyword display formats ("importe", "unidad") into the company's masks; the
    // keywords are kept, so a later session's formats replace earlier ones.
    void AplicarFormatos(const TEdicion& edicion);
    // -1 when the table has no such field.
    int indice(const QString& campo) const;

    int filas() const { return int(vista_.size()); }
    bool vacio() const { return vista_.empty(); }
    // Raises EDatabaseError for an unknown field.
    QVariant valor(int fila, const QString& campo) const;
    void asignar(int fila, const QString& campo, const QVariant& valor);

    void vaciar();
    void agregar(Fila fila);
    // Replaces every row with the rows of `consulta`, matched to the fields by name or
    // through `alias` (query column to field). The query is read to its end and taken.
    void cargar(QSqlQuery& consulta, const Dialecto& dialecto, const QHash<QString, QString>& alias = {});
    // cargar in parts, so that a long list shows before it is all read: the first `filas` rows
    // now (a reset, as cargar), the next ones with seguirCarga (rows inserted at the end).
    // The table keeps the query until its last row; filtering, sorting or adding a row read the
    // rest first, and vaciar or another load drop it.
    void empezarCarga(QSqlQuery consulta, const Dialecto& dialecto, int filas,
                      const QHash<QString, QString>& alias = {});
    // Up to `filas` more rows; false once the query has no more. An error empties the table.
    bool seguirCarga(int filas);
    void terminarCarga();
    bool cargando() const { return bool(carga_); }

    // Rows that do not satisfy `filtro` are hidden until it is cleared (an empty filter).
    void filtrar(Filtro filtro);
    bool filtrado() const { return bool(filtro_); }
    // Sorts the rows by the given fields, ascending; the order holds until the next load.
    void ordenar(const QStringList& campos);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A load in parts read its last row after its first part.
    void cargaTerminada();

protected:
    // Fills the calculated fields of a row just read.
    virtual void calcular(Fila&) const {}
    int columnaObligatoria(const QString& campo) const;

private:
    // One field's values, row by row. A grid of many rows would spend most of its memory on a
    // QVariant per value: each row keeps here a kind and eight bytes (an integer, a number, a
    // date and time, a decimal in ten-thousandths, or the place of its text), each repeated
    // text is kept once, and only a value of another kind keeps its QVariant.
    // Rows come in blocks, so that a long list grows without copying what it holds.
    static constexpr size_t kFilasBloque = 4096;
    struct Bloque {
        quint8 clase[kFilasBloque] = {};
        qint64 dato[kFilasBloque] = {};
    };
    struct Celdas {
        std::vector<std::unique_ptr<Bloque>> bloques;
        std::vector<QString> textos;
        QHash<QString, qint64> repetidos;  // while the field's texts repeat
        bool internar = true;
        std::vector<QVariant> otros;
    };

    struct Carga;
    // Reads up to `filas` rows of the load into the table; false when the query has no more.
    bool leer(int filas);

    QVariant celda(size_t dato, size_t columna) const;
    void poner(size_t dato, size_t columna, const QVariant& valor);
    void anexar(const Fila& fila);
    Fila fila(size_t dato) const;
    // Drops every row with the view, its filter and order, and a load under way.
    void borrarDatos();
    void reconstruirVista();

    std::vector<Columna> diseno_;  // as declared, with the format keywords
    std::vector<Columna> columnas_;
    std::vector<Celdas> datos_;  // one per field
    size_t totalFilas_ = 0;
    std::vector<int> vista_;  // rows of datos_ in view order
    Filtro filtro_;
    QStringList orden_;
    std::unique_ptr<Carga> carga_;  // while a load in parts has rows to read
};

}  // namespace infra
