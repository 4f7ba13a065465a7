// A profile file on disk, kept in memory as last read or written together with the byte
// position of every line, so that a change writes one line instead of the whole file.
#pragma once

#include <cstdint>
#include <string>

#include "fs/file_io.h"
#include "namelist/profile_encoding.h"
#include "namelist/profile_text.h"

namespace fw {

struct ProfileFile {
    std::u16string path; // empty: nothing is known
    FileStamp stamp;     // the state of the file that the document describes
    ProfileEncoding encoding = ProfileEncoding::Utf16Le;
    std::string byteOrderMark;
    uint64_t size = 0;
    bool wholeUnits = true; // false: ends in half a UTF-16 unit, so nothing may be appended
    ProfileDocument document = EmptyProfileDocument();
};

enum class ProfileFileState { Missing, Ready, Unreadable };

// Brings the copy up to date with the file at path. The file is read and parsed again only
// when its stamp (identity, size, modification time) differs from the state last read or
// written, so a change by another writer is seen while an unchanged file costs one query.
ProfileFileState RefreshProfileFile(ProfileFile& file, const std::u16string& path);

void ForgetProfileFile(ProfileFile& file);

// Creates (or replaces) the file with exactly these bytes and keeps them as its state.
bool CreateProfileFile(ProfileFile& file, const std::u16string& path, const std::string& bytes);

// Sets key=value in the first section of that name. An existing line is overwritten in
// place when the new one is as long, a new line is appended when its section is the last
// one; anything else writes the file anew. False when the file was not changed.
bool WriteProfileString(ProfileFile& file, const std::u16string& section, const std::u16string& key,
                        const std::u16string& value);

// Overwrites the key's line with blanks of the same length, which every reader skips. True
// when the key is gone afterwards, also when it was never there.
bool RemoveProfileKey(ProfileFile& file, const std::u16string& section, const std::u16string& key);

// Writes the file anew without blank lines when it has any.
bool CompactProfileFile(ProfileFile& file);

} // namespace fw
