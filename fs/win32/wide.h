// The Win32 edge of text: std::u16string goes to the W functions unchanged (wchar_t is 16 bits
// here).
#pragma once

#include <string>

namespace fw {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W functions take UTF-16 code units");

// No conversion: an unpaired surrogate in a name reaches the file system as it is.
inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

inline std::u16string FromWide(const wchar_t* text) {
    return FromWide(text, std::char_traits<wchar_t>::length(text));
}

} // namespace fw
