#pragma once

#include <QStringList>

namespace testsupport {

// Runs `programa` and returns its standard output (waits up to a minute).
QString Ejecutar(const QString& programa, const QStringList& args);
// The pages of `pdf` rendered to PNG at `dpi` (pdftoppm), one path per page.
QStringList RasterizarPdf(const QString& pdf, int dpi, const QString& prefijo);
// What zbarimg reads on the PNG `png`, one text per symbol; `simbolos` are zbarimg's -S options.
QStringList LeerCodigos(const QString& png, const QStringList& simbolos = {});

}  // namespace testsupport
