#include "core/decimal_text.h"

namespace fw {

std::u16string DecimalText(int64_t value) {
    char16_t digits[24];
    size_t length = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                   : static_cast<uint64_t>(value);
    do {
        digits[length++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::u16string text;
    if (value < 0) text += u'-';
    while (length > 0) text += digits[--length];
    return text;
}

} // namespace fw
