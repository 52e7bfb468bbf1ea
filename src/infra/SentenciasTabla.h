#pragma once

#include "infra/Dialecto.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace infra {

// The statements a suite table builds for itself, in the connection's dialect: the open
// statement, the optimistic UPDATE/DELETE and the INSERT of a row, keyed searches and
// the record count. Table and field names must be plain identifiers (letters, digits,
// "_"; blanks only inside brackets); values always go through the dialect.
class SentenciasTabla {
public:
    SentenciasTabla(const Dialecto& dialecto, const QString& tabla, QList<CampoTabla> campos = {});

    // `nombre` as it goes into a statement ("[a b]" for a name with blanks); raises
    // EDatabaseError for anything else than a plain identifier.
    static QString nombreSql(const QString& nombre);
    // ".AND." / ".OR." become AND / OR, ".F." / ".T." become 0 / 1, in any letter case.
    static QString traducirFiltro(const QString& filtro);
    // "SELECT * " + " FROM " + table + condition + order. The condition joins the
    // non-blank `partes` as " WHERE (a) AND (b)"; the order is " ORDER BY " + the
    // fields of `indice` (";"-separated) unless the text already ends in that order.
    static QString apertura(const QString& tabla, const QStringList& partes, const QString& indice);
    // " UPDATE " + table + " SET " + destino + "=" + origen, under the same condition.
    static QString copia(const QString& tabla, const QString& destino, const QString& origen,
                         const QStringList& partes);
    static QString conteo(const QString& tabla);
    // Index fields ("A;B") as names for a statement.
    static QStringList camposIndice(const QString& indice);

    const QList<CampoTabla>& campos() const { return campos_; }
    int indiceCampo(const QString& nombre) const;  // -1 when missing
    int identidad() const { return identidad_; }   // the "ID_" + table column, -1 when none

    // Values in statements; an empty value writes '' for texts, 0 for numbers and
    // booleans, 1 January 1800 for dates, midnight for times and Null otherwise.
    QString valor(int campo, const QVariant& v) const;
    // Values in search conditions: dates with their time and within 1753..9999.
    QString valorBusqueda(int campo, const QVariant& v) const;

    // " WHERE " + every field but memos as read, for the optimistic checks.
    QString condicion(const QVariantList& leida) const;
    QString actualizar(const QVariantList& leida, const QVariantList& nueva) const;
    QString borrar(const QVariantList& leida) const;
    QString insertar(const QVariantList& nueva) const;
    // "A='x' AND B=1" for a keyed search.
    QString condicionBusqueda(const QStringList& campos, const QVariantList& valores) const;
    // The highest identity, read inside the transaction that inserts the next one.
    QString maximoIdentidad() const;

private:
    QString numero(int campo, const QVariant& v) const;

    const Dialecto& dialecto_;
    QString tabla_;
    QList<CampoTabla> campos_;
    int identidad_ = -1;
};

}  // namespace infra
