// Text without U+0000 goes to the POSIX edge and comes back unit for unit, unpaired
// surrogates included, unless it holds byte escapes that would read back as other text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    bool holdsByteEscape = false;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) continue;
        holdsByteEscape = holdsByteEscape || (unit >= 0xDC80 && unit <= 0xDCFF);
        text += unit;
    }
    const std::string bytes = fw::Utf16ToUtf8(text);
    if (bytes.find('\0') != std::string::npos) __builtin_trap();
    if (!fw::HasExactUtf8Form(text)) {
        if (!holdsByteEscape) __builtin_trap(); // only escapes can lack an exact form
        return 0;
    }
    if (fw::Utf8ToUtf16(bytes) != text) __builtin_trap();
    return 0;
}
