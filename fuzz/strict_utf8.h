// A strict UTF-8 decoder for the fuzz targets, written from the definition of UTF-8 alone so
// that they can hold the program's conversions against it: the well-formed byte sequences are
// exactly those of the table below (no overlong forms, no surrogates, nothing above
// U+10FFFF).
#pragma once

#include <cstddef>
#include <string>

namespace fuzzcheck {

// The well-formed sequence that starts at i: its length and code point, or 0.
inline size_t StrictUtf8SequenceAt(const std::string& bytes, size_t i, char32_t& codePoint) {
    struct Form {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        size_t length;
    };
    // Lead byte range, the range the second byte must lie in, and the length; every later
    // byte is 80..BF.
    static const Form kForms[] = {
        {0x00, 0x7F, 0x00, 0x00, 1}, {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    for (const Form& form : kForms) {
        if (lead < form.leadLow || lead > form.leadHigh) continue;
        if (i + form.length > bytes.size()) return 0;
        if (form.length == 1) {
            codePoint = lead;
            return 1;
        }
        if (at(i + 1) < form.secondLow || at(i + 1) > form.secondHigh) return 0;
        for (size_t k = 2; k < form.length; ++k)
            if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
        // The lead keeps 7 - length bits, every later byte 6.
        codePoint = lead & (0x7F >> form.length);
        for (size_t k = 1; k < form.length; ++k) codePoint = (codePoint << 6) | (at(i + k) & 0x3F);
        return form.length;
    }
    return 0;
}

// Appends the code point as one UTF-16 unit or a surrogate pair.
inline void AppendUtf16(char32_t codePoint, std::u16string& text) {
    if (codePoint < 0x10000) {
        text += static_cast<char16_t>(codePoint);
        return;
    }
    codePoint -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    text += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

// The text of well-formed UTF-8; false, and text unspecified, for any other bytes.
inline bool DecodeStrictUtf8(const std::string& bytes, std::u16string& text) {
    text.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t codePoint = 0;
        const size_t length = StrictUtf8SequenceAt(bytes, i, codePoint);
        if (length == 0) return false;
        AppendUtf16(codePoint, text);
        i += length;
    }
    return true;
}

} // namespace fuzzcheck
