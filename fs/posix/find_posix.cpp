// POSIX implementation of the raw folder search: only code that needs <dirent.h> (or, on Linux,
// the getdents64 call) lives here.
// The pattern's last part is always "*.*", which on Windows matches every name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/find.h"
#include "fs/platform_handles.h"
#include "fs/posix/posix_path.h"
#include "fs/utf8.h"

namespace fw {

namespace {

// A listing: through a DIR stream, or on Linux straight from the held descriptor with
// getdents64, which spares the stream's three calls per folder (flags, close-on-exec, status).
struct PosixFind {
    DIR* dir = nullptr;
    int fd = -1; // the descriptor the entries are relative to
#if defined(__linux__) && defined(SYS_getdents64)
    // Not zeroed: the kernel fills what it returns, and a folder is listed for every folder
    // the walk enters.
    std::unique_ptr<char[]> buffer;
    size_t filled = 0;
    size_t next = 0;
#endif
};

#if defined(__linux__) && defined(SYS_getdents64)
// One entry as the kernel's getdents64 writes it; the name follows the type.
struct KernelEntryHead {
    uint64_t inode;
    int64_t offset;
    uint16_t length;
    unsigned char type;
};
constexpr size_t kKernelNameOffset = offsetof(KernelEntryHead, type) + 1;
constexpr size_t kListingBytes = 32768;
#endif

// The next entry's name and type, or null with errno (ENODATA at the end).
const char* NextRawEntry(PosixFind& find, unsigned char& type) {
#if defined(__linux__) && defined(SYS_getdents64)
    if (find.dir == nullptr) {
        if (find.next >= find.filled) {
            const long got = syscall(SYS_getdents64, find.fd, find.buffer.get(), kListingBytes);
            if (got <= 0) {
                if (got == 0) errno = ENODATA;
                return nullptr;
            }
            find.filled = static_cast<size_t>(got);
            find.next = 0;
        }
        const char* record = find.buffer.get() + find.next;
        KernelEntryHead head;
        std::memcpy(&head, record, sizeof head);
        find.next += head.length;
        type = head.type;
        return record + kKernelNameOffset;
    }
#endif
    errno = 0;
    struct dirent* found = readdir(find.dir);
    if (found == nullptr) {
        if (errno == 0) errno = ENODATA;
        return nullptr;
    }
    type = found->d_type;
    return found->d_name;
}

bool ReadEntry(PosixFind& find, FindEntry& entry) {
    unsigned char type = DT_UNKNOWN;
    const char* name = NextRawEntry(find, type);
    if (name == nullptr) return false;
    Utf8ToUtf16(name, std::strlen(name), entry.name);
    if (type == DT_UNKNOWN) {
        struct stat status;
        if (fstatat(find.fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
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

void ClosePosixFind(PosixFind* find) {
    if (find->dir != nullptr) closedir(find->dir);
    delete find;
}

// Reads the listing's first entry and hands the listing out; a listing that cannot be opened
// or read is closed, with errno saying why.
bool HandOutFirstEntry(PosixFind* find, void*& handle, FindEntry& entry) {
    bool opened = find->dir != nullptr;
#if defined(__linux__) && defined(SYS_getdents64)
    opened = opened || find->buffer != nullptr;
#endif
    if (!opened || !ReadEntry(*find, entry)) {
        const int saved = errno;
        ClosePosixFind(find);
        errno = saved;
        return false;
    }
    handle = find;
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
    if (find->dir != nullptr) find->fd = dirfd(find->dir);
    return HandOutFirstEntry(find, handle, entry);
}

bool FindFirstIn(const HeldFolder& folder, void*& handle, FindEntry& entry) {
    if (CallRefused(SysCall::FindFirst, folder.Path())) return false;
    PosixFind* find = new PosixFind;
    find->fd = static_cast<int>(PlatformHandles::Of(folder));
    // A listing starts at the folder's first entry, also on a descriptor that shares its
    // place with one listed before (a duplicate of the held root).
    lseek(find->fd, 0, SEEK_SET);
#if defined(__linux__) && defined(SYS_getdents64)
    // The listing reads the held descriptor, which stays the folder's.
    find->buffer.reset(new char[kListingBytes]);
#else
    // The stream reads through a descriptor of its own and closes it; the held one stays the
    // folder's.
    const int own = fcntl(find->fd, F_DUPFD_CLOEXEC, 0);
    find->dir = own < 0 ? nullptr : fdopendir(own);
    if (find->dir != nullptr)
        find->fd = own;
    else if (own >= 0)
        close(own);
#endif
    return HandOutFirstEntry(find, handle, entry);
}

bool FindNext(void* handle, FindEntry& entry, const std::u16string& folder) {
    // The listing goes on through the descriptor: no path reaches the platform, so only the
    // fault table is asked.
    if (FaultTriggered(SysCall::FindNext, folder)) return false;
    return ReadEntry(*static_cast<PosixFind*>(handle), entry);
}

void FindClose(void* handle) { ClosePosixFind(static_cast<PosixFind*>(handle)); }

} // namespace fw
