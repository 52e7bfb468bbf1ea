/*
 * Gives access to one database table by holding its filtered and ordered rows in memory, moving a
 * position over them and writing changes through generated SQL. open() finds the database by name
 * when none is attached, reads the rows and leaves the table in the Consulta state. edit() and
 * append() fill a separate buffer, setValue() changes only that buffer, and post() writes it.
 * After a write the rows are read again and the position is restored as closely as possible.
 */
#include "infra/CB4TableBR.h"

#include "infra/CB4DataBaseBR.h"
#include "infra/Excepciones.h"

#include <QAtomicInteger>
#include <QSqlQuery>
#include <QSqlRecord>

namespace infra {

namespace {

const QString kModificado = QStringLiteral("El registro ha sido modificado por otro proceso.");

QString nuevoIdTabla()
{
    // Atomic, so each assigned table name gets its own number across the process, starting at "1".
    static QAtomicInteger<quint32> contador;
    return QString::number(++contador);
}

}  // namespace

TCB4TableBR::TCB4TableBR(TCB4DataBaseBR* base) : base_(base)
{
    if (base_)
        base_->adjuntar(this);
}

TCB4TableBR::~TCB4TableBR()
{
    try {
        close();
    } catch (const Exception&) {
        // The notifier may be gone with its server; the rows are dropped all the same.
    }
    if (base_)
        base_->soltar(this);
}

// Position and flags are not reset here; leer() does that through first() at the next opening.
void TCB4TableBR::vaciar()
{
    estado_ = EstadoTabla::Inactiva;
    sentencias_.reset();
    filas_.clear();
    buffer_.clear();
}

void TCB4TableBR::baseDestruida()
{
    vaciar();
    // The name is kept before the pointer goes, so a later opening can look up a database of that
    // name.
    nombreBase_ = base_->DatabaseName();
    base_ = nullptr;
}

QString TCB4TableBR::databaseName() const { return base_ ? base_->DatabaseName() : nombreBase_; }

void TCB4TableBR::setDatabaseName(const QString& nombre)
{
    if (base_ && nombre.compare(base_->DatabaseName(), Qt::CaseInsensitive) == 0)
        return;
    // Closing needs the old database for the notifier, so it comes before detaching. The new one
    // is looked up at the next use.
    close();
    if (base_)
        base_->soltar(this);
    base_ = nullptr;
    nombreBase_ = nombre;
}

// Attaches and connects on demand, so operations that go through here can open the database
// themselves.
TCB4DataBaseBR& TCB4TableBR::baseAbierta()
{
    if (!base_) {
        base_ = TCB4DataBaseBR::buscar(nombreBase_);
        base_->adjuntar(this);
    }
    if (!base_->isOpen())
        base_->open();
    return *base_;
}

void TCB4TableBR::setTableName(const QString& tabla)
{
    // Must run first: the notifier knows the open table by the old name and id.
    close();
    tabla_ = tabla;
    idTabla_ = nuevoIdTabla();
}

void TCB4TableBR::setIndexName(const QString& indice)
{
    SentenciasTabla::camposIndice(indice);  // refuses a bad name before anything changes
    if (indice == indice_)
        return;
    indice_ = indice;
    if (isOpen()) {
        exigirConsulta(false);
        // The conditional yields a copy of the row, which therefore survives leer() replacing
        // filas_.
        releerEn(isEmpty() ? QVariantList() : filas_[pos_]);
    }
}

void TCB4TableBR::setFilterTable(const QString& filtro)
{
    filtro_ = filtro;
    releerFiltrada();
}

void TCB4TableBR::setFilteredTable(bool filtrada)
{
    filtrada_ = filtrada;
    releerFiltrada();
}

void TCB4TableBR::releerFiltrada()
{
    if (isOpen()) {
        exigirConsulta(false);
        leer();
    }
}

QString TCB4TableBR::condicionFiltro() const
{
    // With the switch off, a stored filter stays in place but adds no condition.
    return filtrada_ ? SentenciasTabla::traducirFiltro(filtro_) : QString();
}

void TCB4TableBR::open()
{
    if (isOpen())
        return;
    if (tabla_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No hay tabla asignada"));
    TCB4DataBaseBR& base = baseAbierta();
    const bool porFila = cursor_ == TipoCursor::ForwardOnly || cursor_ == TipoCursor::Dynamic;
    // A read-only ForwardOnly or Dynamic cursor on a table of more than 500 rows becomes Keyset; a
    // writable one keeps its type. The database must be open by now, because its list of large
    // tables is read on connecting.
    cursorEfectivo_ = soloLectura_ && porFila && base.esTablaGrande(tabla_) ? TipoCursor::Keyset : cursor_;
    leer();
    if (base.notificador()) {
        try {
            base.notificador()->abrirTabla(tabla_, idTabla_);
        } catch (...) {
            // Not close(), which would report the closing of a table the notifier never
            // registered.
            vaciar();
            throw;
        }
    }
}

void TCB4TableBR::close()
{
    if (!isOpen())
        return;
    // Emptied before notifying, so the table is inactive even if the notifier raises.
    vaciar();
    if (base_ && base_->isOpen() && base_->notificador())
        base_->notificador()->cerrarTabla(tabla_, idTabla_);
}

QList<QVariantList> TCB4TableBR::leerFilas(const QString& sql, QList<CampoTabla>& campos)
{
    Conexion& c = baseAbierta().conexion();
    QSqlQuery q = c.consultar(sql, true);
    campos = c.dialecto().campos(c.baseDatos(), tabla_, q.record());
    QList<QVariantList> filas;
    while (q.next()) {
        QVariantList fila;
        fila.reserve(campos.size());
        for (int i = 0; i < campos.size(); ++i)
            fila.append(c.dialecto().leerValor(q.value(i), campos[i].tipo));
        filas.append(fila);
    }
    return filas;
}

void TCB4TableBR::leer()
{
    const QString sql = SentenciasTabla::apertura(tabla_, {condicionFiltro()}, indice_);
    QList<CampoTabla> campos;
    // Everything read goes into local variables first, so a failing query leaves the previous rows
    // and statements in use.
    QList<QVariantList> filas = leerFilas(sql, campos);
    sentencia_ = sql;
    sentencias_.reset();
    sentencias_.emplace(base_->conexion().dialecto(), tabla_, std::move(campos));
    filas_ = std::move(filas);
    buffer_.clear();
    estado_ = EstadoTabla::Consulta;
    first();
}

// Finds a row by its identity value, or, when there is none, by all fields except the identity and
// memos. The second way finds a row just inserted with an identity the server assigned. Among
// equal rows the first wins; without a match the position does not move.
bool TCB4TableBR::posicionar(const QVariantList& fila)
{
    if (fila.isEmpty())
        return false;
    const SentenciasTabla& s = *sentencias_;
    const int id = s.identidad();
    for (int f = 0; f < filas_.size(); ++f) {
        bool igual = true;
        if (id >= 0 && !fila[id].isNull()) {
            igual = s.valor(id, filas_[f][id]) == s.valor(id, fila[id]);
        } else {
            // Compared as the statements write them, so that types read back differently match.
            for (int i = 0; igual && i < s.campos().size(); ++i)
                if (i != id && s.campos()[i].tipo != TipoCampo::Memo)
                    igual = s.valor(i, filas_[f][i]) == s.valor(i, fila[i]);
        }
        if (igual) {
            pos_ = f;
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

void TCB4TableBR::releerEn(const QVariantList& fila)
{
    const int antes = pos_;
    leer();
    if (!posicionar(fila) && !filas_.isEmpty()) {
        // When the row is gone the same ordinal is kept: deleting the last of 5 rows, position 4,
        // leaves 4 rows and gives position 3.
        pos_ = qBound(0, antes, filas_.size() - 1);
        bof_ = eof_ = false;
    }
}

void TCB4TableBR::Refrescar()
{
    exigirConsulta(false);
    releerEn(isEmpty() ? QVariantList() : filas_[pos_]);
}

// Asks the database for the row and then looks for it among the rows in memory, rereading them
// once if it is not there. The table's filter applies to the search, and the index stays set
// afterwards. When nothing is found the result is false.
bool TCB4TableBR::LocalizarPorIndice(const QString& indice, const QString& campos, const QVariantList& valores)
{
    if (!isOpen())
        open();
    setIndexName(indice);
    exigirConsulta(false);
    const QString condicion = sentencias_->condicionBusqueda(SentenciasTabla::camposIndice(campos), valores);
    QList<CampoTabla> leidos;
    const QList<QVariantList> encontradas =
        leerFilas(SentenciasTabla::apertura(tabla_, {condicionFiltro(), condicion}, indice_), leidos);
    if (encontradas.isEmpty())
        return false;
    if (posicionar(encontradas.first()))
        return true;
    // Added by someone else since the table was read.
    leer();
    return posicionar(encontradas.first());
}

void TCB4TableBR::first()
{
    pos_ = 0;
    bof_ = true;
    // An empty table is at the beginning and at the end at once.
    eof_ = filas_.isEmpty();
}

void TCB4TableBR::last()
{
    pos_ = qMax(0, int(filas_.size()) - 1);
    // The end flag is set although the position is on the last row.
    eof_ = true;
    bof_ = filas_.isEmpty();
}

void TCB4TableBR::next()
{
    if (pos_ + 1 < filas_.size()) {
        ++pos_;
        bof_ = eof_ = false;
    } else {
        // The position stays on the last row, so value() still reads it after the end is reached.
        eof_ = true;
    }
}

void TCB4TableBR::prior()
{
    if (pos_ > 0 && !filas_.isEmpty()) {
        --pos_;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

const QList<CampoTabla>& TCB4TableBR::campos() const
{
    // Static, so the returned reference stays valid for a closed table.
    static const QList<CampoTabla> ninguno;
    return sentencias_ ? sentencias_->campos() : ninguno;
}

int TCB4TableBR::campo(const QString& nombre) const
{
    // A closed table has no fields, so any name raises.
    const int i = sentencias_ ? sentencias_->indiceCampo(nombre) : -1;
    if (i < 0)
        throw EDatabaseError(QStringLiteral("La tabla %1 no tiene el campo %2.").arg(tabla_, nombre));
    return i;
}

QVariant TCB4TableBR::value(const QString& nombre) const
{
    const int i = campo(nombre);
    // While editing, pending values are seen instead of the stored ones.
    if (estado_ == EstadoTabla::Edicion || estado_ == EstadoTabla::Alta)
        return buffer_[i];
    return filas_.isEmpty() ? QVariant() : filas_[pos_][i];
}

void TCB4TableBR::setValue(const QString& nombre, const QVariant& valor)
{
    const int i = campo(nombre);
    if (estado_ != EstadoTabla::Edicion && estado_ != EstadoTabla::Alta)
        throw EDatabaseError(QStringLiteral("La tabla %1 no está en edición ni en alta.").arg(tabla_));
    buffer_[i] = valor;
}

void TCB4TableBR::exigirConsulta(bool conFila)
{
    if (estado_ != EstadoTabla::Consulta)
        throw EDatabaseError(QStringLiteral("La tabla %1 no está abierta para consulta.").arg(tabla_));
    if (conFila && filas_.isEmpty())
        throw EDatabaseError(QStringLiteral("La tabla %1 no tiene registros.").arg(tabla_));
}

void TCB4TableBR::exigirEscritura(bool conFila)
{
    exigirConsulta(conFila);
    if (soloLectura_)
        throw EDatabaseError(QStringLiteral("La tabla %1 es de solo lectura.").arg(tabla_));
}

void TCB4TableBR::edit()
{
    // A repeated call keeps the values already typed.
    if (estado_ == EstadoTabla::Edicion || estado_ == EstadoTabla::Alta)
        return;
    exigirEscritura(false);
    // Editing an empty table starts a new row.
    if (filas_.isEmpty()) {
        append();
        return;
    }
    buffer_ = filas_[pos_];
    estado_ = EstadoTabla::Edicion;
}

void TCB4TableBR::append()
{
    exigirEscritura(false);
    // One null value per field, so the indexes from campo() fit the buffer.
    buffer_ = QVariantList(campos().size());
    estado_ = EstadoTabla::Alta;
}

void TCB4TableBR::cancel()
{
    if (estado_ == EstadoTabla::Edicion || estado_ == EstadoTabla::Alta) {
        // filas_ was not touched by the edit, so the old row reappears by itself.
        buffer_.clear();
        estado_ = EstadoTabla::Consulta;
    }
}

void TCB4TableBR::post()
{
    if (estado_ != EstadoTabla::Edicion && estado_ != EstadoTabla::Alta)
        return;
    TCB4DataBaseBR& base = baseAbierta();
    Conexion& c = base.conexion();
    const SentenciasTabla& s = *sentencias_;
    QVariantList nueva = buffer_;
    if (estado_ == EstadoTabla::Edicion) {
        // The statement gets the row as it was read; no affected row is reported as a change by
        // another process. The state stays Edicion, so the buffer survives the exception.
        if (c.ejecutar(s.actualizar(filas_[pos_], nueva)) == 0)
            throw EDatabaseError(kModificado);
    } else {
        const int id = s.identidad();
        if (id >= 0 && !s.campos()[id].autoValor) {
            if (!base.enTransaccion())
                throw EDatabaseError(QStringLiteral("Genid Fuera de transaccion"));
            QSqlQuery q = c.consultar(s.maximoIdentidad());
            // A maximum of 41 gives 42, and an empty table gives 1. The transaction is required
            // because the number is read in one statement and used in the next.
            nueva[id] = (q.next() ? q.value(0).toLongLong() : 0) + 1;
        }
        if (c.ejecutar(s.insertar(nueva)) == 0)
            throw EDatabaseError(QStringLiteral("No se ha podido insertar el registro."));
    }
    // Noted before rereading, so a rollback knows of the write even if the reread fails.
    base.marcarEscrita(this);
    releerEn(nueva);
}

void TCB4TableBR::remove()
{
    exigirEscritura(true);
    TCB4DataBaseBR& base = baseAbierta();
    if (base.conexion().ejecutar(sentencias_->borrar(filas_[pos_])) == 0)
        throw EDatabaseError(kModificado);
    base.marcarEscrita(this);
    // An empty row matches nothing, so the position keeps its ordinal: after deleting the second
    // of 5 rows it is on the former third.
    releerEn({});
}

void TCB4TableBR::CopiarCampo(const QString& origen, const QString& destino, const QString& condicion)
{
    exigirEscritura(false);
    TCB4DataBaseBR& base = baseAbierta();
    // A single statement in the database does the copy, given the active filter as well as the
    // condition; the rows in memory change only through the reread.
    base.conexion().ejecutar(SentenciasTabla::copia(tabla_, destino, origen,
                                                    {condicionFiltro(), SentenciasTabla::traducirFiltro(condicion)}));
    base.marcarEscrita(this);
    Refrescar();
}

// Counts the whole table in the database, without the filter, so it can differ from the rows held.
// It also works while the table is closed.
int TCB4TableBR::recordCount()
{
    QSqlQuery q = baseAbierta().conexion().consultar(SentenciasTabla::conteo(tabla_));
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace infra
