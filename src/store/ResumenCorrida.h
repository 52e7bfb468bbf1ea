#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace store {

// How the clerk sees a voucher's stored state. The database keeps "R" with its reason both for
// the authority's own rejection and for a voucher that never reached it (no connection, a
// certificate or login refused, a check of ours); the reason tells them apart.
enum class Situacion { Pendiente, Autorizado, RechazadoAfip, NoEnviado };

Situacion SituacionDe(const QString& estado, const QString& motivo);
// The grid's state column: "Pendiente", "Autorizado", "Rechazado", "No enviado".
QString TextoSituacion(Situacion situacion);
// What "Consultar" shows for a voucher: its situation in words, then the stored reason.
QString TextoConsulta(const QString& estado, const QString& motivo);

// A failure that stops every voucher of a run alike (the connection, the certificate, the
// login) and what the clerk can do about it; `queHacer` is empty for any other failure.
struct CausaGeneral {
    QString queHacer;
    bool esGeneral() const { return !queHacer.isEmpty(); }
};
CausaGeneral CausaDe(const QString& motivo);

// What became of one voucher's print and mail. A step counts as done only when the printer
// took the job or the mail server took the message.
struct ResultadoEmision {
    enum class Paso { NoPedido, Hecho, Fallido };
    Paso impresion = Paso::NoPedido;
    Paso correo = Paso::NoPedido;
    QStringList motivos;  // what went wrong, each saying in which step
};

// What one CAE run or one emission did, for the one summary that closes it.
class ResumenCorrida {
public:
    explicit ResumenCorrida(bool conCae = false) : conCae_(conCae) {}

    // The stored outcome of one voucher of a CAE run: its state ("A", "R", or empty when the
    // run stored nothing for it) and the reason.
    void AnotarCae(const QString& comprobante, const QString& estado, const QString& motivo);
    void AnotarEmision(const QString& comprobante, const ResultadoEmision& r);
    // A failure of the library shared by the vouchers not sent becomes the run's one cause;
    // `aviso` adds to a certificate's (its expiry). A print or mail failure shared by several
    // vouchers is one line naming them all.
    void Cerrar(const QString& avisoCertificado = QString());

    bool conCae() const { return conCae_; }
    int autorizados = 0;
    int rechazados = 0;  // by the authority
    int noEnviados = 0;  // never reached it, or no answer for them
    int impresos = 0;
    int enviados = 0;
    int fallasImpresion = 0;
    int fallasCorreo = 0;
    QString causa;         // said once: what stopped the run, and what to do
    QStringList atencion;  // the vouchers that need the clerk and why: "FAC A000100000004: why"

    // The counts and the cause, as the window heads its list and the command line says them.
    QString Encabezado() const;
    // Encabezado and the vouchers that need attention.
    QString Texto() const;

private:
    bool conCae_;
    // Vouchers by the reason they share, in the order each reason first came.
    struct PorMotivo {
        QMap<QString, QStringList> comprobantes;
        QStringList orden;
        void Agregar(const QString& motivo, const QString& comprobante);
    };
    PorMotivo noEnviados_;
    PorMotivo emision_;
};

}  // namespace store
