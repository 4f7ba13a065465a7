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

bool IsUsableSectionName(const std::u16string& name) {
    for (char16_t c : name) {
        if (c == u'\r' || c == u'\n' || c == u'\0') return false;
    }
    return true;
}

} // namespace

bool ListFile::OverwriteBytes(const ByteLine& line, const std::string& bytes, bool& fits) {
    std::string& old = oldBytes_; // kept: a restoring run blanks every entry
    old.assign(text_.bytes, static_cast<size_t>(line.offset), static_cast<size_t>(line.textBytes));
    EightBitCounts after;
    fits = bytes.size() == line.textBytes && text_.ReadsAsBefore(line.offset, old, bytes, after);
    if (!fits) return true;
    if (!OverwriteFileAt(file_, line.offset, bytes, old)) return false;
    text_.Overwrite(line.offset, bytes, after);
    return true;
}

bool ListFile::OverwriteLine(const ByteLine& line, const std::u16string& text, bool& fits) {
    std::string encoded;
    fits = EncodeProfileText(text_.encoding, text, encoded);
    return !fits || OverwriteBytes(line, encoded, fits);
}

bool ListFile::Add(const std::u16string& key, const std::u16string& value) {
    std::u16string& entry = entryText_; // kept: one entry for every file parked
    if (!IsUsableSectionName(section_) || !FormatProfileEntry(key, value, entry)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    if (!text_.loaded) {
        // A number above every one this run appended cannot be in the list yet.
        const uint32_t number = NumberOfAnyKey(key);
        if (number != kNoNumber && number > appends_.Highest())
            return AppendWithoutIndex(number, entry);
        if (!Load()) return false;
    }
    const size_t k = FindKey(key);
    return k != ListIndex::kNone ? ReplaceEntry(k, value) : InsertEntry(entry);
}

bool ListFile::ReplaceEntry(size_t k, const std::u16string& value) {
    const ByteLine line = text_.LineAt(index_.OffsetOf(k));
    std::u16string& entry = entryText_;
    // The key keeps the spelling it has in the file.
    if (!FormatProfileEntry(KeyOfProfileLine(text_.TextOf(line)), value, entry)) {
        SetLastErrorCode(kErrorInvalidName);
        return false;
    }
    bool fits = false;
    if (!OverwriteLine(line, entry, fits)) return false;
    return fits || Rewrite(ListEdit{line.offset, true, entry + kNewLine});
}

bool ListFile::InsertEntry(const std::u16string& entry) {
    std::u16string lines = entry + kNewLine;
    const bool appendable = text_.Appendable();
    if (!scan_.Found()) {
        lines = u"[" + section_ + u"]" + kNewLine + lines;
        return appendable ? Append(lines) : Rewrite(ListEdit{ListEdit::kAtEnd, false, lines});
    }
    if (appendable && scan_.IsLast()) return Append(lines);
    return Rewrite(ListEdit{scan_.InsertAt(), false, lines});
}

bool ListFile::Append(const std::u16string& lines) {
    std::string encoded;
    EightBitCounts after;
    if (!EncodeProfileText(text_.encoding, lines, encoded) ||
        !text_.ReadsAsBefore(text_.size, "", encoded, after))
        return Rewrite(ListEdit{ListEdit::kAtEnd, false, lines});
    if (text_.size == 0) encoded.insert(0, "\xFF\xFE", 2);
    if (!AppendFileAt(file_, text_.size, encoded)) return false;
    const uint64_t from = text_.size == 0 ? 2 : text_.size;
    if (text_.size == 0) text_.markLength = 2;
    text_.bytes += encoded;
    text_.size = text_.unitsEnd = text_.bytes.size();
    ByteLineReader reader(text_.bytes, text_.encoding, from, text_.unitsEnd);
    ByteLine line;
    while (reader.Next(line)) IndexLine(line);
    return true;
}

bool ListFile::AppendWithoutIndex(uint32_t number, std::u16string& entry) {
    entry += kNewLine;
    text_.size = text_.unitsEnd = text_.size + appends_.Add(number, entry, text_.size);
    ++entryCount_;
    return true;
}

bool ListFile::WritePending() {
    size_t lost = 0;
    if (appends_.Write(file_, text_.size, lost)) return true;
    text_.unitsEnd = text_.size;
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
    if (!text_.loaded) {
        const uint32_t number = NumberOfAnyKey(key);
        if (appends_.IsLast(number)) {
            if (!appends_.BlankLast(file_)) return false;
            --entryCount_;
            ++text_.blankLines;
            return true;
        }
        // This run wrote every entry of the list, and numbers only.
        if (number == kNoNumber || number > appends_.Highest()) return true;
        if (!Load()) return false;
    }
    // Every line of the key goes (a list written elsewhere may hold one twice): with a
    // line left, lookups would find the key still there.
    for (size_t k = FindKey(key); text_.loaded && k != ListIndex::kNone; k = FindKey(key))
        if (!RemoveKeyedLine(k)) return false;
    return true;
}

bool ListFile::PrepareBlanking(size_t k, Blanking& blanking) {
    blanking.line = text_.LineAt(index_.OffsetOf(k));
    blanking.isEntry = index_.NumberAt(k) != kNoNumber ||
                       ClassifyProfileLine(LineText(k), nullptr) == ProfileLineKind::Entry;
    SpaceBytes(text_.encoding, blanking.line.textBytes, blankBytes_);
    oldBytes_.assign(text_.bytes, static_cast<size_t>(blanking.line.offset),
                     static_cast<size_t>(blanking.line.textBytes));
    return text_.ReadsAsBefore(blanking.line.offset, oldBytes_, blankBytes_, blanking.after);
}

void ListFile::TakeBlanking(size_t k, const Blanking& blanking) {
    text_.Overwrite(blanking.line.offset, blankBytes_, blanking.after);
    index_.MarkRemoved(k);
    if (blanking.isEntry) --entryCount_;
    ++text_.blankLines;
}

bool ListFile::RemoveKeyedLine(size_t k) {
    Blanking blanking;
    if (!PrepareBlanking(k, blanking))
        return Rewrite(ListEdit{blanking.line.offset, true, std::u16string()});
    if (!OverwriteFileAt(file_, blanking.line.offset, blankBytes_, oldBytes_)) return false;
    TakeBlanking(k, blanking);
    return true;
}

bool ListFile::RemoveTogether(const std::vector<std::u16string>& keys) {
    if (!text_.loaded && !Load()) return false;
    // The bytes from `from` up to `to` hold blanks the file does not have yet.
    uint64_t from = UINT64_MAX, to = 0;
    const auto writeBlanks = [&] {
        if (from >= to) return true;
        const bool written = WriteFileAt(
            file_, from,
            text_.bytes.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        from = UINT64_MAX;
        to = 0;
        if (written) return true;
        // What the run knows is no longer the file: it is read anew.
        const ErrorCode error = GetLastErrorCode();
        Forget();
        SetLastErrorCode(error);
        return false;
    };
    for (const std::u16string& key : keys) {
        for (size_t k = FindKey(key); k != ListIndex::kNone; k = FindKey(key)) {
            Blanking blanking;
            if (!PrepareBlanking(k, blanking)) {
                // Written anew, the file holds every blank so far.
                if (!writeBlanks() ||
                    !Rewrite(ListEdit{blanking.line.offset, true, std::u16string()}))
                    return false;
                if (!text_.loaded) return false;
                continue;
            }
            TakeBlanking(k, blanking);
            from = std::min(from, blanking.line.offset);
            to = std::max(to, blanking.line.offset + blanking.line.textBytes);
        }
    }
    return writeBlanks();
}

std::u16string ListFile::Get(const std::u16string& key) {
    if (!text_.loaded && !Load()) return std::u16string();
    const size_t k = FindKey(key);
    if (k == ListIndex::kNone) return std::u16string();
    std::u16string value;
    ValueOfProfileLine(LineText(k), value);
    return value;
}

bool ListFile::Visit(
    const std::function<void(const std::u16string&, const std::u16string&)>& visit) {
    if (!text_.loaded && !Load()) return false;
    for (size_t k = 0; k < index_.Size(); ++k) {
        if (index_.Removed(k)) continue;
        const std::u16string text = LineText(k);
        const std::u16string key = KeyOfProfileLine(text);
        const uint32_t number = index_.NumberAt(k);
        if (number == kNoNumber && ClassifyProfileLine(text, nullptr) != ProfileLineKind::Entry)
            continue;
        // A later line of a key that lookups find earlier is not visited.
        if ((number != kNoNumber ? index_.FindNumber(number) : FindKey(key)) != k) continue;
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
    else if (text_.blankLines != 0 && GetFileStampIn(*folder_, name_, stamp))
        ok = (text_.loaded || Load()) && Rewrite(ListEdit());
    const ErrorCode error = GetLastErrorCode();
    Forget();
    SetLastErrorCode(error);
    return ok;
}

bool ListFile::Rewrite(const ListEdit& given) {
    // Lines put after a line cut short would give it a line end and make it an entry: they go
    // before it, and it stays the last line, cut as it is.
    ListEdit edit = given;
    if (text_.endsInCutLine && edit.at == ListEdit::kAtEnd) edit.at = text_.cutLine;
    std::string out;
    ProfileEncoding target = text_.encoding;
    size_t targetMark = text_.markLength;
    if (!ComposeListBytes(text_.bytes, text_.encoding, text_.markLength, text_.unitsEnd, target,
                          edit, out) ||
        !ReadsAsWritten(out, target, targetMark)) {
        // The list's own encoding cannot hold the text, or would read differently
        // once written anew: UTF-16LE holds any text and reads the same.
        target = ProfileEncoding::Utf16Le;
        targetMark = 2;
        ComposeListBytes(text_.bytes, text_.encoding, text_.markLength, text_.unitsEnd, target,
                         edit, out);
    }
    const bool replaced = ReplaceListWith(*folder_, name_, file_, out);
    if (!file_.IsOpen()) {
        // The next operation opens and reads the list.
        const ErrorCode error = GetLastErrorCode();
        Forget();
        SetLastErrorCode(error);
        return replaced;
    }
    if (!replaced) return false;
    text_.TakeWritten(out, target, targetMark);
    appends_.ForgetLast();
    Index();
    return true;
}

} // namespace fw
