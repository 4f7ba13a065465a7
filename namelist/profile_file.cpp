#include "namelist/profile_file.h"

#include "fs/file_ops.h"
#include "fs/platform.h"

namespace fw {

namespace {

const char16_t kNewLine[] = u"\r\n";

bool IsMissingError(ErrorCode error) {
    return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.volume == b.volume && a.index == b.index;
}

uint64_t ByteCountOfLine(const ProfileFile& file, const ProfileLine& line) {
    return ProfileByteCount(file.encoding, line.text) +
           ProfileByteCount(file.encoding, LineEndText(line.end));
}

// Parses the file's bytes and places every line at its byte offset.
void KeepBytes(ProfileFile& file, const std::u16string& path, const std::string& bytes,
               const FileStamp& stamp) {
    const DecodedProfile decoded = DecodeProfileBytes(bytes);
    const uint64_t size = bytes.size();
    file.path = path;
    file.stamp = stamp;
    file.encoding = decoded.encoding;
    file.byteOrderMark = decoded.byteOrderMark;
    file.size = size;
    file.wholeUnits = !decoded.endsInHalfUnit;
    file.document = ParseProfileText(decoded.text);
    if (size == 0) {
        // An empty file is started the way the name list is written.
        file.encoding = ProfileEncoding::Utf16Le;
        file.byteOrderMark = std::string("\xFF\xFE", 2);
    }
    uint64_t offset = decoded.byteOrderMark.size();
    for (ProfileLine& line : file.document.lines) {
        line.byteOffset = offset;
        line.byteLength = ByteCountOfLine(file, line);
        offset += line.byteLength;
    }
}

// The modification time of a state this program wrote itself: not asked for, since that
// would cost a query per write; the next refresh adopts the time it finds.
constexpr int64_t kOwnWriteTime = INT64_MIN;

// After one of our own writes the file holds exactly what we wrote: the state known before
// the write plus the bytes. The refresh before the write checked that nobody else had
// changed it; a change after it shows in the size or the identity at the next refresh.
void KeepStampAfterWrite(ProfileFile& file, uint64_t newSize) {
    file.stamp.size = newSize;
    file.stamp.modified = kOwnWriteTime;
    file.size = newSize;
}

bool IsStateWeKnow(const FileStamp& known, const FileStamp& now) {
    if (known.modified == kOwnWriteTime) return SameFile(known, now) && known.size == now.size;
    return known == now;
}

// Writes the whole text beside the file, then puts it in the file's place in one step, so
// that a crash leaves either the old file or the new one. The copy in memory is dropped: the
// next call reads the new file, and after the compaction that ends a run there is none.
bool RewriteProfileFile(ProfileFile& file, const ProfileEdit& edit) {
    const std::u16string text = ComposeProfileText(file.document, edit);
    std::string bytes;
    if (EncodeProfileText(file.encoding, text, bytes)) {
        bytes.insert(0, file.byteOrderMark);
    } else {
        // The file's encoding cannot hold the new text; UTF-16LE holds any.
        bytes = Utf16LeFileBytes(text);
    }
    const std::u16string path = file.path;
    const std::u16string temporary = path + u".new";
    if (!WriteNewFile(temporary, bytes, nullptr) || !ReplaceFileWith(temporary, path)) {
        ForceDelete(temporary);
        return false;
    }
    ForgetProfileFile(file);
    return true;
}

// Appends complete lines, each ending in CR LF, in the file's own encoding.
bool AppendProfileLines(ProfileFile& file, const std::u16string& lines) {
    std::string bytes;
    if (!EncodeProfileText(file.encoding, lines, bytes))
        return RewriteProfileFile(file, ProfileEdit{kNoProfileLine, false, lines});
    uint64_t offset = file.size;
    if (file.size == 0) {
        bytes.insert(0, file.byteOrderMark);
        offset = file.byteOrderMark.size();
    }
    if (!AppendFileBytes(file.path, bytes, nullptr)) {
        ForgetProfileFile(file);
        return false;
    }
    KeepStampAfterWrite(file, file.size + bytes.size());
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find(kNewLine, start);
        AppendProfileLine(file.document, lines.substr(start, end - start), ProfileLineEnd::CrLf);
        ProfileLine& line = file.document.lines.back();
        line.byteOffset = offset;
        line.byteLength = ByteCountOfLine(file, line);
        offset += line.byteLength;
        start = end + 2;
    }
    return true;
}

bool OverwriteLineBytes(ProfileFile& file, const ProfileLine& line, const std::string& bytes) {
    if (!OverwriteFileBytes(file.path, line.byteOffset, bytes, nullptr)) {
        ForgetProfileFile(file);
        return false;
    }
    KeepStampAfterWrite(file, file.size);
    return true;
}

bool ReplaceProfileLine(ProfileFile& file, size_t index, const std::u16string& text) {
    const ProfileLine& line = file.document.lines[index];
    std::string bytes;
    if (EncodeProfileText(file.encoding, text + LineEndText(line.end), bytes) &&
        bytes.size() == line.byteLength) {
        if (!OverwriteLineBytes(file, line, bytes)) return false;
        if (!file.path.empty()) SetProfileEntryText(file.document, index, text);
        return true;
    }
    return RewriteProfileFile(file, ProfileEdit{index, true, text + kNewLine});
}

bool IsUsableSectionName(const std::u16string& name) {
    for (char16_t c : name) {
        if (c == u'\r' || c == u'\n' || c == u'\0') return false;
    }
    return true;
}

} // namespace

void ForgetProfileFile(ProfileFile& file) { file = ProfileFile(); }

ProfileFileState RefreshProfileFile(ProfileFile& file, const std::u16string& path) {
    FileStamp now;
    if (!GetFileStamp(path, now)) {
        ErrorCode error = GetLastErrorCode();
        ForgetProfileFile(file);
        SetLastErrorCode(error);
        return IsMissingError(error) ? ProfileFileState::Missing : ProfileFileState::Unreadable;
    }
    if (!file.path.empty() && file.path == path && IsStateWeKnow(file.stamp, now)) {
        file.stamp = now;
        return ProfileFileState::Ready;
    }
    std::string bytes;
    FileStamp read;
    if (!ReadFileBytes(path, bytes, &read)) {
        ErrorCode error = GetLastErrorCode();
        ForgetProfileFile(file);
        SetLastErrorCode(error);
        return IsMissingError(error) ? ProfileFileState::Missing : ProfileFileState::Unreadable;
    }
    KeepBytes(file, path, bytes, read);
    return ProfileFileState::Ready;
}

bool CreateProfileFile(ProfileFile& file, const std::u16string& path, const std::string& bytes) {
    ForgetProfileFile(file);
    FileStamp stamp;
    if (!WriteNewFile(path, bytes, &stamp)) return false;
    KeepBytes(file, path, bytes, stamp);
    return true;
}

bool WriteProfileString(ProfileFile& file, const std::u16string& section, const std::u16string& key,
                        const std::u16string& value) {
    if (!IsUsableSectionName(section)) return false;
    const ProfileDocument& document = file.document;
    const ProfileSection* found = FindProfileSection(document, section);
    const size_t existing = found != nullptr ? FindProfileKey(*found, key) : kNoProfileLine;
    std::u16string line;
    if (existing != kNoProfileLine) {
        // The key keeps the spelling it has in the file.
        if (!FormatProfileEntry(KeyOfProfileLine(document.lines[existing].text), value, line))
            return false;
        return ReplaceProfileLine(file, existing, line);
    }
    if (!FormatProfileEntry(key, value, line)) return false;
    line += kNewLine;
    const bool appendable = EndsWithLineEnd(document) && file.wholeUnits;
    if (found == nullptr) {
        std::u16string lines = u"[" + section + u"]" + kNewLine + line;
        return appendable ? AppendProfileLines(file, lines)
                          : RewriteProfileFile(file, ProfileEdit{kNoProfileLine, false, lines});
    }
    if (appendable && found == &document.sections.back()) return AppendProfileLines(file, line);
    return RewriteProfileFile(file, ProfileEdit{InsertionPointOf(*found), false, line});
}

bool RemoveProfileKey(ProfileFile& file, const std::u16string& section, const std::u16string& key) {
    const ProfileSection* found = FindProfileSection(file.document, section);
    const size_t index = found != nullptr ? FindProfileKey(*found, key) : kNoProfileLine;
    if (index == kNoProfileLine) return true;
    const ProfileLine& line = file.document.lines[index];
    const std::u16string end = LineEndText(line.end);
    const uint64_t blankLength = (line.byteLength - ProfileByteCount(file.encoding, end)) /
                                 ProfileUnitSize(file.encoding);
    std::string bytes;
    EncodeProfileText(file.encoding, std::u16string(blankLength, u' ') + end, bytes);
    if (!OverwriteLineBytes(file, line, bytes)) return false;
    if (!file.path.empty()) BlankProfileLine(file.document, index, blankLength);
    return true;
}

bool CompactProfileFile(ProfileFile& file) {
    if (file.document.blankLines == 0) return true;
    return RewriteProfileFile(file, ProfileEdit());
}

} // namespace fw
