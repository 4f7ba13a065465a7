#include "fs/utf8.h"

#include <string_view>

namespace fw {

namespace {

// Length of the valid UTF-8 sequence starting at i, or 0 when the byte there starts none.
size_t ValidSequenceLength(std::string_view bytes, size_t i, char32_t& codePoint) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = at(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = at(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not valid UTF-8.
    if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

bool IsLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
// U+DC80..U+DCFF stand for single bytes that are not part of valid UTF-8.
bool IsByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The surrogate that the generalized 3-byte form at i (ED A0..BF 80..BF) stands for, or 0.
char16_t SurrogateAt(std::string_view bytes, size_t i) {
    if (i + 3 > bytes.size()) return 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (at(i) != 0xED || at(i + 1) < 0xA0 || at(i + 1) > 0xBF || (at(i + 2) & 0xC0) != 0x80)
        return 0;
    return static_cast<char16_t>(0xD000 | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F));
}

// True when the text read from i on begins with a trail surrogate: a byte escape, or the
// generalized form of a trail. i never starts a generalized lead here.
bool StartsWithTrail(std::string_view bytes, size_t i) {
    if (i >= bytes.size()) return false;
    char32_t c;
    if (ValidSequenceLength(bytes, i, c) != 0) return false;
    return true; // an escaped byte (U+DCxx) or a generalized trail (itself, or escaped)
}

// Writes the code point's UTF-8 form at out; returns the end of what it wrote.
char* EncodeUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The general case: any bytes, appended to text.
void AppendDecodedUtf8(std::string_view bytes, std::u16string& text) {
    text.reserve(text.size() + bytes.size());
    size_t rawLeadsUntil = 0; // leads of a chain known to be followed by a trail end here
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t c;
        size_t length = ValidSequenceLength(bytes, i, c);
        if (length == 0) {
            char16_t unit = SurrogateAt(bytes, i);
            bool keep = unit != 0 && !IsByteEscape(unit);
            if (keep && IsLeadSurrogate(unit)) {
                if (i < rawLeadsUntil) {
                    keep = false;
                } else {
                    size_t chainEnd = i;
                    while (IsLeadSurrogate(SurrogateAt(bytes, chainEnd))) chainEnd += 3;
                    if (StartsWithTrail(bytes, chainEnd)) {
                        rawLeadsUntil = chainEnd;
                        keep = false;
                    }
                }
            }
            if (keep) {
                text += unit;
                i += 3;
            } else {
                text += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
                ++i;
            }
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (c >> 10));
            text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
}

// What the units at i stand for in UTF-8, and i moved past them: a surrogate pair joined into
// its code point; a byte escape as the byte that was not valid UTF-8 when the name was read,
// which goes back unchanged; any other unit, an unpaired surrogate too, as itself.
struct Utf8Piece {
    char32_t code;
    bool rawByte;
};

Utf8Piece NextUtf8Piece(const std::u16string& text, size_t& i) {
    const char16_t unit = text[i++];
    if (unit < 0x80) return {unit, false};
    if (IsLeadSurrogate(unit) && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        const char32_t trail = text[i++];
        return {0x10000 + ((char32_t(unit) - 0xD800) << 10) + (trail - 0xDC00), false};
    }
    if (IsByteEscape(unit)) return {static_cast<char32_t>(unit - 0xDC00), true};
    return {unit, false};
}

size_t Utf8LengthOf(Utf8Piece piece) {
    if (piece.rawByte || piece.code < 0x80) return 1;
    return piece.code < 0x800 ? 2 : piece.code < 0x10000 ? 3 : 4;
}

} // namespace

void Utf16ToUtf8(const std::u16string& text, std::string& bytes) {
    // Sized exactly first, from the same pieces the bytes are then written from: a name short
    // enough stays in the string's own buffer, and no byte is written twice.
    size_t length = 0;
    for (size_t i = 0; i < text.size();) length += Utf8LengthOf(NextUtf8Piece(text, i));
    bytes.resize(length);
    char* out = &bytes[0];
    for (size_t i = 0; i < text.size();) {
        const Utf8Piece piece = NextUtf8Piece(text, i);
        if (piece.rawByte)
            *out++ = static_cast<char>(piece.code);
        else
            out = EncodeUtf8(out, piece.code);
    }
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string bytes;
    Utf16ToUtf8(text, bytes);
    return bytes;
}

void Utf8ToUtf16(const char* bytes, size_t length, std::u16string& text) {
    text.resize(length);
    size_t i = 0;
    for (; i < length && static_cast<unsigned char>(bytes[i]) < 0x80; ++i) text[i] = bytes[i];
    if (i == length) return;
    text.resize(i);
    AppendDecodedUtf8(std::string_view(bytes + i, length - i), text);
}

std::u16string Utf8ToUtf16(const std::string& bytes) {
    std::u16string text;
    Utf8ToUtf16(bytes.data(), bytes.size(), text);
    return text;
}

bool IsValidUtf8(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t c;
        size_t length = ValidSequenceLength(bytes, i, c);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

} // namespace fw

namespace fw {

bool HasExactUtf8Form(const std::u16string& text) {
    bool hasEscape = false;
    for (char16_t unit : text) hasEscape = hasEscape || IsByteEscape(unit);
    return !hasEscape || Utf8ToUtf16(Utf16ToUtf8(text)) == text;
}

} // namespace fw
