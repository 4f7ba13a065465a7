/*
 * Keeps the list's bytes, the encoding they are read in and the counts of its lines in step.
 * TakeRead and TakeWritten install bytes and encoding but leave the counts alone, so StartCounts
 * and then CountLine, line by line in file order, must follow. A change in place goes through
 * ReadsAsBefore, which works out the new counts without storing them, and then Overwrite, which
 * stores them with the bytes.
 */
#include "namelist/list_text.h"

#include <algorithm>

namespace fw {

namespace {

bool IsAscii(const std::string& bytes) {
    // Where char is signed, a byte above 0x7F is negative and would pass as ASCII without the
    // cast.
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool BeginsWithMark(const std::string& head) {
    size_t mark = 0;
    SniffProfileEncoding(head, mark);
    return mark != 0;
}

} // namespace

void ListText::TakeRead(std::string& read) {
    bytes.swap(read);
    loaded = true;
    size = bytes.size();
    if (size == 0) {
        // An empty file is started the way the name list is written.
        encoding = ProfileEncoding::Utf16Le;
        // The mark is not in the file yet; a length of 2 would make size - markLength wrap around
        // below.
        markLength = 0;
    } else {
        encoding = SniffProfileEncoding(bytes, markLength);
    }
    const uint64_t unit = ProfileUnitSize(encoding);
    // With a 2-byte mark, 2-byte units and size 7 this gives 2 + 5 / 2 * 2 = 6: the odd last byte
    // stays outside.
    unitsEnd = markLength + (size - markLength) / unit * unit;
}

void ListText::TakeWritten(std::string& written, ProfileEncoding writtenIn, size_t writtenMark) {
    bytes.swap(written);
    encoding = writtenIn;
    markLength = writtenMark;
    size = unitsEnd = bytes.size();
    loaded = true;
}

void ListText::StartCounts() {
    blankLines = invalidUtf8Lines = highLines = 0;
    endsWithLineEnd = true;
    endsInCutLine = false;
    cutLine = 0;
}

void ListText::CountLine(const ByteLine& line, bool blank) {
    endsWithLineEnd = line.endBytes != 0;
    // Only the last line can lack its line end.
    endsInCutLine = !endsWithLineEnd && !blank;
    if (endsInCutLine) cutLine = line.offset;
    if (encoding == ProfileEncoding::Windows1252) {
        const EightBitCounts counts = CountEightBitLines(
            bytes.substr(static_cast<size_t>(line.offset), static_cast<size_t>(line.textBytes)));
        invalidUtf8Lines += counts.invalid;
        highLines += counts.high;
    }
    if (blank) ++blankLines;
}

// "a\r\nb\r" gives 2, the last CR being counted after the loop; "a\r\nb" gives 1, as text without
// a line end does not count.
size_t ListText::CountLines() const {
    const uint64_t unit = ProfileUnitSize(encoding);
    size_t count = 0;
    char16_t previous = 0;
    for (uint64_t i = markLength; i < unitsEnd; i += unit) {
        const char16_t c = UnitAt(bytes, encoding, i);
        // A line ends at LF (with the CR before it, if any), or at a CR without LF after it.
        if (c == u'\n' || previous == u'\r') ++count;
        previous = c;
    }
    return count + (previous == u'\r' ? 1 : 0);
}

ByteLine ListText::LineAt(uint64_t offset) const {
    ByteLine line;
    ByteLineReader(bytes, encoding, offset, unitsEnd).Next(line);
    return line;
}

std::u16string ListText::TextOf(const ByteLine& line) const {
    return TextOfLine(bytes, encoding, line);
}

bool ListText::ReadsAsBefore(uint64_t offset, const std::string& oldBytes,
                             const std::string& newBytes, EightBitCounts& after) const {
    after.invalid = invalidUtf8Lines;
    after.high = highLines;
    if (markLength != 0 || ProfileUnitSize(encoding) != 1) return true;
    // A change this near the start could spell a mark. An append passes empty oldBytes, so replace
    // inserts.
    if (offset < 3) {
        std::string head = bytes.substr(0, 3);
        head.replace(static_cast<size_t>(offset), oldBytes.size(), newBytes);
        if (BeginsWithMark(head.substr(0, 3))) return false;
    }
    if (encoding != ProfileEncoding::Windows1252) return true;
    const EightBitCounts removed = CountEightBitLines(oldBytes);
    const EightBitCounts added = CountEightBitLines(newBytes);
    // With invalid 1 and high 2, blanking the invalid line leaves 0 and 1: the answer is false.
    after.invalid = after.invalid - removed.invalid + added.invalid;
    after.high = after.high - removed.high + added.high;
    // Without a line that is not valid UTF-8 the file reads as UTF-8, which gives
    // the same text only when it is all ASCII.
    return after.invalid > 0 || after.high == 0;
}

void ListText::Overwrite(uint64_t offset, const std::string& newBytes,
                         const EightBitCounts& after) {
    // The length stays the same, so the offsets of later lines still hold.
    bytes.replace(static_cast<size_t>(offset), newBytes.size(), newBytes);
    invalidUtf8Lines = after.invalid;
    highLines = after.high;
}

bool ReadsAsWritten(const std::string& bytes, ProfileEncoding target, size_t targetMark) {
    size_t mark = 0;
    const ProfileEncoding read = SniffProfileEncoding(bytes, mark);
    if (read == target && mark == targetMark) return true;
    return mark == 0 && targetMark == 0 && ProfileUnitSize(target) == 1 && IsAscii(bytes);
}

} // namespace fw
