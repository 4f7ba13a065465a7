/*
 * Both functions take digits off the low end with remainder by ten, and their loops run at least
 * once, so zero gives "0".
 */
#include "core/decimal_text.h"

namespace fw {

std::u16string DecimalText(int64_t value) {
    // Written from the end, then taken in one piece: every parked and restored file needs one.
    char16_t digits[24];
    size_t start = sizeof digits / sizeof digits[0];
    // Negating after the cast to unsigned keeps the lowest int64_t well defined; negating value
    // itself would overflow.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                   : static_cast<uint64_t>(value);
    do {
        digits[--start] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--start] = u'-';
    return std::u16string(digits + start, digits + sizeof digits / sizeof digits[0]);
}

std::u16string GroupedDecimalText(uint64_t value) {
    std::u16string text;
    size_t digits = 0;
    do {
        // The comma waits until another digit follows: 2502 becomes "2,502", but 502 gets none.
        if (digits > 0 && digits % 3 == 0) text.insert(text.begin(), u',');
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
        ++digits;
    } while (value != 0);
    return text;
}

} // namespace fw
