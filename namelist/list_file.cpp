/*
 * Opens, creates and reads the name list, and indexes the lines of one section of it. Use opens
 * the file or keeps the one held, and Load takes its whole bytes into text_. Index then walks
 * those bytes once: scan_ follows the sections, and index_ gets the offsets of the lines that
 * scan_ accepts for section_. The offsets point into text_.bytes, so a change of section needs
 * only another walk.
 */
#include "namelist/list_file.h"

#include <algorithm>
#include <utility>

#include "core/same_text.h"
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
    // The known sections are a setting of the run, not knowledge of the file, so they outlive the
    // swap.
    std::vector<std::u16string> known = scan_.Known();
    ListFile fresh;
    std::swap(*this, fresh);
    scan_.SetKnown(std::move(known));
}

void ListFile::Close() {
    WritePending();
    Forget();
}

ListFile::State ListFile::Use(const HeldFolder& folder, const std::u16string& name,
                              const std::u16string& section) {
    if (file_.IsOpen() && folder_ == &folder && SameText(name_, name)) {
        if (SameText(section, section_)) return State::Ready;
        if (FoldProfileName(section) != FoldProfileName(section_)) {
            // Index starts the scan from section_, so the new name is set first; a name that folds
            // to the same text needs no new walk.
            section_ = section;
            if (text_.loaded)
                Index();
            else if (!Load())
                return State::Unreadable;
        }
        section_ = section;
        return State::Ready;
    }
    Forget();
    section_ = section;
    folder_ = &folder;
    name_ = name;
    if (!OpenFileIn(folder, name, file_) || !Load()) {
        // Taken before Forget, since closing the handle may replace the last error.
        const ErrorCode error = GetLastErrorCode();
        Forget();
        SetLastErrorCode(error);
        return IsMissingError(error) ? State::Missing : State::Unreadable;
    }
    return State::Ready;
}

bool ListFile::Create(const HeldFolder& folder, const std::u16string& name,
                      const std::u16string& section, const std::u16string& lines) {
    Forget();
    if (!CreateFileIn(folder, name, file_)) return false;
    const std::string bytes = Utf16LeFileBytes(lines);
    // Made, the list is on the disk under its name before any file relies on it.
    if (!WriteFileAt(file_, 0, bytes) || !FlushFile(file_) || !FlushFolder(folder)) {
        const ErrorCode error = GetLastErrorCode();
        // The handle is closed before the file is deleted. A failed CreateFileIn has returned
        // earlier, so a file that stood there already is not deleted.
        Forget();
        DeleteEntryIn(folder, name);
        SetLastErrorCode(error);
        return false;
    }
    folder_ = &folder;
    name_ = name;
    section_ = section;
    text_.size = text_.unitsEnd = bytes.size();
    scan_.StartCreated();
    return true;
}

bool ListFile::Load() {
    // Entries still waiting go to the file first, so that the bytes read back hold them.
    if (!WritePending()) return false;
    std::string bytes;
    if (!ReadWholeFile(file_, bytes)) return false;
    text_.TakeRead(bytes);
    Index();
    return true;
}

void ListFile::Index() {
    entryCount_ = 0;
    text_.StartCounts();
    scan_.Start(FoldProfileName(section_));
    index_.Clear(text_.CountLines() + 1);
    ByteLineReader reader(text_.bytes, text_.encoding, text_.markLength, text_.unitsEnd);
    ByteLine line;
    while (reader.Next(line)) IndexLine(line);
}

void ListFile::IndexLine(const ByteLine& line) {
    uint32_t number = kNoNumber;
    const LineKey key = ReadLineKey(text_.bytes, text_.encoding, line, number);
    text_.CountLine(line, key == LineKey::Blank);
    if (key == LineKey::Blank || text_.endsInCutLine) return;
    std::u16string text;
    ProfileLineKind kind = ProfileLineKind::Entry;
    // A line with a number key is known to be an entry from its bytes alone, so only the others
    // are decoded and classified.
    if (key != LineKey::Number) {
        text = text_.TextOf(line);
        std::u16string name;
        kind = ClassifyProfileLine(text, &name);
        if (kind == ProfileLineKind::Section) {
            scan_.Header(name, line);
            return;
        }
    }
    if (!scan_.Line(line, kind)) return;
    // A line the scan accepts need not be an entry: it is indexed either way, but only entries are
    // counted.
    if (kind == ProfileLineKind::Entry) ++entryCount_;
    if (key == LineKey::Number) {
        index_.Note(line.offset, number);
    } else {
        index_.Note(line.offset, kNoNumber, FoldedKeyHash(text));
    }
}

// False also when the list cannot be read.
bool ListFile::KeyRepeated(const std::u16string& key) {
    if (!text_.loaded && !Load()) return false;
    return index_.Repeated(key, FoldedKeyAt());
}

void ListFile::SetKnownSections(const std::vector<std::u16string>& foldedNames) {
    if (foldedNames == scan_.Known()) return;
    scan_.SetKnown(foldedNames);
    // Which lines are foreign depends on these names, so held bytes are walked again; a list not
    // loaded is scanned with them at its next Load.
    if (text_.loaded) Index();
}

ListIndex::FoldedKeyAt ListFile::FoldedKeyAt() const {
    // The function holds this list by pointer and reads text_.bytes, so it is good only while both
    // stay as they are.
    return [this](size_t k) { return FoldProfileName(KeyOfProfileLine(LineText(k))); };
}

size_t ListFile::FindKey(const std::u16string& key) { return index_.Find(key, FoldedKeyAt()); }

std::u16string ListFile::CutLineText() const {
    return text_.endsInCutLine ? text_.TextOf(text_.LineAt(text_.cutLine)) : std::u16string();
}

std::u16string ListFile::LineText(size_t keyed) const {
    return TextOfLine(text_.bytes, text_.encoding, text_.LineAt(index_.OffsetOf(keyed)));
}

} // namespace fw
