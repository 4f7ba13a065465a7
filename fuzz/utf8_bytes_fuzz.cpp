// The POSIX edge reads every byte string as text and writes it back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = fw::Utf8ToUtf16(bytes);
    if (fw::Utf16ToUtf8(text) != bytes) __builtin_trap();
    if (!fw::HasExactUtf8Form(text)) __builtin_trap(); // what was read can be written back
    // Valid UTF-8 is plain text: every surrogate in it is half of a pair, none stands for a
    // single byte.
    if (fw::IsValidUtf8(bytes)) {
        for (size_t i = 0; i < text.size(); ++i) {
            const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
            const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
            if (low) __builtin_trap();
            if (high) {
                if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                    __builtin_trap();
                ++i;
            }
        }
    }
    return 0;
}
