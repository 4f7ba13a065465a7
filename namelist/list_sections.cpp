// Sections of the held name list other than the program's own: read, counted
// and changed in place, never by writing the list anew, so that the program's
// section keeps every byte it has.
#include <algorithm>

#include "fs/platform.h"
#include "namelist/list_file.h"
#include "namelist/profile_text.h"

namespace fw {

namespace {

// Calls visit(line, text) for every entry line of every section named folded.
template <typename Visit>
void ForEachSectionEntry(const std::string& bytes, ProfileEncoding encoding, size_t markLength,
                         uint64_t unitsEnd, const std::u16string& folded, Visit visit) {
    ByteLineReader reader(bytes, encoding, markLength, unitsEnd);
    ByteLine line;
    bool inSection = false;
    while (reader.Next(line)) {
        uint32_t number = kNoNumber;
        const LineKey key = ReadLineKey(bytes, encoding, line, number);
        if (key == LineKey::Blank) continue;
        // Numbered lines are entries: only lines that may be headers need their text first.
        if (key == LineKey::Number) {
            if (inSection) visit(line, TextOfLine(bytes, encoding, line));
            continue;
        }
        std::u16string text = TextOfLine(bytes, encoding, line);
        std::u16string name;
        const ProfileLineKind kind = ClassifyProfileLine(text, &name);
        if (kind == ProfileLineKind::Section)
            inSection = FoldProfileName(name) == folded;
        else if (kind == ProfileLineKind::Entry && inSection)
            visit(line, std::move(text));
    }
}

} // namespace

bool ListFile::ReadSectionLines(const std::u16string& section, std::vector<SectionLine>& lines) {
    lines.clear();
    if (!loaded_ && !Load()) return false;
    ForEachSectionEntry(bytes_, encoding_, markLength_, unitsEnd_, FoldProfileName(section),
                        [&](const ByteLine& line, std::u16string text) {
                            lines.push_back(SectionLine{line.offset, std::move(text)});
                        });
    return true;
}

size_t ListFile::CountSectionEntries(const std::u16string& section) {
    const std::u16string folded = FoldProfileName(section);
    if (sectionCounted_ && countedSection_ == folded) return countedEntries_;
    if (!loaded_ && !Load()) return 0;
    size_t count = 0;
    ForEachSectionEntry(bytes_, encoding_, markLength_, unitsEnd_, folded,
                        [&](const ByteLine&, const std::u16string&) { ++count; });
    sectionCounted_ = true;
    countedSection_ = folded;
    countedEntries_ = count;
    return count;
}

bool ListFile::ReplaceLineInPlace(uint64_t offset, const std::u16string& text) {
    if (!loaded_ && !Load()) return false;
    const ByteLine line = LineAt(offset);
    std::string encoded;
    EightBitCounts after;
    const std::string old = bytes_.substr(static_cast<size_t>(line.offset),
                                          static_cast<size_t>(line.textBytes));
    if (!EncodeProfileText(encoding_, text, encoded) || encoded.size() != line.textBytes ||
        !ReadsAsBefore(line.offset, old, encoded, after)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    if (!WriteInPlace(line, encoded, old)) return false;
    invalidUtf8Lines_ = after.invalid;
    highLines_ = after.high;
    return true;
}

bool ListFile::BlankSectionLine(uint64_t offset, const std::u16string& section) {
    if (!loaded_ && !Load()) return false;
    const ByteLine line = LineAt(offset);
    const std::u16string blanks(static_cast<size_t>(line.textBytes / ProfileUnitSize(encoding_)),
                                u' ');
    if (!ReplaceLineInPlace(offset, blanks)) return false;
    ++blankLines_;
    if (sectionCounted_ && countedSection_ == FoldProfileName(section) && countedEntries_ > 0)
        --countedEntries_;
    return true;
}

bool ListFile::AppendSection(const std::u16string& section, const std::string& utf16LeLines,
                             size_t entries) {
    const std::u16string header = u"[" + section + u"]\r\n";
    if (loaded_ || encoding_ != ProfileEncoding::Utf16Le || !endsWithLineEnd_ ||
        unitsEnd_ != size_) {
        // A list read from the disk: appended as text, in its own encoding.
        std::u16string text = header;
        for (size_t i = 0; i + 1 < utf16LeLines.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(utf16LeLines[i]) |
                                          static_cast<unsigned char>(utf16LeLines[i + 1]) << 8);
        if (!loaded_ && !Load()) return false;
        const bool appendable = endsWithLineEnd_ && unitsEnd_ == size_;
        if (!(appendable ? Append(text) : Rewrite(ListEdit{ListEdit::kAtEnd, false, text})))
            return false;
    } else {
        // A list this run created and only appended to.
        if (!WritePending()) return false;
        std::string bytes;
        EncodeProfileText(ProfileEncoding::Utf16Le, header, bytes);
        bytes += utf16LeLines;
        if (!AppendFileAt(file_, size_, bytes)) return false;
        size_ = unitsEnd_ = size_ + bytes.size();
    }
    if (sectionCounted_ && countedSection_ == FoldProfileName(section)) countedEntries_ += entries;
    return true;
}

bool ListFile::Flush() {
    if (!WritePending()) {
        pendingError_ = 0; // said now
        return false;
    }
    if (pendingError_ != 0) {
        // Entries added since the last flush were lost with a write that failed: the files
        // waiting for this flush must not move.
        SetLastErrorCode(pendingError_);
        pendingError_ = 0;
        return false;
    }
    return FlushFile(file_);
}

} // namespace fw
