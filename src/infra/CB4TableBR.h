#pragma once

#include "infra/Dialecto.h"
#include "infra/SentenciasTabla.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace infra {

class TCB4DataBaseBR;

enum class TipoCursor { ForwardOnly, Keyset, Dynamic, Static };
enum class EstadoTabla { Inactiva, Consulta, Edicion, Alta };  // closed, browse, edit, insert

// The suite's table object: a table by name, ordered by an "index" (a list of fields),
// optionally filtered in the suite's classic syntax, read into memory when it opens.
// Changes go back as UPDATE/DELETE/INSERT statements with optimistic conditions.
class TCB4TableBR {
public:
    explicit TCB4TableBR(TCB4DataBaseBR* base = nullptr);
    ~TCB4TableBR();
    TCB4TableBR(const TCB4TableBR&) = delete;
    TCB4TableBR& operator=(const TCB4TableBR&) = delete;

    // The connection's DatabaseName; a table without a connection finds it by this name
    // when it opens ("Unknown database name %s" when none has it).
    QString databaseName() const;
    void setDatabaseName(const QString& nombre);
    TCB4DataBaseBR* base() const { return base_; }

    const QString& TableName() const { return tabla_; }
    void setTableName(const QString& tabla);
    // Fields separated by ";". Changing it re-opens an open table and keeps its row.
    const QString& IndexName() const { return indice_; }
    void setIndexName(const QString& indice);
    // Changing the filter or switching it re-opens an open table.
    const QString& FilterTable() const { return filtro_; }
    void setFilterTable(const QString& filtro);
    bool FilteredTable() const { return filtrada_; }
    void setFilteredTable(bool filtrada);

    TipoCursor cursorType() const { return cursor_; }
    void setCursorType(TipoCursor cursor) { cursor_ = cursor; }
    bool readOnly() const { return soloLectura_; }
    void setReadOnly(bool soloLectura) { soloLectura_ = soloLectura; }
    // The cursor the last open used: a read-only forward-only or dynamic table on a
    // table of more than 500 rows reads with a keyset cursor.
    TipoCursor cursorEfectivo() const { return cursorEfectivo_; }

    void open();
    void close();
    bool isOpen() const { return estado_ != EstadoTabla::Inactiva; }
    EstadoTabla state() const { return estado_; }
    const QString& sentencia() const { return sentencia_; }  // the statement of the last read

    // Sets the index, then makes current the first row, in index order, whose `campos`
    // (";"-separated) equal `valores`. Tells whether one was found.
    bool LocalizarPorIndice(const QString& indice, const QString& campos, const QVariantList& valores);
    // Reads the rows again and goes back to the same row.
    void Refrescar();

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return filas_.isEmpty(); }
    int filas() const { return filas_.size(); }  // rows read
    int recNo() const { return filas_.isEmpty() ? -1 : pos_; }

    const QList<CampoTabla>& campos() const;
    QVariant value(const QString& campo) const;
    void setValue(const QString& campo, const QVariant& valor);

    void edit();  // on an empty table it appends
    void append();
    // Writes the row: 0 rows updated fails with "El registro ha sido modificado por otro
    // proceso.", an insert of none with "No se ha podido insertar el registro.", and a
    // new identity outside a transaction with "Genid Fuera de transaccion".
    void post();
    void cancel();
    void remove();  // delete the current row
    // Every row under the filter and `condicion` (the filter's syntax; empty: no more) gets
    // `destino` := its own `origen`, in one statement whatever the number of rows; then the
    // rows are read again, once.
    void CopiarCampo(const QString& origen, const QString& destino, const QString& condicion = {});

    // "Select count(*) from " + the table.
    int recordCount();

private:
    friend class TCB4DataBaseBR;
    void baseDestruida();
    void vaciar();
    void releerFiltrada();
    TCB4DataBaseBR& baseAbierta();
    QString condicionFiltro() const;
    QList<QVariantList> leerFilas(const QString& sql, QList<CampoTabla>& campos);
    void leer();
    bool posicionar(const QVariantList& fila);
    void releerEn(const QVariantList& fila);
    int campo(const QString& nombre) const;
    void exigirConsulta(bool conFila);
    void exigirEscritura(bool conFila);

    TCB4DataBaseBR* base_ = nullptr;
    QString nombreBase_;
    QString tabla_;
    QString idTabla_;
    QString indice_;
    QString filtro_;
    bool filtrada_ = false;
    bool soloLectura_ = false;
    TipoCursor cursor_ = TipoCursor::Keyset;
    TipoCursor cursorEfectivo_ = TipoCursor::Keyset;

    EstadoTabla estado_ = EstadoTabla::Inactiva;
    QString sentencia_;
    std::optional<SentenciasTabla> sentencias_;
    QList<QVariantList> filas_;
    QVariantList buffer_;
    int pos_ = 0;
    bool bof_ = true;
    bool eof_ = true;
};

}  // namespace infra
