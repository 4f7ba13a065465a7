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
    for (size_t h = 0; h < scan_.Heads().size(); ++h) {
        if (scan_.Heads()[h].folded != folded) continue;
        const uint64_t to = h + 1 < scan_.Heads().size() ? scan_.Heads()[h + 1].offset
                                                         : text_.unitsEnd;
        ByteLineReader reader(text_.bytes, text_.encoding, scan_.Heads()[h].offset, to);
        ByteLine line;
        reader.Next(line); // the header
        while (reader.Next(line)) {
            uint32_t number = kNoNumber;
            const LineKey key = ReadLineKey(text_.bytes, text_.encoding, line, number);
            // A line cut short is no record.
            if (key == LineKey::Blank || line.endBytes == 0) continue;
            // Numbered lines are entries: only lines that may be comments need their kind.
            std::u16string text = text_.TextOf(line);
            if (key == LineKey::Number ||
                ClassifyProfileLine(text, nullptr) == ProfileLineKind::Entry)
                visit(line, std::move(text));
        }
    }
}

bool ListFile::ReadSectionLines(const std::u16string& section, std::vector<SectionLine>& lines) {
    lines.clear();
    if (!text_.loaded && !Load()) return false;
    ForEachSectionEntry(FoldProfileName(section), [&](const ByteLine& line, std::u16string text) {
        lines.push_back(SectionLine{line.offset, std::move(text)});
    });
    return true;
}

size_t ListFile::CountSectionEntries(const std::u16string& section) {
    const std::u16string folded = FoldProfileName(section);
    if (counted_.Holds(section)) return counted_.entries;
    if (!text_.loaded && !Load()) return 0;
    size_t count = 0;
    ForEachSectionEntry(folded, [&](const ByteLine&, const std::u16string&) { ++count; });
    counted_ = SectionCount{true, folded, count};
    return count;
}

bool ListFile::ReplaceLineInPlace(uint64_t offset, const std::u16string& text) {
    if (!text_.loaded && !Load()) return false;
    bool fits = false;
    if (!OverwriteLine(text_.LineAt(offset), text, fits)) return false;
    if (!fits) SetLastErrorCode(kErrorInvalidName);
    return fits;
}

bool ListFile::BlankSectionLine(uint64_t offset, const std::u16string& section) {
    if (!text_.loaded && !Load()) return false;
    const ByteLine line = text_.LineAt(offset);
    const std::u16string blanks(static_cast<size_t>(line.textBytes /
                                                    ProfileUnitSize(text_.encoding)),
                                u' ');
    if (!ReplaceLineInPlace(offset, blanks)) return false;
    ++text_.blankLines;
    if (counted_.Holds(section) && counted_.entries > 0) --counted_.entries;
    return true;
}

bool ListFile::AppendSection(const std::u16string& section, const std::string& utf16LeLines,
                             size_t entries, bool goesOn) {
    // Lines of the section that ends the file go on in it.
    const bool sectionIsLast =
        goesOn || (text_.loaded && text_.Appendable() && !scan_.Heads().empty() &&
                   scan_.Heads().back().folded == FoldProfileName(section));
    const std::u16string header = sectionIsLast ? u"" : u"[" + section + u"]\r\n";
    if (text_.loaded || text_.encoding != ProfileEncoding::Utf16Le || !text_.Appendable()) {
        // A list read from the disk: appended as text, in its own encoding.
        std::u16string text = header;
        for (size_t i = 0; i + 1 < utf16LeLines.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(utf16LeLines[i]) |
                                          static_cast<unsigned char>(utf16LeLines[i + 1]) << 8);
        if (!text_.loaded && !Load()) return false;
        if (!(text_.Appendable() ? Append(text) : Rewrite(ListEdit{ListEdit::kAtEnd, false, text})))
            return false;
    } else {
        // A list this run created and only appended to.
        if (!WritePending()) return false;
        std::string bytes;
        EncodeProfileText(ProfileEncoding::Utf16Le, header, bytes);
        bytes += utf16LeLines;
        if (!AppendFileAt(file_, text_.size, bytes)) return false;
        text_.size = text_.unitsEnd = text_.size + bytes.size();
    }
    if (counted_.Holds(section)) counted_.entries += entries;
    return true;
}

} // namespace fw
