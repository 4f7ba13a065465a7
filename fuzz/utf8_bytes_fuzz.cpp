// The POSIX edge between names as bytes and names as UTF-16 text, held against a strict
// UTF-8 decoder written from the definition (fuzz/strict_utf8.h). The input is read twice:
// as a byte string, and as UTF-16LE text.
//  - Bytes -> text -> bytes is exact for every byte string.
//  - Valid UTF-8 reads as the strict decoder reads it; in any other bytes every well-formed
//    sequence still reads as its character, and each byte left over reads as U+DC80 + byte,
//    or three of them (ED A0..BF 80..BF) as the surrogate they form.
//  - Text -> bytes -> text is exact for every text without byte escapes (U+DC80..U+DCFF),
//    and well-formed UTF-16 is written as strict UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/utf8.h"
#include "fuzz/strict_utf8.h"

namespace {

bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsByteEscape(char32_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The text read from bytes, checked piece by piece against what the bytes hold there.
void CheckReadPieceByPiece(const std::string& bytes, const std::u16string& text) {
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    size_t t = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t codePoint = 0;
        const size_t length = fuzzcheck::StrictUtf8SequenceAt(bytes, i, codePoint);
        if (length != 0) {
            std::u16string expected;
            fuzzcheck::AppendUtf16(codePoint, expected);
            if (text.compare(t, expected.size(), expected) != 0) __builtin_trap();
            t += expected.size();
            i += length;
            continue;
        }
        if (t == text.size()) __builtin_trap(); // bytes left that read as nothing
        const char16_t unit = text[t++];
        if (unit == 0xDC00 + byteAt(i)) {
            ++i; // a byte escape (the byte is above 0x7F: below it every byte is valid)
            continue;
        }
        const bool generalizedForm = IsSurrogate(unit) && !IsByteEscape(unit) &&
                                     i + 3 <= bytes.size() && byteAt(i) == 0xED &&
                                     byteAt(i + 1) == (0x80 | ((unit >> 6) & 0x3F)) &&
                                     byteAt(i + 2) == (0x80 | (unit & 0x3F));
        if (!generalizedForm) __builtin_trap();
        i += 3;
    }
    if (t != text.size()) __builtin_trap(); // text that no byte stands for
}

void CheckBytes(const std::string& bytes) {
    const std::u16string text = fw::Utf8ToUtf16(bytes);
    if (fw::Utf16ToUtf8(text) != bytes) __builtin_trap();
    if (!fw::HasExactUtf8Form(text)) __builtin_trap(); // what was read can be written back
    // The forms that fill a string the caller keeps give the same, whatever it held before.
    std::u16string keptText = u"\u00e9left over";
    fw::Utf8ToUtf16(bytes.data(), bytes.size(), keptText);
    if (keptText != text) __builtin_trap();
    std::string keptBytes = "left over";
    fw::Utf16ToUtf8(text, keptBytes);
    if (keptBytes != bytes) __builtin_trap();

    std::u16string strict;
    const bool valid = fuzzcheck::DecodeStrictUtf8(bytes, strict);
    if (fw::IsValidUtf8(bytes) != valid) __builtin_trap();
    if (valid && text != strict) __builtin_trap();
    CheckReadPieceByPiece(bytes, text);
}

void CheckText(const std::u16string& text) {
    bool hasEscape = false;
    for (char16_t unit : text) hasEscape = hasEscape || IsByteEscape(unit);
    bool wellFormed = true; // every surrogate is half of a pair
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsSurrogate(text[i])) continue;
        if (text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        else
            wellFormed = false;
    }
    const std::string bytes = fw::Utf16ToUtf8(text);
    if (!hasEscape && !fw::HasExactUtf8Form(text)) __builtin_trap();
    if (fw::HasExactUtf8Form(text) && fw::Utf8ToUtf16(bytes) != text) __builtin_trap();
    if (wellFormed) {
        std::u16string strict;
        if (!fuzzcheck::DecodeStrictUtf8(bytes, strict) || strict != text) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckBytes(std::string(reinterpret_cast<const char*>(data), size));
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    CheckText(text);
    return 0;
}
