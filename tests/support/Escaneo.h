#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

namespace testsupport {

// Runs `programa` and returns its standard output (waits up to a minute).
QString Ejecutar(const QString& programa, const QStringList& args);
// The pages of `pdf` rendered to PNG at `dpi` (pdftoppm), one path per page.
QStringList RasterizarPdf(const QString& pdf, int dpi, const QString& prefijo);
// What zbarimg reads on the PNG `png`, one text per symbol; `simbolos` are zbarimg's -S options.
QStringList LeerCodigos(const QString& png, const QStringList& simbolos = {});

// A word as pdftotext places it, in points from the page's top left corner.
struct Palabra {
    QString texto;
    QRectF caja;
};

struct PaginaPdf {
    QSizeF tamanio;
    QList<Palabra> palabras;
};

// The pages of `pdf` with their words (pdftotext -bbox).
QList<PaginaPdf> palabrasPdf(const QString& pdf);

}  // namespace testsupport
