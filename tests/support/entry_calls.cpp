/*
 * Turns a full path into a held folder and an entry name, then makes the program's folder-based
 * call with them. HoldFolderAbove does the splitting, and AtEntry wraps it for calls that need one
 * entry. A folder that cannot be held ends the call with false before the entry is touched.
 */
#include "tests/support/entry_calls.h"

#include "fs/platform.h"
#include "fs/run_lock.h"

namespace fwtest {

fw::HeldFolder HeldFolderAt(const std::u16string& path) {
    fw::HeldFolder folder;
    fw::OpenRootFolder(path, folder);
    return folder;
}

// Splits at the last separator: "/a/b" gives the folder "/a" and the name "b". A path without a
// separator names no folder and is refused as not found.
bool HoldFolderAbove(const std::u16string& path, fw::HeldFolder& folder, std::u16string& name) {
    size_t separator = path.find_last_of(fw::kPathSeparator);
    // Where paths have drives, both slashes separate names, so the later of the two counts.
    if (fw::kPathsHaveDrives) separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos) {
        fw::SetLastErrorCode(fw::kErrorPathNotFound);
        return false;
    }
    name = path.substr(separator + 1);
    std::u16string above = path.substr(0, separator);
    // The separator was cut off with the name, but a root needs it: "/a" leaves an empty string,
    // and "C:" alone would mean the current folder of that drive.
    if (above.empty() || above.back() == u':') above += fw::kPathSeparator;
    return fw::OpenRootFolder(above, folder);
}

namespace {

// Runs call(folder, name) for the entry at the path.
template <typename Call>
bool AtEntry(const std::u16string& path, Call call) {
    // The folder stays held until the call has returned, so the callbacks may refer to the
    // caller's variables and to the folder.
    fw::HeldFolder folder;
    std::u16string name;
    return HoldFolderAbove(path, folder, name) && call(folder, name);
}

} // namespace

bool DeleteEntryAt(const std::u16string& path) {
    return AtEntry(path, [](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::DeleteEntryIn(f, n);
    });
}

bool ReadFileAt(const std::u16string& path, std::string& bytes, fw::FileStamp* stamp) {
    return AtEntry(path, [&](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::ReadFileBytesIn(f, n, bytes, stamp);
    });
}

bool FileStampAt(const std::u16string& path, fw::FileStamp& stamp) {
    return AtEntry(path, [&](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::GetFileStampIn(f, n, stamp);
    });
}

// Both names are passed with the one folder held last, the target's, so a source in another folder
// would be looked up in the wrong place.
bool ReplaceFileAt(const std::u16string& source, const std::u16string& target) {
    fw::HeldFolder folder;
    std::u16string sourceName, targetName;
    return HoldFolderAbove(source, folder, sourceName) &&
           HoldFolderAbove(target, folder, targetName) &&
           fw::ReplaceFileIn(folder, sourceName, targetName);
}

bool OpenFileAt(const std::u16string& path, fw::OpenFile& file) {
    return AtEntry(path, [&](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::OpenFileIn(f, n, file);
    });
}

bool CreateFileAt(const std::u16string& path, fw::OpenFile& file) {
    return AtEntry(path, [&](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::CreateFileIn(f, n, file);
    });
}

bool EntryIdentityAt(const std::u16string& path, fw::FileIdentity& identity) {
    return AtEntry(path, [&](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::EntryIdentityIn(f, n, identity);
    });
}

// Only the target is reached through a held folder; the source is passed on as a full path.
bool CopyFileTo(const std::u16string& from, const std::u16string& to) {
    return AtEntry(to, [&](const fw::HeldFolder& f, const std::u16string& n) {
        return fw::CopyFileInto(from, f, n);
    });
}

bool TakeRunLockAt(const std::u16string& folder) {
    const fw::HeldFolder held = HeldFolderAt(folder);
    return held.IsOpen() && fw::TakeRunLockOn(held);
}

} // namespace fwtest
