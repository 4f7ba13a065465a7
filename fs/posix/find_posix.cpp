// POSIX implementation of the raw folder search: only code that needs <dirent.h> lives here.
// The pattern's last part is always "*.*", which on Windows matches every name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/find.h"
#include "fs/posix/posix_path.h"
#include "fs/utf8.h"

namespace fw {

namespace {

struct PosixFind {
    DIR* dir = nullptr;
};

bool ReadEntry(PosixFind& find, FindEntry& entry) {
    errno = 0;
    struct dirent* found = readdir(find.dir);
    if (found == nullptr) {
        if (errno == 0) errno = ENODATA;
        return false;
    }
    Utf8ToUtf16(found->d_name, std::strlen(found->d_name), entry.name);
    unsigned char type = found->d_type;
    if (type == DT_UNKNOWN) {
        struct stat status;
        if (fstatat(dirfd(find.dir), found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(status.st_mode)) type = DT_DIR;
            if (S_ISLNK(status.st_mode)) type = DT_LNK;
        }
    }
    // A symbolic link is never a folder to the walk, whatever it points to.
    entry.attributes = type == DT_DIR   ? kAttrDirectory
                       : type == DT_LNK ? kAttrReparsePoint
                                        : kAttrNormal;
    return true;
}

} // namespace

const ErrorCode kErrorNoMoreFiles = ENODATA;

bool FindFirst(const std::u16string& pattern, void*& handle, FindEntry& entry) {
    if (CallRefused(SysCall::FindFirst, pattern)) return false;
    size_t separator = pattern.find_last_of(u'/');
    std::u16string folder;
    if (separator == std::u16string::npos)
        folder.assign(1, u'.');
    else if (separator == 0)
        folder.assign(1, u'/');
    else
        folder.assign(pattern, 0, separator);
    PosixFind* find = new PosixFind;
    find->dir = opendir(NativePath(folder).c_str());
    if (find->dir == nullptr || !ReadEntry(*find, entry)) {
        int saved = errno;
        if (find->dir != nullptr) closedir(find->dir);
        delete find;
        errno = saved;
        return false;
    }
    handle = find;
    return true;
}

bool FindFirstIn(HeldFolder& folder, void*& handle, FindEntry& entry) {
    if (CallRefused(SysCall::FindFirst, folder.Path())) return false;
    PosixFind* find = new PosixFind;
    // The enumeration reads through the held descriptor itself; the folder keeps using it for
    // the calls on its entries until the enumeration closes it.
    find->dir = fdopendir(static_cast<int>(folder.handle_));
    if (find->dir == nullptr) {
        delete find;
        return false;
    }
    folder.ownsHandle_ = false;
    if (!ReadEntry(*find, entry)) {
        int saved = errno;
        closedir(find->dir);
        delete find;
        errno = saved;
        return false;
    }
    handle = find;
    return true;
}

bool FindNext(void* handle, FindEntry& entry, const std::u16string& folder) {
    if (CallRefused(SysCall::FindNext, folder)) return false;
    return ReadEntry(*static_cast<PosixFind*>(handle), entry);
}

void FindClose(void* handle) {
    PosixFind* find = static_cast<PosixFind*>(handle);
    closedir(find->dir);
    delete find;
}

} // namespace fw
