#pragma once

// What the demo script reads back from a demo file: the vouchers with their states and CAEs,
// the pending range to authorize, and the simulator's last numbers.

#include <QString>

namespace demodb {

// Every electronic voucher as an aligned listing: type, number, date, state, CAE and its expiry.
QString listarComprobantes(const QString& archivo);

struct RangoPendiente {
    QString tComp, desde, hasta;  // all empty when nothing is pending
};
// The largest group of pending vouchers of one type and point of sale (ties: by type, then
// number), from its first to its last number.
RangoPendiente rangoPendiente(const QString& archivo);

// The simulator's state file ("afip-sim serve --state") that knows the file's authorized
// vouchers: per point of sale and authority voucher type, the highest number with a CAE.
QString estadoSimulador(const QString& archivo);

}  // namespace demodb
