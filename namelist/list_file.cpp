#include "namelist/list_file.h"

#include <algorithm>
#include <utility>

#include "core/same_text.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/utf8.h"
#include "namelist/profile_text.h"

namespace fw {

namespace {

bool IsMissingError(ErrorCode error) {
    return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

} // namespace

// Swapped out rather than assigned, so that the held bytes are given back: a string assigned
// from an empty one keeps its buffer.
void ListFile::Forget() {
    std::vector<std::u16string> known = std::move(knownSections_);
    ListFile fresh;
    std::swap(*this, fresh);
    knownSections_ = std::move(known);
}

void ListFile::Close() {
    WritePending();
    Forget();
}

ListFile::State ListFile::Use(const std::u16string& path, const std::u16string& section) {
    if (file_.IsOpen() && SameText(file_.Path(), path)) {
        if (SameText(section, section_)) return State::Ready;
        if (FoldProfileName(section) != FoldProfileName(section_)) {
            section_ = section;
            if (loaded_)
                Index();
            else if (!Load())
                return State::Unreadable;
        }
        section_ = section;
        return State::Ready;
    }
    Forget();
    section_ = section;
    if (!OpenFileNoFollow(path, file_) || !Load()) {
        const ErrorCode error = GetLastErrorCode();
        Forget();
        SetLastErrorCode(error);
        return IsMissingError(error) ? State::Missing : State::Unreadable;
    }
    return State::Ready;
}

bool ListFile::Create(const std::u16string& path, const std::u16string& section,
                      const std::u16string& lines) {
    Forget();
    if (!CreateFileExclusive(path, file_)) return false;
    const std::string bytes = Utf16LeFileBytes(lines);
    if (!WriteFileAt(file_, 0, bytes)) {
        const ErrorCode error = GetLastErrorCode();
        Forget();
        DeleteEntry(path);
        SetLastErrorCode(error);
        return false;
    }
    section_ = section;
    size_ = unitsEnd_ = bytes.size();
    sectionFound_ = sectionIsLast_ = true;
    return true;
}

bool ListFile::Load() {
    if (!WritePending()) return false;
    std::string bytes;
    if (!ReadWholeFile(file_, bytes)) return false;
    bytes_.swap(bytes);
    loaded_ = true;
    size_ = bytes_.size();
    if (size_ == 0) {
        // An empty file is started the way the name list is written.
        encoding_ = ProfileEncoding::Utf16Le;
        markLength_ = 0;
    } else {
        encoding_ = SniffProfileEncoding(bytes_, markLength_);
    }
    const uint64_t unit = ProfileUnitSize(encoding_);
    unitsEnd_ = markLength_ + (size_ - markLength_) / unit * unit;
    Index();
    return true;
}

void ListFile::Index() {
    entryCount_ = blankLines_ = invalidUtf8Lines_ = highLines_ = 0;
    sectionFound_ = sectionIsLast_ = inSectionAtEnd_ = inKnownSection_ = false;
    currentSection_.clear();
    sectionHeads_.clear();
    foreignLines_ = 0;
    foreignSection_.clear();
    insertAt_ = ListEdit::kAtEnd;
    endsWithLineEnd_ = true;
    index_.Clear(CountLines() + 1);
    ByteLineReader reader(bytes_, encoding_, markLength_, unitsEnd_);
    ByteLine line;
    while (reader.Next(line)) IndexLine(line);
}

void ListFile::IndexLine(const ByteLine& line) {
    endsWithLineEnd_ = line.endBytes != 0;
    if (encoding_ == ProfileEncoding::Windows1252) {
        const EightBitCounts counts = CountEightBitLines(
            bytes_.substr(static_cast<size_t>(line.offset), static_cast<size_t>(line.textBytes)));
        invalidUtf8Lines_ += counts.invalid;
        highLines_ += counts.high;
    }
    uint32_t number = kNoNumber;
    LineKey key = ReadLineKey(bytes_, encoding_, line, number);
    if (key == LineKey::Blank) {
        ++blankLines_;
        return;
    }
    std::u16string text;
    ProfileLineKind kind = ProfileLineKind::Entry;
    if (key != LineKey::Number) {
        text = TextOfLine(bytes_, encoding_, line);
        std::u16string name;
        kind = ClassifyProfileLine(text, &name);
        if (kind == ProfileLineKind::Section) {
            if (sectionFound_) sectionIsLast_ = false;
            std::u16string folded = FoldProfileName(name);
            inSectionAtEnd_ = !sectionFound_ && folded == FoldProfileName(section_);
            inKnownSection_ = std::find(knownSections_.begin(), knownSections_.end(), folded) !=
                              knownSections_.end();
            currentSection_ = name;
            if (inSectionAtEnd_) {
                sectionFound_ = sectionIsLast_ = true;
                insertAt_ = line.offset + line.textBytes + line.endBytes;
            }
            sectionHeads_.push_back(SectionHead{std::move(folded), line.offset});
            return;
        }
    }
    if (!inSectionAtEnd_) {
        if (!inKnownSection_) {
            ++foreignLines_;
            if (foreignSection_.empty()) foreignSection_ = currentSection_;
        }
        return;
    }
    if (kind == ProfileLineKind::Comment) ++foreignLines_;
    insertAt_ = line.offset + line.textBytes + line.endBytes;
    if (kind == ProfileLineKind::Entry) ++entryCount_;
    if (key == LineKey::Number) {
        index_.Note(line.offset, number, nullptr);
    } else {
        const std::u16string folded = FoldProfileName(KeyOfProfileLine(text));
        index_.Note(line.offset, kNoNumber, &folded);
    }
}

bool ListFile::KeyRepeated(const std::u16string& key) {
    if (!loaded_ && !Load()) return false;
    return index_.Repeated(key);
}

void ListFile::SetKnownSections(const std::vector<std::u16string>& foldedNames) {
    if (foldedNames == knownSections_) return;
    knownSections_ = foldedNames;
    if (loaded_) Index();
}

size_t ListFile::CountLines() const {
    const uint64_t unit = ProfileUnitSize(encoding_);
    size_t count = 0;
    char16_t previous = 0;
    for (uint64_t i = markLength_; i < unitsEnd_; i += unit) {
        const char16_t c = UnitAt(bytes_, encoding_, i);
        // A line ends at LF (with the CR before it, if any), or at a CR without LF after it.
        if (c == u'\n' || previous == u'\r') ++count;
        previous = c;
    }
    return count + (previous == u'\r' ? 1 : 0);
}

ByteLine ListFile::LineAt(uint64_t offset) const {
    ByteLine line;
    ByteLineReader(bytes_, encoding_, offset, unitsEnd_).Next(line);
    return line;
}

std::u16string ListFile::LineText(size_t keyed) const {
    return TextOfLine(bytes_, encoding_, LineAt(index_.OffsetOf(keyed)));
}

} // namespace fw
