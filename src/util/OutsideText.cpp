#include "util/OutsideText.h"

#include <vector>

namespace Lunovex {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// Format characters that are shown as part of their script's text.
bool isShownSign(char32_t c)
{
    return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 || c == 0x0891 ||
           c == 0x08E2 || c == 0x110BD || c == 0x110CD;
}

// The bidirectional controls, whatever the Unicode tables a Qt build carries say of them.
bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// What a joiner may stand between.
bool joins(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsFormatControl(char32_t c)
{
    if (c == kZeroWidthNonJoiner || c == kZeroWidthJoiner || isShownSign(c)) return false;
    return isBidiControl(c) || (c <= 0x10FFFF && QChar::category(c) == QChar::Other_Format);
}

QString WithoutFormatControls(const QString& text)
{
    // The text as characters (a surrogate pair is one; a lone half stays as it is, for the rule of
    // the place the text goes), without the controls, so that a joiner's neighbours are the
    // characters it ends up between.
    struct Character
    {
        char32_t code;
        qsizetype at;
        qsizetype size;
    };
    std::vector<Character> kept;
    bool changed = false;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype size = pair ? 2 : 1;
        if (IsFormatControl(code))
            changed = true;
        else
            kept.push_back({code, i, size});
        i += size;
    }
    const auto isJoiner = [](char32_t c) { return c == kZeroWidthNonJoiner || c == kZeroWidthJoiner; };
    QString clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (isJoiner(kept[i].code) &&
            !(i > 0 && i + 1 < kept.size() && joins(kept[i - 1].code) && joins(kept[i + 1].code))) {
            changed = true;
            continue;
        }
        clean += QStringView(text).mid(kept[i].at, kept[i].size);
    }
    return changed ? clean : text;
}

} // namespace Lunovex
