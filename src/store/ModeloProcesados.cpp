/*
 * Holds the authorized vouchers with a tick per row. Cargar fills the rows, calcular starts them
 * unticked and empties dates that stand for no date, and the remaining methods set or look for
 * ticks.
 */
#include "store/ModeloProcesados.h"

#include "store/Tablas.h"

#include <QDateTime>

namespace store {

ModeloProcesados::ModeloProcesados(QObject* parent)
    : infra::ModeloDatos(columnasProcesados(), parent), seleccion_(columnaObligatoria(QStringLiteral("seleccion"))),
      ultImp_(columnaObligatoria(QStringLiteral("ult_imp"))), ultMail_(columnaObligatoria(QStringLiteral("ult_mail")))
{}

void ModeloProcesados::Cargar(QSqlQuery& consulta, const infra::Dialecto& dialecto)
{
    // The pairs tie the query's column names, Caicae and mail, to the model's cae and e_mail.
    cargar(consulta, dialecto,
           {{QStringLiteral("Caicae"), QStringLiteral("cae")}, {QStringLiteral("mail"), QStringLiteral("e_mail")}});
}

void ModeloProcesados::calcular(Fila& fila) const
{
    fila[seleccion_] = false;
    // A blank print or mail slot reads as 1 January 1900; the suite also writes 1 January 1800.
    for (const int c : {ultImp_, ultMail_}) {
        // Midnight is required too, so a value such as 1 January 1900 10:30 is kept.
        const QDateTime dt = fila[c].toDateTime();
        if (dt.time() == QTime(0, 0) && (dt.date() == QDate(1900, 1, 1) || dt.date() == QDate(1800, 1, 1)))
            fila[c] = QVariant();
    }
}

void ModeloProcesados::SeleccionarTodos(bool seleccion)
{
    for (int i = 0; i < filas(); ++i)
        asignar(i, QStringLiteral("seleccion"), seleccion);
}

bool ModeloProcesados::HaySeleccionados() const
{
    for (int i = 0; i < filas(); ++i)
        if (Seleccionado(i))
            return true;
    return false;
}

}  // namespace store
