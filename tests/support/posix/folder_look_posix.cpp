// POSIX half of the folder looks: stat, chmod and chown.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/utf8.h"
#include "tests/support/folder_look.h"

namespace fwtest {

bool FoldersHaveModes() { return true; }

bool MayChangeOwners() { return geteuid() == 0; }

bool ReadFolderLook(const std::u16string& path, FolderLook& look) {
    struct stat status;
    // lstat does not follow links, so a link to a folder is refused, and the look is left as it
    // was.
    if (lstat(fw::Utf16ToUtf8(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Clears fields from an earlier use; the Windows attributes then stay at their default of 0.
    look = FolderLook();
    // The mask drops the file type, so 040755 becomes 0755.
    look.mode = status.st_mode & 07777;
    look.owner = status.st_uid;
    look.group = status.st_gid;
    return true;
}

bool SetFolderMode(const std::u16string& path, uint32_t mode) {
    return chmod(fw::Utf16ToUtf8(path).c_str(), mode) == 0;
}

bool SetFolderOwner(const std::u16string& path, uint32_t owner, uint32_t group) {
    return chown(fw::Utf16ToUtf8(path).c_str(), owner, group) == 0;
}

bool SetFolderAttributes(const std::u16string&, uint32_t) {
    // Leaves an error code for callers that report why the call failed.
    errno = ENOTSUP;
    return false;
}

std::string Describe(const FolderLook& look) {
    char text[64];
    std::snprintf(text, sizeof text, "mode %04o, owner %u:%u", look.mode, look.owner, look.group);
    return text;
}

} // namespace fwtest
