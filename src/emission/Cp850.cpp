/*
 * Converts between CP850 codes and Unicode with a single table for the upper 128 codes. Decoding
 * indexes the table, encoding searches it, and the line test decodes first and then checks the
 * Unicode range.
 */
#include "emission/Cp850.h"

#include <algorithm>

namespace emission {

namespace {

// CP850 codes 0x80..0xFF.
constexpr char16_t kAlto[128] = {
    u'Ç',      u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É',      u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'ø', u'£', u'Ø', u'×', u'ƒ',
    u'á',      u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'®', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░',      u'▒', u'▓', u'│', u'┤', u'Á', u'Â', u'À', u'©', u'╣', u'║', u'╗', u'╝', u'¢', u'¥', u'┐',
    u'└',      u'┴', u'┬', u'├', u'─', u'┼', u'ã', u'Ã', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'¤',
    u'ð',      u'Ð', u'Ê', u'Ë', u'È', u'ı', u'Í', u'Î', u'Ï', u'┘', u'┌', u'█', u'▄', u'¦', u'Ì', u'▀',
    u'Ó',      u'ß', u'Ô', u'Ò', u'õ', u'Õ', u'µ', u'þ', u'Þ', u'Ú', u'Û', u'Ù', u'ý', u'Ý', u'¯', u'´',
    u'\u00AD', u'±', u'‗', u'¾', u'¶', u'§', u'÷', u'¸', u'°', u'¨', u'·', u'¹', u'³', u'²', u'■', u'\u00A0',
};

}  // namespace

QChar Cp850AUnicode(QChar oem)
{
    const char16_t c = oem.unicode();
    // ASCII is the same in both sets, and values above 0xFF have no table entry, so both pass
    // unchanged.
    if (c < 0x80 || c > 0xFF)
        return oem;
    return QChar(kAlto[c - 0x80]);
}

QString Cp850AUnicode(const QString& oem)
{
    QString r(oem.size(), Qt::Uninitialized);
    // The buffer starts uninitialized, so the loop must write every position.
    for (qsizetype i = 0; i < oem.size(); ++i)
        r[i] = Cp850AUnicode(oem[i]);
    return r;
}

int UnicodeACp850(QChar u)
{
    if (u.unicode() < 0x80)
        return u.unicode();
    const auto* hallado = std::find(std::begin(kAlto), std::end(kAlto), u.unicode());
    // The position gives the code: 'ñ' is entry 36, so 128 + 36 = 164 (0xA4).
    return hallado == std::end(kAlto) ? -1 : int(0x80 + (hallado - std::begin(kAlto)));
}

bool EsLineaCp850(QChar oem)
{
    const char16_t u = Cp850AUnicode(oem).unicode();
    // 0xB3 decodes to U+2502 and passes; the shade 0xB0 decodes to U+2591 and does not.
    return oem.unicode() >= 0x80 && u >= 0x2500 && u <= 0x257F;
}

}  // namespace emission
