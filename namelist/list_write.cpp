// Changes to the held name list: appends and in-place changes where the file
// allows them, otherwise the whole file written beside the list and put in its
// place in one step.
#include <algorithm>

#include "fs/platform.h"
#include "namelist/list_file.h"
#include "namelist/list_replace.h"
#include "namelist/profile_text.h"

namespace fw {

namespace {

const char16_t kNewLine[] = u"\r\n";

bool IsAscii(const std::string& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUsableSectionName(const std::u16string& name) {
    for (char16_t c : name) {
        if (c == u'\r' || c == u'\n' || c == u'\0') return false;
    }
    return true;
}

bool BeginsWithMark(const std::string& head) {
    size_t mark = 0;
    SniffProfileEncoding(head, mark);
    return mark != 0;
}

} // namespace

bool ListFile::ReadsAsBefore(uint64_t offset, const std::string& oldBytes,
                             const std::string& newBytes, EightBitCounts& after) const {
    after.invalid = invalidUtf8Lines_;
    after.high = highLines_;
    if (markLength_ != 0 || ProfileUnitSize(encoding_) != 1) return true;
    if (offset < 3) {
        std::string head = bytes_.substr(0, 3);
        head.replace(static_cast<size_t>(offset), oldBytes.size(), newBytes);
        if (BeginsWithMark(head.substr(0, 3))) return false;
    }
    if (encoding_ != ProfileEncoding::Windows1252) return true;
    const EightBitCounts removed = CountEightBitLines(oldBytes);
    const EightBitCounts added = CountEightBitLines(newBytes);
    after.invalid = after.invalid - removed.invalid + added.invalid;
    after.high = after.high - removed.high + added.high;
    // Without a line that is not valid UTF-8 the file reads as UTF-8, which gives
    // the same text only when it is all ASCII.
    return after.invalid > 0 || after.high == 0;
}

bool ListFile::OverwriteBytes(const ByteLine& line, const std::string& bytes, bool& fits) {
    std::string& old = oldBytes_; // kept: a restoring run blanks every entry
    old.assign(bytes_, static_cast<size_t>(line.offset), static_cast<size_t>(line.textBytes));
    EightBitCounts after;
    fits = bytes.size() == line.textBytes && ReadsAsBefore(line.offset, old, bytes, after);
    if (!fits) return true;
    if (!OverwriteFileAt(file_, line.offset, bytes, old)) return false;
    bytes_.replace(static_cast<size_t>(line.offset), bytes.size(), bytes);
    invalidUtf8Lines_ = after.invalid;
    highLines_ = after.high;
    return true;
}

bool ListFile::OverwriteLine(const ByteLine& line, const std::u16string& text, bool& fits) {
    std::string encoded;
    fits = EncodeProfileText(encoding_, text, encoded);
    return !fits || OverwriteBytes(line, encoded, fits);
}

bool ListFile::Add(const std::u16string& key, const std::u16string& value) {
    std::u16string& entry = entryText_; // kept: one entry for every file parked
    if (!IsUsableSectionName(section_) || !FormatProfileEntry(key, value, entry)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    if (!loaded_) {
        // A number above every one this run appended cannot be in the list yet.
        const uint32_t number = NumberOfAnyKey(key);
        if (number != kNoNumber && number > appends_.Highest())
            return AppendWithoutIndex(number, entry);
        if (!Load()) return false;
    }
    const size_t k = index_.Find(key);
    return k != ListIndex::kNone ? ReplaceEntry(k, value) : InsertEntry(entry);
}

bool ListFile::ReplaceEntry(size_t k, const std::u16string& value) {
    const ByteLine line = LineAt(index_.OffsetOf(k));
    std::u16string& entry = entryText_;
    // The key keeps the spelling it has in the file.
    if (!FormatProfileEntry(KeyOfProfileLine(TextOfLine(bytes_, encoding_, line)), value, entry)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    bool fits = false;
    if (!OverwriteLine(line, entry, fits)) return false;
    return fits || Rewrite(ListEdit{line.offset, true, entry + kNewLine});
}

bool ListFile::InsertEntry(const std::u16string& entry) {
    std::u16string lines = entry + kNewLine;
    const bool appendable = endsWithLineEnd_ && unitsEnd_ == size_;
    if (!sectionFound_) {
        lines = u"[" + section_ + u"]" + kNewLine + lines;
        return appendable ? Append(lines) : Rewrite(ListEdit{ListEdit::kAtEnd, false, lines});
    }
    if (appendable && sectionIsLast_) return Append(lines);
    return Rewrite(ListEdit{insertAt_, false, lines});
}

bool ListFile::Append(const std::u16string& lines) {
    std::string encoded;
    EightBitCounts after;
    if (!EncodeProfileText(encoding_, lines, encoded) || !ReadsAsBefore(size_, "", encoded, after))
        return Rewrite(ListEdit{ListEdit::kAtEnd, false, lines});
    if (size_ == 0) encoded.insert(0, "\xFF\xFE", 2);
    if (!AppendFileAt(file_, size_, encoded)) return false;
    const uint64_t from = size_ == 0 ? 2 : size_;
    if (size_ == 0) markLength_ = 2;
    bytes_ += encoded;
    size_ = unitsEnd_ = bytes_.size();
    ByteLineReader reader(bytes_, encoding_, from, unitsEnd_);
    ByteLine line;
    while (reader.Next(line)) IndexLine(line);
    return true;
}

bool ListFile::AppendWithoutIndex(uint32_t number, std::u16string& entry) {
    entry += kNewLine;
    size_ = unitsEnd_ = size_ + appends_.Add(number, entry, size_);
    ++entryCount_;
    return true;
}

bool ListFile::WritePending() {
    size_t lost = 0;
    if (appends_.Write(file_, size_, lost)) return true;
    unitsEnd_ = size_;
    entryCount_ -= lost;
    return false;
}

bool ListFile::Flush() {
    if (!WritePending()) {
        appends_.TakeError(); // said now
        return false;
    }
    if (const ErrorCode error = appends_.TakeError()) {
        // Entries added since the last flush were lost with a write that failed: the files
        // waiting for this flush must not move.
        SetLastErrorCode(error);
        return false;
    }
    return FlushFile(file_);
}

bool ListFile::Remove(const std::u16string& key) {
    if (!loaded_) {
        const uint32_t number = NumberOfAnyKey(key);
        if (appends_.IsLast(number)) {
            if (!appends_.BlankLast(file_)) return false;
            --entryCount_;
            ++blankLines_;
            return true;
        }
        // This run wrote every entry of the list, and numbers only.
        if (number == kNoNumber || number > appends_.Highest()) return true;
        if (!Load()) return false;
    }
    // Every line of the key goes (a list written elsewhere may hold one twice): with a
    // line left, lookups would find the key still there.
    for (size_t k = index_.Find(key); loaded_ && k != ListIndex::kNone; k = index_.Find(key))
        if (!RemoveKeyedLine(k)) return false;
    return true;
}

bool ListFile::RemoveKeyedLine(size_t k) {
    const ByteLine line = LineAt(index_.OffsetOf(k));
    const bool isEntry = index_.NumberAt(k) != kNoNumber ||
                         ClassifyProfileLine(LineText(k), nullptr) == ProfileLineKind::Entry;
    std::string& blanks = blankBytes_; // kept: a restoring run removes every entry
    SpaceBytes(encoding_, line.textBytes, blanks);
    bool fits = false;
    if (!OverwriteBytes(line, blanks, fits)) return false;
    if (!fits) return Rewrite(ListEdit{line.offset, true, std::u16string()});
    index_.MarkRemoved(k);
    if (isEntry) --entryCount_;
    ++blankLines_;
    return true;
}

std::u16string ListFile::Get(const std::u16string& key) {
    if (!loaded_ && !Load()) return std::u16string();
    const size_t k = index_.Find(key);
    if (k == ListIndex::kNone) return std::u16string();
    std::u16string value;
    ValueOfProfileLine(LineText(k), value);
    return value;
}

bool ListFile::Visit(
    const std::function<void(const std::u16string&, const std::u16string&)>& visit) {
    if (!loaded_ && !Load()) return false;
    for (size_t k = 0; k < index_.Size(); ++k) {
        if (index_.Removed(k)) continue;
        const std::u16string text = LineText(k);
        const std::u16string key = KeyOfProfileLine(text);
        const uint32_t number = index_.NumberAt(k);
        if (number == kNoNumber && ClassifyProfileLine(text, nullptr) != ProfileLineKind::Entry)
            continue;
        // A later line of a key that lookups find earlier is not visited.
        if ((number != kNoNumber ? index_.FindNumber(number) : index_.Find(key)) != k) continue;
        visit(key, ValueOfProfileLine(text));
    }
    return true;
}

bool ListFile::Compact() {
    bool ok = true;
    // One query for the run: a list deleted by its name meanwhile is not written
    // again.
    FileStamp stamp;
    if (!WritePending())
        ok = false;
    else if (blankLines_ != 0 && GetFileStamp(file_.Path(), stamp))
        ok = (loaded_ || Load()) && Rewrite(ListEdit());
    const ErrorCode error = GetLastErrorCode();
    Forget();
    SetLastErrorCode(error);
    return ok;
}

bool ListFile::ReadsTheSame(const std::string& bytes, ProfileEncoding target,
                            size_t targetMark) const {
    size_t mark = 0;
    const ProfileEncoding read = SniffProfileEncoding(bytes, mark);
    if (read == target && mark == targetMark) return true;
    return mark == 0 && targetMark == 0 && ProfileUnitSize(target) == 1 && IsAscii(bytes);
}

bool ListFile::Rewrite(const ListEdit& edit) {
    std::string out;
    ProfileEncoding target = encoding_;
    size_t targetMark = markLength_;
    if (!ComposeListBytes(bytes_, encoding_, markLength_, unitsEnd_, target, edit, out) ||
        !ReadsTheSame(out, target, targetMark)) {
        // The list's own encoding cannot hold the text, or would read differently
        // once written anew: UTF-16LE holds any text and reads the same.
        target = ProfileEncoding::Utf16Le;
        targetMark = 2;
        ComposeListBytes(bytes_, encoding_, markLength_, unitsEnd_, target, edit, out);
    }
    const bool replaced = ReplaceListWith(file_, out);
    if (!file_.IsOpen()) {
        // The next operation opens and reads the list.
        const ErrorCode error = GetLastErrorCode();
        Forget();
        SetLastErrorCode(error);
        return replaced;
    }
    if (!replaced) return false;
    bytes_.swap(out);
    encoding_ = target;
    markLength_ = targetMark;
    size_ = unitsEnd_ = bytes_.size();
    loaded_ = true;
    appends_.ForgetLast();
    Index();
    return true;
}

} // namespace fw
