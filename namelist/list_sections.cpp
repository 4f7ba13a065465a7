// Sections of the held name list other than the program's own: read, counted
// and changed in place, never by writing the list anew, so that the program's
// section keeps every byte it has.
#include <algorithm>

#include "fs/platform.h"
#include "namelist/list_file.h"
#include "namelist/profile_text.h"

namespace fw {

// From each header of the section to the next header: the lines between are the section's.
template <typename Each>
void ListFile::ForEachSectionEntry(const std::u16string& folded, Each visit) const {
    for (size_t h = 0; h < sectionHeads_.size(); ++h) {
        if (sectionHeads_[h].folded != folded) continue;
        const uint64_t to = h + 1 < sectionHeads_.size() ? sectionHeads_[h + 1].offset : unitsEnd_;
        ByteLineReader reader(bytes_, encoding_, sectionHeads_[h].offset, to);
        ByteLine line;
        reader.Next(line); // the header
        while (reader.Next(line)) {
            uint32_t number = kNoNumber;
            const LineKey key = ReadLineKey(bytes_, encoding_, line, number);
            if (key == LineKey::Blank) continue;
            // Numbered lines are entries: only lines that may be comments need their kind.
            std::u16string text = TextOfLine(bytes_, encoding_, line);
            if (key == LineKey::Number ||
                ClassifyProfileLine(text, nullptr) == ProfileLineKind::Entry)
                visit(line, std::move(text));
        }
    }
}

bool ListFile::ReadSectionLines(const std::u16string& section, std::vector<SectionLine>& lines) {
    lines.clear();
    if (!loaded_ && !Load()) return false;
    ForEachSectionEntry(FoldProfileName(section), [&](const ByteLine& line, std::u16string text) {
        lines.push_back(SectionLine{line.offset, std::move(text)});
    });
    return true;
}

size_t ListFile::CountSectionEntries(const std::u16string& section) {
    const std::u16string folded = FoldProfileName(section);
    if (sectionCounted_ && countedSection_ == folded) return countedEntries_;
    if (!loaded_ && !Load()) return 0;
    size_t count = 0;
    ForEachSectionEntry(folded, [&](const ByteLine&, const std::u16string&) { ++count; });
    sectionCounted_ = true;
    countedSection_ = folded;
    countedEntries_ = count;
    return count;
}

bool ListFile::ReplaceLineInPlace(uint64_t offset, const std::u16string& text) {
    if (!loaded_ && !Load()) return false;
    bool fits = false;
    if (!OverwriteLine(LineAt(offset), text, fits)) return false;
    if (!fits) SetLastErrorCode(kErrorInvalidName);
    return fits;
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

} // namespace fw
