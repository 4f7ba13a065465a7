/*
 * Copies a text unit by unit into a form fit for a message, replacing control characters with
 * escapes. The length limit is applied to the input before escaping, so the result can be longer
 * than the limit.
 */
#include "core/visible_text.h"

#include "core/decimal_text.h"
#include "fs/console.h"

namespace fw {

namespace {

void AppendHexEscape(std::u16string& out, unsigned value) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    out.append(u"\\x");
    // Writes the low eight bits only, high digit first: 0x1B becomes "\x1b".
    out.push_back(kDigits[(value >> 4) & 0xF]);
    out.push_back(kDigits[value & 0xF]);
}

bool IsShownAsEscape(char16_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    if (c >= 0x80 && c <= 0x9F) return kConsoleTakesC1Controls;
    return false;
}

} // namespace

std::u16string VisibleText(const std::u16string& text) {
    // A pair of surrogates is never cut apart.
    size_t shownUnits = text.size();
    if (shownUnits > kShownTextLimit) {
        shownUnits = kShownTextLimit;
        // If unit 999 is a high surrogate, the cut moves back to 999 units.
        if (text[shownUnits - 1] >= 0xD800 && text[shownUnits - 1] <= 0xDBFF) --shownUnits;
    }
    std::u16string shown;
    shown.reserve(shownUnits);
    for (size_t i = 0; i < shownUnits; ++i) {
        const char16_t c = text[i];
        // The named escapes come before the general test, which would otherwise turn a tab into
        // "\x09".
        if (c == u'\t')
            shown.append(u"\\t");
        else if (c == u'\n')
            shown.append(u"\\n");
        else if (c == u'\r')
            shown.append(u"\\r");
        else if (IsShownAsEscape(c))
            AppendHexEscape(shown, c);
        else if (kNamesCarryRawBytes && c >= 0xDC80 && c <= 0xDCFF)
            AppendHexEscape(shown, c - 0xDC00u);
        else
            shown.push_back(c);
    }
    // Gives the length of the input, not of the escaped text.
    if (shownUnits < text.size())
        shown.append(u"... (cut; " + GroupedDecimalText(text.size()) + u" characters in all)");
    return shown;
}

} // namespace fw
