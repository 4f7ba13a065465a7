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

constexpr size_t kNone = static_cast<size_t>(-1);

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
    offsetLows_.clear();
    offsetHighSteps_.clear();
    numbers_.Clear();
    byNumber_.clear();
    byNumberReady_ = false;
    otherKeys_.clear();
    inNumberOrder_ = true;
    entryCount_ = blankLines_ = invalidUtf8Lines_ = highLines_ = 0;
    sectionFound_ = sectionIsLast_ = inSectionAtEnd_ = inKnownSection_ = false;
    currentSection_.clear();
    sectionHeads_.clear();
    foreignLines_ = 0;
    foreignSection_.clear();
    insertAt_ = ListEdit::kAtEnd;
    endsWithLineEnd_ = true;
    // Room for every line at once: grown step by step, the index would need twice its size.
    offsetLows_.reserve(CountLines() + 1);
    numbers_.Reserve(offsetLows_.capacity());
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
        NoteKeyedLine(line.offset, number, nullptr);
    } else {
        const std::u16string folded = FoldProfileName(KeyOfProfileLine(text));
        NoteKeyedLine(line.offset, kNoNumber, &folded);
    }
}

void ListFile::NoteKeyedLine(uint64_t offset, uint32_t number, const std::u16string* foldedKey) {
    const auto position = static_cast<uint32_t>(offsetLows_.size());
    if (number == kNoNumber) {
        otherKeys_[*foldedKey].push_back(position);
        inNumberOrder_ = false;
    } else if (!numbers_.Empty() && numbers_.Back() > number) {
        inNumberOrder_ = false;
    }
    byNumberReady_ = false;
    while ((offset >> 32) > offsetHighSteps_.size()) offsetHighSteps_.push_back(position);
    offsetLows_.push_back(static_cast<uint32_t>(offset));
    numbers_.Push(number);
}

size_t ListFile::FindNumber(uint32_t number) { return FindNumberLines(number, nullptr); }

size_t ListFile::FindNumberLines(uint32_t number, size_t* linesLeft) {
    const auto numberAt = [&](uint32_t k) { return numbers_.At(k); };
    if (!inNumberOrder_ && !byNumberReady_) {
        byNumber_.clear();
        for (uint32_t k = 0; k < numbers_.Size(); ++k)
            if (numberAt(k) != kNoNumber) byNumber_.push_back(k);
        std::stable_sort(byNumber_.begin(), byNumber_.end(),
                         [&](uint32_t a, uint32_t b) { return numberAt(a) < numberAt(b); });
        byNumberReady_ = true;
    }
    const size_t count = inNumberOrder_ ? numbers_.Size() : byNumber_.size();
    const auto positionAt = [&](size_t i) {
        return inNumberOrder_ ? static_cast<uint32_t>(i) : byNumber_[i];
    };
    size_t low = 0, high = count;
    // A list parking wrote holds its numbers one after another: the line is
    // where its number says, found without a search.
    if (inNumberOrder_ && count != 0 && number >= numberAt(0)) {
        const size_t guess = number - numberAt(0);
        if (guess < count && numberAt(static_cast<uint32_t>(guess)) == number &&
            (guess == 0 || numberAt(static_cast<uint32_t>(guess - 1)) < number))
            low = high = guess;
    }
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (numberAt(positionAt(middle)) < number)
            low = middle + 1;
        else
            high = middle;
    }
    // Of lines with the same key, lookups see the first that is left.
    size_t first = kNone;
    if (linesLeft != nullptr) *linesLeft = 0;
    for (size_t i = low; i < count && numberAt(positionAt(i)) == number; ++i) {
        const uint32_t k = positionAt(i);
        if (numbers_.Removed(k)) continue;
        if (first == kNone) first = k;
        if (linesLeft == nullptr) break;
        ++*linesLeft;
    }
    return first;
}

size_t ListFile::Find(const std::u16string& key) {
    const uint32_t number = NumberOfAnyKey(key);
    if (number != kNoNumber) return FindNumber(number);
    const std::u16string folded = FoldProfileName(key);
    auto found = otherKeys_.find(folded);
    if (found == otherKeys_.end()) return kNone;
    for (uint32_t k : found->second) {
        if (!numbers_.Removed(k)) return k;
    }
    return kNone;
}

bool ListFile::KeyRepeated(const std::u16string& key) {
    if (!loaded_ && !Load()) return false;
    const uint32_t number = NumberOfAnyKey(key);
    size_t left = 0;
    if (number != kNoNumber) {
        FindNumberLines(number, &left);
        return left > 1;
    }
    const std::u16string folded = FoldProfileName(key);
    auto found = otherKeys_.find(folded);
    if (found == otherKeys_.end()) return false;
    for (uint32_t k : found->second)
        if (!numbers_.Removed(k) && ++left > 1) return true;
    return false;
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
    return TextOfLine(bytes_, encoding_, LineAt(OffsetOf(keyed)));
}

uint64_t ListFile::OffsetOf(size_t keyed) const {
    uint64_t high = 0;
    if (!offsetHighSteps_.empty())
        high = static_cast<uint64_t>(
            std::upper_bound(offsetHighSteps_.begin(), offsetHighSteps_.end(), keyed) -
            offsetHighSteps_.begin());
    return (high << 32) | offsetLows_[keyed];
}

} // namespace fw
