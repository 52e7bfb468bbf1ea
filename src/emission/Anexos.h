#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace emission {

// Paths of the three annex files; a path stays empty when the annex has no line of its kind.
struct ArchivosAnexos {
    QString cabEmisor;  // "CAB_ORIG_EMISOR"
    QString cabCbte;    // "CAB_ORIG_CBTE"
    QString det;        // "DET_ORIG_CBTE"
};

// The CAE of the print variables: up to 30 characters after the first "@AE=", or empty.
QString LeerCaeVariables(const QStringList& variables);
// The expiry of the print variables ("@VO=dd/mm/yyyy") as yyyymmdd, or empty without "@VO=".
// Raises EConvertError when the text after the tag is not a date.
QString LeerVencimientoVariables(const QStringList& variables);

// Splits the voucher's annex into its three files in `directorioSalida`, each named with
// "_" + the month of `hoy` as yyyymm + ".txt", ANSI text with CR LF after every line.
// The voucher header gets the CAE and its expiry at position 347. Raises on file errors.
ArchivosAnexos ArmarAnexos(const QString& anexo, const QStringList& variables, const QString& directorioSalida,
                           const QDate& hoy = QDate::currentDate());

}  // namespace emission
