#include "namelist/list_bytes.h"

#include <algorithm>
#include <cstring>

#include "fs/utf8.h"
#include "namelist/profile_text.h"

namespace fw {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Units that end a key's digits: white space inside the line, or the '='.
bool EndsNumber(char16_t c) { return c == u'=' || IsProfileSpace(c); }

} // namespace

ByteLineReader::ByteLineReader(const std::string& bytes, ProfileEncoding encoding, uint64_t from,
                               uint64_t to)
    : bytes_(bytes), encoding_(encoding), unit_(ProfileUnitSize(encoding)), at_(from), to_(to) {}

bool ByteLineReader::Next(ByteLine& line) {
    if (at_ >= to_) return false;
    line.offset = at_;
    const uint64_t i = LineEndFrom(at_);
    line.textBytes = i - at_;
    line.endBytes = 0;
    if (i < to_) {
        const bool cr = UnitAt(bytes_, encoding_, i) == u'\r';
        line.endBytes = unit_;
        if (cr && i + unit_ < to_ && UnitAt(bytes_, encoding_, i + unit_) == u'\n')
            line.endBytes += unit_;
    }
    at_ = i + line.endBytes;
    return true;
}

namespace {

// The first CR or LF byte in [i, to), or to. Looked for a window at a time, so that a list
// whose lines end in only one of the two is not searched to its end for the other on every
// line.
uint64_t FirstLineEndByte(const unsigned char* b, uint64_t i, uint64_t to) {
    constexpr uint64_t kWindow = 512;
    while (i < to) {
        const size_t n = static_cast<size_t>(std::min(kWindow, to - i));
        const void* cr = std::memchr(b + i, '\r', n);
        const size_t upTo = cr != nullptr ? static_cast<size_t>(
                                                static_cast<const unsigned char*>(cr) - (b + i))
                                          : n;
        const void* lf = std::memchr(b + i, '\n', upTo);
        if (lf != nullptr) return static_cast<uint64_t>(static_cast<const unsigned char*>(lf) - b);
        if (cr != nullptr) return i + upTo;
        i += n;
    }
    return to;
}

} // namespace

// The offset of the first CR or LF unit from i on, or to_: every line of the list is read
// through here, so the bytes are searched with memchr and only its finds are looked at as
// units.
uint64_t ByteLineReader::LineEndFrom(uint64_t i) const {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes_.data());
    if (unit_ == 1) return FirstLineEndByte(b, i, to_);
    // A unit is CR or LF when that byte is its low byte and its high byte is 0; i and to_
    // are unit starts.
    const bool bigEndian = encoding_ == ProfileEncoding::Utf16Be;
    while (i < to_) {
        const uint64_t found = FirstLineEndByte(b, i, to_);
        if (found >= to_) return to_;
        const bool lowByte = ((found - i) % 2 == 0) != bigEndian;
        const uint64_t unitStart = found - (found - i) % 2;
        if (lowByte && b[bigEndian ? unitStart : unitStart + 1] == 0) return unitStart;
        i = unitStart + 2;
    }
    return to_;
}

char16_t UnitAt(const std::string& bytes, ProfileEncoding encoding, uint64_t offset) {
    const auto byte = [&](uint64_t i) { return static_cast<unsigned char>(bytes[i]); };
    switch (encoding) {
    case ProfileEncoding::Utf16Le:
        return static_cast<char16_t>(byte(offset) | (byte(offset + 1) << 8));
    case ProfileEncoding::Utf16Be:
        return static_cast<char16_t>((byte(offset) << 8) | byte(offset + 1));
    case ProfileEncoding::Utf8:
    case ProfileEncoding::Windows1252:
        break;
    }
    return byte(offset);
}

std::u16string TextOfLine(const std::string& bytes, ProfileEncoding encoding,
                          const ByteLine& line) {
    return DecodeProfileRange(encoding, bytes, line.offset, line.textBytes);
}

void SpaceBytes(ProfileEncoding encoding, uint64_t byteCount, std::string& out) {
    out.assign(static_cast<size_t>(byteCount), ' ');
    if (ProfileUnitSize(encoding) == 1) return;
    for (size_t i = encoding == ProfileEncoding::Utf16Le ? 1 : 0; i < out.size(); i += 2)
        out[i] = '\0';
}

LineKey ReadLineKey(const std::string& bytes, ProfileEncoding encoding, const ByteLine& line,
                    uint32_t& number) {
    const uint64_t unit = ProfileUnitSize(encoding);
    const uint64_t end = line.offset + line.textBytes;
    uint64_t i = line.offset;
    while (i < end && IsProfileSpace(UnitAt(bytes, encoding, i))) i += unit;
    if (i == end) return LineKey::Blank;
    const char16_t first = UnitAt(bytes, encoding, i);
    if (first == u'[') return LineKey::Section;
    if (!IsDigit(first)) return LineKey::Other;
    uint64_t value = 0;
    const uint64_t start = i;
    for (; i < end; i += unit) {
        const char16_t c = UnitAt(bytes, encoding, i);
        if (!IsDigit(c)) break;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
        if (value >= kNoNumber) return LineKey::Other;
    }
    if (first == u'0' && i - start > unit) return LineKey::Other; // a leading zero
    // The key runs to the '=' (or the line's end) and is trimmed: after the
    // digits only white space may come before it.
    for (; i < end; i += unit) {
        const char16_t c = UnitAt(bytes, encoding, i);
        if (!EndsNumber(c)) return LineKey::Other;
        if (c == u'=') break;
    }
    number = static_cast<uint32_t>(value);
    return LineKey::Number;
}

uint32_t NumberOfKey(const std::u16string& foldedKey) {
    if (foldedKey.empty() || (foldedKey[0] == u'0' && foldedKey.size() > 1)) return kNoNumber;
    uint64_t value = 0;
    for (char16_t c : foldedKey) {
        if (!IsDigit(c)) return kNoNumber;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
        if (value >= kNoNumber) return kNoNumber;
    }
    return static_cast<uint32_t>(value);
}

uint32_t NumberOfAnyKey(const std::u16string& key) {
    const uint32_t number = NumberOfKey(key);
    return number != kNoNumber ? number : NumberOfKey(FoldProfileName(key));
}

EightBitCounts CountEightBitLines(const std::string& bytes) {
    EightBitCounts counts;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        if (!IsValidUtf8(line)) ++counts.invalid;
        for (char c : line) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ++counts.high;
                break;
            }
        }
        start = end + 1;
    }
    return counts;
}

bool ComposeListBytes(const std::string& bytes, ProfileEncoding encoding, size_t markLength,
                      uint64_t end, ProfileEncoding target, const ListEdit& edit,
                      std::string& out) {
    const bool same = target == encoding;
    out.clear();
    out.reserve(static_cast<size_t>(end) + edit.text.size() * 2 + 8);
    out += same ? bytes.substr(0, markLength) : std::string("\xFF\xFE", 2);
    std::string encoded;
    bool lastLineOpen = false; // the last line written has no line end
    auto addText = [&](const std::u16string& text) {
        if (!EncodeProfileText(target, text, encoded)) return false;
        out += encoded;
        return true;
    };
    auto insertEdit = [&]() {
        if (edit.text.empty()) return true;
        if (lastLineOpen && !addText(u"\r\n")) return false;
        lastLineOpen = false;
        return addText(edit.text);
    };
    ByteLineReader reader(bytes, encoding, markLength, end);
    ByteLine line;
    bool editDone = false;
    while (reader.Next(line)) {
        if (!editDone && line.offset == edit.at) {
            editDone = true;
            if (!insertEdit()) return false;
            if (edit.replace) continue;
        }
        uint32_t number = 0;
        if (ReadLineKey(bytes, encoding, line, number) == LineKey::Blank) continue;
        if (same) {
            out.append(bytes, static_cast<size_t>(line.offset),
                       static_cast<size_t>(line.textBytes + line.endBytes));
        } else {
            const ByteLine whole{line.offset, line.textBytes + line.endBytes, 0};
            if (!addText(TextOfLine(bytes, encoding, whole))) return false;
        }
        lastLineOpen = line.endBytes == 0;
    }
    return editDone || insertEdit();
}

} // namespace fw
