#pragma once

#include <QChar>
#include <QString>

namespace emission {

// Voucher images are written in the OEM code page (CP850) and read through an ANSI
// column, so each character code of the text is a CP850 byte.
QChar Cp850AUnicode(QChar oem);
QString Cp850AUnicode(const QString& oem);

// The CP850 code of a character, or -1 when the code page lacks it.
int UnicodeACp850(QChar u);

// A CP850 code whose character is a single or double box-drawing line (U+2500..U+257F).
bool EsLineaCp850(QChar oem);

}  // namespace emission
