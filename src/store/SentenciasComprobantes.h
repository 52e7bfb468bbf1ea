#pragma once

#include "infra/Dialecto.h"

#include <QDate>
#include <QString>

namespace store {

// The filter controls of the authorized-voucher list; empty texts, a book 0 and invalid
// dates mean "any".
struct FiltroProcesadas {
    QString cliente;
    QString vendedor;
    int talonario = 0;
    QString tipo;
    QString desde;
    QString hasta;
    QDate fechaDesde;
    QDate fechaHasta;
    bool soloSinImprimir = false;
    bool soloSinCorreo = false;
};

// The customer code of the occasional customer, whose data each voucher keeps in gva38.
inline constexpr char kClienteOcasional[] = "000000";

// Every statement of the voucher store, in the dialect of a connection. The SQL Server
// texts are the suite's own; the SQLite ones compare states and filter texts ignoring
// case and trailing blanks, as SQL Server's default collation does.
class SentenciasComprobantes {
public:
    explicit SentenciasComprobantes(const infra::Dialecto& dialecto) : d_(dialecto) {}

    // `columnaCondicionIva` is the customer column of the VAT condition, a plain name checked
    // before (LeerColumnaCondicionIva).
    QString pendientes(const QString& columnaCondicionIva) const;
    QString filtroProcesadas(const FiltroProcesadas& f) const;
    QString procesadas(const QString& condiciones) const;
    QString talonarios() const;
    // What the authority's QR of voucher `idGva12` carries, the issuer aside.
    QString datosQr(qint64 idGva12) const;
    // The stored picture and annex of voucher `idGva12de`: the lists leave them out, each
    // emission reads its voucher's alone.
    QString imagenComprobante(qint64 idGva12de) const;
    QString empresa() const;
    QString lookupCliente() const;
    QString lookupVendedor() const;
    QString lookupTipoComp() const;
    QString lookupTalonario() const;

    // SQL Server: the company-wide CAE lock of a point of sale for this session, without
    // waiting; one row, 0 or more when granted.
    QString tomarBloqueoCae(int puntoVenta) const;
    QString liberarBloqueoCae(int puntoVenta) const;

    QString procesarComprobante(qint64 idGva12de, qint64 lote) const;
    QString resultadoGva12de(const QString& resultado, const QString& motivo, const QString& observacion, qint64 lote,
                             qint64 idGva12de) const;
    QString resultadoGva12(const QString& cae, const QDate& vencimiento, qint64 idGva12) const;
    QString buscarResultados(const QString& tComp, const QString& nComp) const;
    // The states of a type's vouchers from `desde` to `hasta`, case ignored as the pending
    // filter ignores it.
    QString estadosRango(const QString& tComp, const QString& desde, const QString& hasta) const;
    QString impLiqRni(const QString& tComp, const QString& nComp, int alicuota) const;
    // The vouchers of book `talonario` numbered after `desde` (a whole voucher number), in
    // number order, with the state of their electronic extension (NULL without one).
    QString numerosSiguientes(int talonario, const QString& desde) const;
    // The VAT lines (codes 1 to 20) of the voucher whose type and number are bound to it.
    QString lineasIva() const;

private:
    bool sqlServer() const { return d_.motor() == infra::Motor::SqlServer; }
    // A text condition that ignores case on SQLite too.
    QString igual(const QString& campo, const QString& operador, const QString& valor) const;
    // The state column as SQL Server compares it: trailing blanks and case ignored.
    QString estado() const;

    const infra::Dialecto& d_;
};

}  // namespace store
