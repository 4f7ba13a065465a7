/*
 * Turns folder records into text lines and back, and keeps those lines in their own section of the
 * name list. FormatFolderRecord and ParseFolderRecord work on text alone; the functions that take
 * a NameList work on the file. A record starts as removed, is rewritten as created before its
 * folder is made, and is then replaced by a line that also carries the folder's identity. Marking
 * and removing go by the byte offsets that reading gave, so these must still fit the list.
 */
#include "namelist/folder_section.h"

#include <algorithm>
#include <utility>

#include "fs/platform.h"
#include "fs/program_location.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace fw {

namespace {

// Both state words are seven units long, which lets MarkFolderRecordCreated swap one for the other
// without moving what follows.
const char16_t kRemoved[] = u"removed";
const char16_t kCreated[] = u"created";
const char16_t kPosix[] = u"posix";
const char16_t kWindows[] = u"windows";

// Attribute letters in the order they are written, with their bits.
struct AttributeLetter {
    char16_t letter;
    uint32_t bit;
};
// ReadAttributeLetters walks these four entries once from the front, so their order is part of the
// line's form: 0x3 is written RH.
constexpr AttributeLetter kAttributeLetters[] = {{u'R', 0x1},
                                                 {u'H', 0x2},
                                                 {u'S', 0x4},
                                                 {u'I', 0x2000}};

std::u16string OctalMode(uint32_t mode) {
    std::u16string text(4, u'0');
    // Fills from the last digit, three bits at a time: 493 becomes 0755. Bits above the lowest
    // twelve fall away.
    for (size_t i = 4; i-- > 0; mode >>= 3) text[i] = static_cast<char16_t>(u'0' + (mode & 7));
    return text;
}

std::u16string UnsignedText(uint32_t value) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

std::u16string AttributeLetters(uint32_t attributes) {
    std::u16string text;
    for (const AttributeLetter& a : kAttributeLetters)
        if (attributes & a.bit) text += a.letter;
    return text.empty() ? u"-" : text;
}

std::vector<std::u16string> SplitAtSpaces(const std::u16string& text) {
    // Each space opens a new part, so two spaces in a row leave an empty part, which parsing
    // refuses.
    std::vector<std::u16string> parts(1);
    for (char16_t c : text) {
        if (c == u' ')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Digits of the base only, at most maxDigits of them, within 32 bits.
bool ReadUnsigned(const std::u16string& text, uint32_t base, size_t maxDigits, uint32_t& value) {
    if (text.empty() || text.size() > maxDigits) return false;
    uint64_t result = 0;
    for (char16_t c : text) {
        if (c < u'0' || c >= u'0' + base) return false;
        // Cannot overflow 64 bits, as result is at most 0xFFFFFFFF here and the base 8 or 10. The
        // check below stops 4294967296, which has the ten digits allowed.
        result = result * base + (c - u'0');
        if (result > 0xFFFFFFFFu) return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

bool ReadAttributeLetters(const std::u16string& text, uint32_t& attributes) {
    attributes = 0;
    if (text == u"-") return true;
    size_t next = 0; // letters come once each, in their order
    // next only moves forward, so a repeated or misplaced letter runs off the table: in SH, the S
    // leaves next at 3 and the H is not found from there on.
    for (char16_t c : text) {
        while (next < 4 && kAttributeLetters[next].letter != c) ++next;
        if (next == 4) return false;
        attributes |= kAttributeLetters[next++].bit;
    }
    return !text.empty();
}

const char16_t kMade[] = u"made:";

std::u16string HexText(uint64_t value) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// Sixteen digits fill the 64 bits exactly, so the shift loses nothing. A wrong digit leaves value
// partly read, which is why ReadIdentityText reads into a local.
bool ReadHex(const std::u16string& text, uint64_t& value) {
    if (text.empty() || text.size() > 16) return false;
    value = 0;
    for (char16_t c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && !(c >= u'a' && c <= u'f')) return false;
        value = value << 4 | static_cast<uint64_t>(digit ? c - u'0' : c - u'a' + 10);
    }
    return true;
}

std::u16string IdentityText(const FileIdentity& identity) {
    return kMade + HexText(identity.volume) + u":" + HexText(identity.indexHigh) + u":" +
           HexText(identity.index);
}

// A known identity as IdentityText writes it.
bool ReadIdentityText(const std::u16string& text, FileIdentity& identity) {
    const std::u16string made(kMade);
    if (text.compare(0, made.size(), made) != 0) return false;
    // Splits at the first two colons behind the prefix; a third would land in the last number,
    // where ReadHex refuses it.
    const size_t first = text.find(u':', made.size());
    const size_t second = first == std::u16string::npos ? first : text.find(u':', first + 1);
    if (second == std::u16string::npos) return false;
    FileIdentity read;
    if (!ReadHex(text.substr(made.size(), first - made.size()), read.volume) ||
        !ReadHex(text.substr(first + 1, second - first - 1), read.indexHigh) ||
        !ReadHex(text.substr(second + 1), read.index) || !read.IsKnown())
        return false;
    identity = read;
    return true;
}

// The numbers of the records, ascending, and where a record's number stands among them.
size_t PositionOf(const std::vector<uint32_t>& numbers, uint32_t number) {
    const auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
    // Equal numbers share the position of the first of them, and npos stands for a number that is
    // not there.
    return at != numbers.end() && *at == number ? static_cast<size_t>(at - numbers.begin())
                                                : std::u16string::npos;
}

// The place in the line's text where its state word starts: behind the number
// and one space.
size_t StateAt(const std::u16string& text) {
    const size_t space = text.find(u' ');
    return space == std::u16string::npos ? std::u16string::npos : space + 1;
}

} // namespace

const std::u16string& FolderSectionName() {
    static const std::u16string name = GetProgramBaseName() + u" folders";
    return name;
}

bool FormatFolderRecord(const FolderRecord& record, std::u16string& line) {
    std::u16string key = UnsignedText(record.number);
    key += u' ';
    key += record.created ? kCreated : kRemoved;
    if (record.form.kind == FolderForm::Kind::Posix) {
        key += u' ';
        key += kPosix;
        key += u' ' + OctalMode(record.form.mode & 07777);
        key += u' ' + UnsignedText(record.form.owner);
        key += u' ' + UnsignedText(record.form.group);
    } else {
        key += u' ';
        key += kWindows;
        key += u' ' + AttributeLetters(record.form.attributes & kKeptFolderAttributes);
    }
    if (record.bound) {
        // Only a folder that was made has an identity; ParseFolderRecord refuses a removed line
        // with one too.
        if (!record.created) return false;
        key += u' ' + IdentityText(record.made);
    }
    // A longer path would read back cut, as a file entry's would.
    if (record.path.empty() || record.path.size() > kMaxProfileValueLength || record.number == 0)
        return false;
    return FormatProfileEntry(key, record.path, line);
}

bool ParseFolderRecord(const std::u16string& line, FolderRecord& record) {
    // Only what FormatFolderRecord could have written is a record.
    if (line.find(u'=') == std::u16string::npos ||
        line.find_first_of(std::u16string(u"\0\r\n", 3)) != std::u16string::npos)
        return false;
    std::vector<std::u16string> parts = SplitAtSpaces(KeyOfProfileLine(line));
    FolderRecord read;
    // Three parts must exist before parts[2] is looked at. UnsignedText writes no leading zero, so
    // 07 is no record.
    if (parts.size() < 3 || !ReadUnsigned(parts[0], 10, 10, read.number) || read.number == 0 ||
        parts[0][0] == u'0')
        return false;
    if (parts[1] == kCreated)
        read.created = true;
    else if (parts[1] != kRemoved)
        return false;
    // A created record may end in the identity of the folder made.
    const size_t formParts = parts[2] == kPosix ? 6 : 4;
    // The count alone tells whether an identity is there: number, state and form make 6 parts for
    // posix and 4 for windows, so a seventh or fifth is the identity. With it taken off, the exact
    // counts below fit bound and unbound lines alike, while a removed line with the extra part
    // fails them.
    if (read.created && parts.size() == formParts + 1) {
        if (!ReadIdentityText(parts.back(), read.made)) return false;
        read.bound = true;
        parts.pop_back();
    }
    if (parts[2] == kPosix && parts.size() == 6) {
        read.form.kind = FolderForm::Kind::Posix;
        if (parts[3].size() != 4 || !ReadUnsigned(parts[3], 8, 4, read.form.mode) ||
            !ReadUnsigned(parts[4], 10, 10, read.form.owner) ||
            !ReadUnsigned(parts[5], 10, 10, read.form.group))
            return false;
    } else if (parts[2] == kWindows && parts.size() == 4) {
        read.form.kind = FolderForm::Kind::Windows;
        if (!ReadAttributeLetters(parts[3], read.form.attributes)) return false;
    } else {
        return false;
    }
    read.path = ValueOfProfileLine(line);
    if (read.path.empty()) return false;
    // Handed over only here, so a refused line leaves the caller's record as it was.
    record = std::move(read);
    return true;
}

bool ReadFolderRecords(NameList& list, std::vector<ListedFolderRecord>& records) {
    records.clear();
    return list.OnCurrentList([&](ListFile& file) {
        std::vector<ListFile::SectionLine> lines;
        if (!file.ReadSectionLines(FolderSectionName(), lines)) return false;
        records.reserve(lines.size());
        for (ListFile::SectionLine& line : lines) {
            ListedFolderRecord listed;
            listed.offset = line.offset;
            // A line that does not parse is still listed, with its offset and text. The text is
            // moved out only after parsing.
            listed.readable = ParseFolderRecord(line.text, listed.record);
            listed.text = std::move(line.text);
            records.push_back(std::move(listed));
        }
        return true;
    });
}

bool MarkFolderRecordCreated(NameList& list, ListedFolderRecord& listed) {
    if (listed.record.created) return true;
    // The text as read is changed, not formatted anew, so that the line keeps its length. In a
    // line starting "12 removed" the state is at 3.
    const size_t state = StateAt(listed.text);
    if (!listed.readable || state == std::u16string::npos ||
        listed.text.compare(state, 7, kRemoved) != 0) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    std::u16string text = listed.text;
    text.replace(state, 7, kCreated);
    // On the disk before the folder is made: a power cut then leaves a record that says the
    // run may have made the folder, never a folder made by the run that its record calls
    // the user's.
    if (list.Use() != ListFile::State::Ready ||
        !list.File().ReplaceLineInPlace(listed.offset, text) || !list.File().Flush())
        return false;
    // The copy in memory follows only after the flush, so after a failure it still says removed
    // and another call tries the write again.
    listed.text = std::move(text);
    listed.record.created = true;
    return true;
}

bool BindFolderRecords(NameList& list, const std::vector<FolderRecord>& bound) {
    if (bound.empty()) return true;
    std::u16string lines, line;
    std::vector<uint32_t> numbers;
    // All lines are formatted before the first write, so a record that cannot be formatted leaves
    // the list untouched.
    for (const FolderRecord& record : bound) {
        if (!FormatFolderRecord(record, line)) {
            SetLastErrorCode(kErrorInvalidName);
            return false;
        }
        lines += line + u"\r\n";
        numbers.push_back(record.number);
    }
    std::string bytes;
    EncodeProfileText(ProfileEncoding::Utf16Le, lines, bytes);
    // Appending comes first: if the removal then fails, old lines stand beside the new ones, but
    // no number has lost its line.
    if (!AppendFolderRecords(list, bytes, bound.size())) return false;
    // The appended lines are the last of their numbers; the lines before them go.
    return RemoveFolderRecordsNumbered(list, std::move(numbers), true);
}

bool RemoveFolderRecordsNumbered(NameList& list, std::vector<uint32_t> numbers, bool keepLast) {
    if (numbers.empty()) return true;
    // The list may have been written anew since its records were read: they are read again.
    std::vector<ListedFolderRecord> records;
    if (!ReadFolderRecords(list, records)) return false;
    std::sort(numbers.begin(), numbers.end());
    // records.size() is an index no record has, so without keepLast every line of these numbers
    // passes the test below and is removed.
    std::vector<size_t> last(numbers.size(), records.size());
    const auto positionOf = [&](const ListedFolderRecord& listed) {
        return listed.readable ? PositionOf(numbers, listed.record.number) : std::u16string::npos;
    };
    // Later lines overwrite earlier ones: for numbers 3 and 5 and lines numbered 3, 5, 3, last
    // becomes 2 and 1, and only the first line goes. Unreadable lines have no position and stay.
    if (keepLast)
        for (size_t i = 0; i < records.size(); ++i)
            if (positionOf(records[i]) != std::u16string::npos) last[positionOf(records[i])] = i;
    // The offsets all come from the one read above, so a removal must leave the other lines where
    // they are. A failure stops midway, with earlier lines already removed.
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t at = positionOf(records[i]);
        if (at != std::u16string::npos && last[at] != i && !RemoveFolderRecord(list, records[i]))
            return false;
    }
    return list.Flush();
}

// Does not call Flush itself; RemoveFolderRecordsNumbered does so once after all its removals.
bool RemoveFolderRecord(NameList& list, const ListedFolderRecord& listed) {
    return list.Use() == ListFile::State::Ready &&
           list.File().BlankSectionLine(listed.offset, FolderSectionName());
}

size_t CountFolderRecords(NameList& list) {
    return list.Use() == ListFile::State::Ready
               ? list.File().CountSectionEntries(FolderSectionName())
               : 0;
}

bool AppendFolderRecords(NameList& list, const std::string& utf16LeLines, size_t count,
                         bool goesOn) {
    if (list.Use() != ListFile::State::Ready) return false;
    // After false the lines may still be in the file, as the flush can fail when the append did
    // not.
    return list.File().AppendSection(FolderSectionName(), utf16LeLines, count, goesOn) &&
           list.File().Flush();
}

} // namespace fw
