/*
 * Converts the raw bytes of a profile file to UTF-16 text and back. Decoding first sniffs the
 * encoding and the length of the mark, then converts the bytes after the mark; encoding yields
 * text bytes without a mark, so the caller puts the kept mark in front, except in the name list
 * layout, which brings its own. Decoding has no failure result, while encoding reports text that
 * would not read back unchanged. The functions share constant tables and no changing state.
 */
#include "namelist/profile_encoding.h"

#include "fs/utf8.h"

namespace fw {

namespace {

const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// Windows-1252 for the bytes 0x80-0x9F; the five bytes it leaves undefined map
// to the C1 control of the same value, as the platform's conversion does, so
// every byte round-trips.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The size test comes first so that a file shorter than the mark, such as the single byte FF, is
// no match.
bool StartsWith(const std::string& bytes, const char* mark, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

// start and length count bytes, and start must not lie past the end, since the subtraction is
// unsigned. Halving the length drops an odd last byte: three bytes 41 00 42 in little-endian order
// give the one unit 0x0041.
std::u16string DecodeUtf16(const std::string& bytes, size_t start, bool bigEndian,
                           size_t length = std::string::npos) {
    if (length == std::string::npos) length = bytes.size() - start;
    std::u16string text(length / 2, u'\0');
    for (size_t k = 0; k < text.size(); ++k) {
        const size_t i = start + 2 * k;
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // other half: AC 20 gives 0xAC | 0x2000 = 0x20AC.
        auto low = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        auto high = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        text[k] = static_cast<char16_t>(low | (high << 8));
    }
    return text;
}

void EncodeUtf16(const std::u16string& text, bool bigEndian, std::string& bytes) {
    bytes.resize(text.size() * 2);
    char* out = &bytes[0];
    for (char16_t unit : text) {
        char low = static_cast<char>(unit & 0xFF);
        char high = static_cast<char>(unit >> 8);
        *out++ = bigEndian ? high : low;
        *out++ = bigEndian ? low : high;
    }
}

// Outside 0x80-0x9F a byte is its own code point, so E9 becomes U+00E9, while 80 takes table entry
// 0, U+20AC.
std::u16string DecodeWindows1252(const char* bytes, size_t length) {
    std::u16string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        auto value = static_cast<unsigned char>(bytes[i]);
        text += (value >= 0x80 && value < 0xA0) ? kWindows1252High[value - 0x80]
                                                : static_cast<char16_t>(value);
    }
    return text;
}

// On false, bytes holds only what was converted before the character that does not fit.
bool EncodeWindows1252(const std::u16string& text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    for (char16_t unit : text) {
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes += static_cast<char>(unit);
            continue;
        }
        // Position in the table gives the byte: U+20AC is entry 0 and becomes 80. U+0080 stands
        // nowhere in the table and is refused.
        size_t k = 0;
        while (k < 32 && kWindows1252High[k] != unit) ++k;
        if (k == 32) return false;
        bytes += static_cast<char>(0x80 + k);
    }
    return true;
}

} // namespace

ProfileEncoding SniffProfileEncoding(const std::string& bytes, size_t& markLength) {
    markLength = 0;
    if (StartsWith(bytes, kUtf16LeMark, 2) || StartsWith(bytes, kUtf16BeMark, 2)) {
        markLength = 2;
        return StartsWith(bytes, kUtf16BeMark, 2) ? ProfileEncoding::Utf16Be
                                                  : ProfileEncoding::Utf16Le;
    }
    if (StartsWith(bytes, kUtf8Mark, 3)) {
        markLength = 3;
        return ProfileEncoding::Utf8;
    }
    // Plain ASCII is valid UTF-8 and lands there; E9 followed by a letter is not, so such a file
    // is Windows-1252.
    return IsValidUtf8(bytes) ? ProfileEncoding::Utf8 : ProfileEncoding::Windows1252;
}

// The range must lie inside bytes, because the Windows-1252 branch reads through a bare pointer.
// For UTF-16 it must also start on a unit boundary, or the halves of all units are swapped.
std::u16string DecodeProfileRange(ProfileEncoding encoding, const std::string& bytes, size_t start,
                                  size_t length) {
    switch (encoding) {
    case ProfileEncoding::Utf16Le:
    case ProfileEncoding::Utf16Be:
        return DecodeUtf16(bytes, start, encoding == ProfileEncoding::Utf16Be, length);
    case ProfileEncoding::Utf8:
        return Utf8ToUtf16(bytes.substr(start, length));
    case ProfileEncoding::Windows1252:
        break;
    }
    return DecodeWindows1252(bytes.data() + start, length);
}

DecodedProfile DecodeProfileBytes(const std::string& bytes) {
    DecodedProfile decoded;
    size_t mark = 0;
    decoded.encoding = SniffProfileEncoding(bytes, mark);
    decoded.byteOrderMark = bytes.substr(0, mark);
    decoded.text = DecodeProfileRange(decoded.encoding, bytes, mark, bytes.size() - mark);
    // The mark is itself two bytes, so the parity of the whole file is that of its text: FF FE 41
    // gives empty text and true.
    decoded.endsInHalfUnit = ProfileUnitSize(decoded.encoding) == 2 && bytes.size() % 2 != 0;
    return decoded;
}

bool EncodeProfileText(ProfileEncoding encoding, const std::u16string& text, std::string& bytes) {
    switch (encoding) {
    case ProfileEncoding::Utf16Le:
        EncodeUtf16(text, false, bytes);
        return true;
    case ProfileEncoding::Utf16Be:
        EncodeUtf16(text, true, bytes);
        return true;
    case ProfileEncoding::Utf8:
        // Units that stood for invalid bytes, or unpaired surrogates, would not
        // read back.
        bytes = Utf16ToUtf8(text);
        // Both tests count: one invalid sequence in a file without a mark would make the next
        // sniff choose Windows-1252 and change how its other non-ASCII characters read.
        return IsValidUtf8(bytes) && Utf8ToUtf16(bytes) == text;
    case ProfileEncoding::Windows1252:
        return EncodeWindows1252(text, bytes);
    }
    return false;
}

// Line offsets in the file are summed from these counts, so they must match the stored bytes
// exactly. U+20AC counts 2 in UTF-16, 3 in UTF-8 and 1 in Windows-1252.
uint64_t ProfileByteCount(ProfileEncoding encoding, const std::u16string& text) {
    switch (encoding) {
    case ProfileEncoding::Utf16Le:
    case ProfileEncoding::Utf16Be:
        return 2 * static_cast<uint64_t>(text.size());
    case ProfileEncoding::Utf8:
        return Utf16ToUtf8(text).size();
    case ProfileEncoding::Windows1252:
        break;
    }
    return text.size();
}

// A space is one unit in each encoding, so a line's byte length divided by this is the number of
// spaces that covers it.
uint64_t ProfileUnitSize(ProfileEncoding encoding) {
    return encoding == ProfileEncoding::Utf16Le || encoding == ProfileEncoding::Utf16Be ? 2 : 1;
}

std::string Utf16LeFileBytes(const std::u16string& text) {
    std::string bytes;
    EncodeUtf16(text, false, bytes);
    return std::string(kUtf16LeMark, 2) + bytes;
}

} // namespace fw
