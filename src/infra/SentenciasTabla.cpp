/*
 * Builds, as text, the statements that open, search, change and count a table; nothing here runs
 * them. Table and field names pass through nombreSql, which raises for what is not a plain
 * identifier, while row values become literals in valor or valorBusqueda, chosen by the field's
 * type. A row is a list with one value per field in the order of campos_, so one position gives
 * name, type and value. Nulls of most types are written as fixed defaults, and the conditions use
 * the same defaults to find those rows again.
 */
#include "infra/SentenciasTabla.h"

#include "infra/Excepciones.h"

#include <QRegularExpression>

namespace infra {

namespace {

// Stands for a null date both when valor writes it and when valorBusqueda looks for it. With
// another date here, rows already stored with this one would no longer match a null search.
const QDate kFechaVacia(1800, 1, 1);

QDateTime aFechaHora(const QVariant& v, const QString& campo)
{
    QDateTime dt;
    if (v.metaType().id() == QMetaType::QDate)
        dt = QDateTime(v.toDate(), QTime(0, 0));
    else if (v.metaType().id() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else {
        const QString s = v.toString().trimmed();
        // Formats are tried until one parses, day first: "05/03/2024" is 5 March at midnight. The
        // text must fit a format whole, so the one without time cannot cut off a time.
        for (const QString& formato :
             {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"), QStringLiteral("dd/MM/yyyy")})
            if (!dt.isValid())
                dt = QDateTime::fromString(s, formato);
        // Last try, for ISO text with a blank between date and time: "2024-03-05 10:30:00" is read
        // as "2024-03-05T10:30:00".
        if (!dt.isValid())
            dt = QDateTime::fromString(QString(s).replace(u' ', u'T'), Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        throw EDatabaseError(QStringLiteral("'%1' no es una fecha válida para el campo %2.").arg(v.toString(), campo));
    return dt;
}

QTime aHora(const QVariant& v, const QString& campo)
{
    // From a date and time only the time of day is kept.
    QTime t = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
    if (!t.isValid())
        t = QTime::fromString(v.toString().trimmed(), QStringLiteral("HH:mm"));
    if (!t.isValid())
        throw EDatabaseError(QStringLiteral("'%1' no es una hora válida para el campo %2.").arg(v.toString(), campo));
    return t;
}

QString hora(const QTime& t) { return Dialecto::texto(t.toString(QStringLiteral("HH:mm:ss"))); }

}  // namespace

// Keeps a reference to the dialect, which must outlive this object. A table name that nombreSql
// rejects raises here, before any statement is built.
SentenciasTabla::SentenciasTabla(const Dialecto& dialecto, const QString& tabla, QList<CampoTabla> campos)
    : dialecto_(dialecto), tabla_(nombreSql(tabla)), campos_(std::move(campos))
{
    // The identity column is found by its name alone: for table "Clientes" it is the field
    // "ID_Clientes", in any letter case.
    const QString id = QStringLiteral("ID_") + tabla.trimmed();
    identidad_ = indiceCampo(id);
}

QString SentenciasTabla::nombreSql(const QString& nombre)
{
    // With Unicode properties \w also takes accented letters and ñ, so "Año" needs no brackets.
    static const QRegularExpression simple(QStringLiteral("^[\\w]+$"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression corchetes(QStringLiteral("^\\[[\\w ]+\\]$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression blancos(QStringLiteral("^[\\w][\\w ]*$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString n = nombre.trimmed();
    if (simple.match(n).hasMatch() || corchetes.match(n).hasMatch())
        return n;
    // Blanks are legal only inside brackets, so "a b" leaves as "[a b]". Dots, quotes, semicolons
    // and inner brackets fit none of the three patterns and raise, which keeps a name from
    // carrying more SQL into the statement.
    if (blancos.match(n).hasMatch())
        return u'[' + n + u']';
    throw EDatabaseError(QStringLiteral("'%1' no es un nombre de tabla o de campo válido.").arg(nombre));
}

QString SentenciasTabla::traducirFiltro(const QString& filtro)
{
    QString f = filtro;
    // The dots go with the word and the blanks around it stay: "A=1 .and. B=.F." gives "A=1 AND
    // B=0".
    for (const auto& [de, a] : {std::pair{"AND", "AND"}, {"OR", "OR"}, {"F", "0"}, {"T", "1"}})
        f.replace(u'.' + QLatin1String(de) + u'.', QLatin1String(a), Qt::CaseInsensitive);
    return f;
}

QStringList SentenciasTabla::camposIndice(const QString& indice)
{
    QStringList r;
    // Blank entries are dropped: "A; ;B c" gives "A" and "[B c]".
    for (const QString& c : indice.split(u';', Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty())
            r.append(nombreSql(c));
    return r;
}

namespace {

QString donde(const QStringList& partes)
{
    QString condicion;
    for (const QString& p : partes)
        if (!p.trimmed().isEmpty())
            condicion += p + QStringLiteral(") AND (");
    // Each part left a 7-character ") AND (" behind it. Dropping 6 of them after the last part
    // keeps its closing parenthesis: "a" and "b" give " WHERE (a) AND (b)". The parentheses keep
    // an OR inside one part from mixing with the next.
    return condicion.isEmpty() ? QString() : QStringLiteral(" WHERE (") + condicion.chopped(6);
}

}  // namespace

QString SentenciasTabla::apertura(const QString& tabla, const QStringList& partes, const QString& indice)
{
    const QString s = QStringLiteral("SELECT * ") + QStringLiteral(" FROM ") + nombreSql(tabla) + donde(partes);
    const QStringList orden = camposIndice(indice);
    if (orden.isEmpty())
        return s;
    const int previo = s.lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
    if (previo >= 0) {
        const QStringList ya = s.mid(previo + 10).split(u',');
        bool igual = ya.size() >= orden.size();
        for (int i = 0; igual && i < orden.size(); ++i)
            igual = ya[i].trimmed().compare(orden[i], Qt::CaseInsensitive) == 0;
        if (igual)
            return s;
    }
    return s + QStringLiteral(" ORDER BY ") + orden.join(u',');
}

QString SentenciasTabla::copia(const QString& tabla, const QString& destino, const QString& origen,
                               const QStringList& partes)
{
    // When all parts are blank there is no WHERE, and the copy reaches every row of the table.
    return QStringLiteral(" UPDATE ") + nombreSql(tabla) + QStringLiteral(" SET ") + nombreSql(destino) + u'=' +
           nombreSql(origen) + donde(partes);
}

QString SentenciasTabla::conteo(const QString& tabla)
{
    return QStringLiteral("Select count(*) from ") + nombreSql(tabla);
}

int SentenciasTabla::indiceCampo(const QString& nombre) const
{
    QString n = nombre.trimmed();
    // Brackets are taken off because campos_ is compared with bare names, so "[a b]" finds the
    // field "a b".
    if (n.startsWith(u'[') && n.endsWith(u']'))
        n = n.mid(1, n.size() - 2);
    for (int i = 0; i < campos_.size(); ++i)
        if (campos_[i].nombre.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SentenciasTabla::numero(int campo, const QVariant& v) const
{
    // A number given as text would otherwise reach the statement as it stands.
    static const QRegularExpression valido(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    QString s;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
        // Large values may come out as "1e+20", which the pattern allows.
        s = QString::number(v.toDouble(), 'g', 15);
        break;
    case QMetaType::Bool:
        s = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default:
        s = v.toString().trimmed();
    }
    // The result goes into the statement without quotes, so this check is what keeps other text
    // out. "12,5", blank text and a NaN all raise.
    if (!valido.match(s).hasMatch())
        throw EDatabaseError(QStringLiteral("'%1' no es un valor numérico válido para el campo %2.")
                                 .arg(v.toString(), campos_[campo].nombre));
    return s;
}

QString SentenciasTabla::valor(int campo, const QVariant& v) const
{
    const CampoTabla& c = campos_[campo];
    const bool vacio = v.isNull();
    // Only a null variant gets the default of its type; blank text for a number goes to numero and
    // raises there.
    switch (c.tipo) {
    case TipoCampo::Texto:
    case TipoCampo::Memo:
        return Dialecto::texto(vacio ? QString() : v.toString());
    case TipoCampo::Entero:
    case TipoCampo::Decimal:
        return vacio ? QStringLiteral("0") : numero(campo, v);
    case TipoCampo::Logico:
        return !vacio && v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TipoCampo::Fecha:
        // The time is dropped for a pure date field, while FechaHora keeps it.
        return dialecto_.fecha(vacio ? kFechaVacia : aFechaHora(v, c.nombre).date());
    case TipoCampo::FechaHora:
        return vacio ? dialecto_.fecha(kFechaVacia) : dialecto_.fechaHora(aFechaHora(v, c.nombre));
    case TipoCampo::Hora:
        return hora(vacio ? QTime(0, 0) : aHora(v, c.nombre));
    case TipoCampo::Binario:
        return vacio ? QStringLiteral("Null") : dialecto_.binario(v.toByteArray());
    case TipoCampo::Otro:
        break;
    }
    return vacio ? QStringLiteral("Null") : Dialecto::texto(v.toString());
}

QString SentenciasTabla::valorBusqueda(int campo, const QVariant& v) const
{
    const CampoTabla& c = campos_[campo];
    if (c.tipo != TipoCampo::Fecha && c.tipo != TipoCampo::FechaHora)
        return valor(campo, v);
    const QDateTime dt = v.isNull() ? QDateTime(kFechaVacia, QTime(0, 0)) : aFechaHora(v, c.nombre);
    // The null default of 1800 lies inside this range, so searching for an empty date does not
    // raise.
    if (dt.date() < QDate(1753, 1, 1) || dt.date() > QDate(9999, 12, 31))
        throw EDatabaseError(QStringLiteral("La fecha está fuera del rango admitido por la base de datos."));
    return dialecto_.fechaHoraBusqueda(dt);
}

// `leida` needs an entry for every field, memos included, as it is indexed by field position
// without a check.
QString SentenciasTabla::condicion(const QVariantList& leida) const
{
    QStringList partes;
    for (int i = 0; i < campos_.size(); ++i) {
        const TipoCampo t = campos_[i].tipo;
        if (t == TipoCampo::Memo)
            continue;
        const QString n = nombreSql(campos_[i].nombre);
        // In SQL "= Null" matches no row, so the types that valor writes as Null need IS Null.
        // Other nulls are compared with their default, such as 0 for an integer.
        if (leida[i].isNull() && (t == TipoCampo::Binario || t == TipoCampo::Otro))
            partes.append(n + QStringLiteral(" IS Null"));
        else
            partes.append(n + u'=' + valor(i, leida[i]));
    }
    return QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
}

// The condition uses the values as read, so a row changed meanwhile in a compared field is not
// matched. With fields ID_T and A, where A goes from 4 to 5: " UPDATE T SET A=5 WHERE ID_T=7 AND
// A=4".
QString SentenciasTabla::actualizar(const QVariantList& leida, const QVariantList& nueva) const
{
    QStringList asignaciones;
    // The identity is not assigned, yet condicion still compares it. When identidad_ is -1 every
    // field is assigned.
    for (int i = 0; i < campos_.size(); ++i)
        if (i != identidad_)
            asignaciones.append(nombreSql(campos_[i].nombre) + u'=' + valor(i, nueva[i]));
    return QStringLiteral(" UPDATE ") + tabla_ + QStringLiteral(" SET ") + asignaciones.join(QStringLiteral(" , ")) +
           condicion(leida);
}

QString SentenciasTabla::borrar(const QVariantList& leida) const
{
    return dialecto_.borrar() + tabla_ + condicion(leida);
}

QString SentenciasTabla::insertar(const QVariantList& nueva) const
{
    QStringList nombres, valores;
    for (int i = 0; i < campos_.size(); ++i) {
        // Skipped fields still take up their position in `nueva`. Names and values are added in
        // the same pass so that both lists stay paired.
        if (campos_[i].autoValor)
            continue;
        nombres.append(nombreSql(campos_[i].nombre));
        valores.append(valor(i, nueva[i]));
    }
    return QStringLiteral(" INSERT INTO ") + tabla_ + QStringLiteral(" (") + nombres.join(QStringLiteral(" , ")) +
           u')' + QStringLiteral(" VALUES ") + u'(' + valores.join(QStringLiteral(" , ")) + u')';
}

QString SentenciasTabla::condicionBusqueda(const QStringList& campos, const QVariantList& valores) const
{
    QStringList partes;
    for (int i = 0; i < campos.size(); ++i) {
        const int c = indiceCampo(campos[i]);
        if (c < 0)
            throw EDatabaseError(QStringLiteral("La tabla %1 no tiene el campo %2.").arg(tabla_, campos[i].trimmed()));
        // A field without a value in `valores` is searched as null, that is, by its type's
        // default; surplus values are ignored.
        partes.append(nombreSql(campos_[c].nombre) + u'=' +
                      valorBusqueda(c, i < valores.size() ? valores[i] : QVariant()));
    }
    return partes.join(QStringLiteral(" AND "));
}

// Needs a table with an identity column: identidad_ indexes campos_ unchecked, so callers must
// first see that identidad() is not -1.
QString SentenciasTabla::maximoIdentidad() const
{
    return QStringLiteral("SELECT max(") + nombreSql(campos_[identidad_].nombre) + QStringLiteral(") FROM ") + tabla_ +
           dialecto_.bloqueoActualizacion();
}

}  // namespace infra
