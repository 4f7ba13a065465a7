// POSIX implementation of held folders: descriptors and the *at calls relative to them. Only
// generic POSIX code lives here, with Linux's openat2 and renameat2 behind feature checks.
#include "fs/held_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/platform_handles.h"
#include "fs/posix/posix_copy.h"
#include "fs/posix/posix_path.h"
#include "fs/posix/posix_status.h"
#include "fs/utf8.h"

namespace fw {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int Fd(const HeldFolder& folder) { return static_cast<int>(PlatformHandles::Of(folder)); }

// O_NOFOLLOW on a link gives ELOOP; on some systems a link to a folder opened with
// O_DIRECTORY | O_NOFOLLOW gives ENOTDIR instead. Both are told apart by a look at the entry.
int OpenSubfolderFd(int parent, const std::string& name) {
    int fd = openat(parent, name.c_str(), kFolderOpenFlags);
    if (fd >= 0 || errno != ENOTDIR) return fd;
    struct stat status;
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        errno = ELOOP;
    else
        errno = ENOTDIR;
    return -1;
}

#if defined(__linux__) && defined(SYS_openat2)
// The argument of openat2, as the kernel's interface defines it.
struct OpenHow {
    uint64_t flags;
    uint64_t mode;
    uint64_t resolve;
};
constexpr uint64_t kResolveNoMagicLinks = 0x02;
constexpr uint64_t kResolveNoSymlinks = 0x04;
constexpr uint64_t kResolveBeneath = 0x08;

// One call for the whole way, refusing every link on it: -1 with ENOSYS where the kernel (or
// a sandbox) has no openat2.
int OpenBeneath(int base, const std::string& relative) {
    static bool unavailable = false;
    if (unavailable) {
        errno = ENOSYS;
        return -1;
    }
    OpenHow how{static_cast<uint64_t>(kFolderOpenFlags), 0,
                kResolveNoSymlinks | kResolveBeneath | kResolveNoMagicLinks};
    long fd = syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        unavailable = true;
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}
#else
int OpenBeneath(int, const std::string&) {
    errno = ENOSYS;
    return -1;
}
#endif

// Where the file system has no rename that refuses to replace (renameat2 gives EINVAL on
// FUSE, NFS and older file systems, ENOSYS on older kernels), a file is moved by a hard link,
// which fails on any existing target, and an unlink of its old name. Cut short between the
// two, it leaves one file under both names, which the next run recognises
// (OneFileUnderTwoNames). A folder cannot be linked, and a check followed by a rename could
// replace what appears in between: it is not moved there (EOPNOTSUPP).
bool RenameWithoutReplacingAt(int fromFd, const std::string& from, int toFd,
                              const std::string& to) {
#if defined(SYS_renameat2)
    static bool unavailable = false;
    if (!unavailable) {
        if (syscall(SYS_renameat2, fromFd, from.c_str(), toFd, to.c_str(), 1 /* NOREPLACE */) == 0)
            return true;
        if (errno != ENOSYS && errno != EINVAL) return false;
        unavailable = errno == ENOSYS;
    }
#endif
    if (linkat(fromFd, from.c_str(), toFd, to.c_str(), 0) != 0) {
        // Linux refuses a hard link to a folder with EPERM, as file systems without hard
        // links do for every entry: only a folder is told apart.
        struct stat status;
        if (errno == EPERM && fstatat(fromFd, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode))
            errno = EOPNOTSUPP;
        return false;
    }
    if (unlinkat(fromFd, from.c_str(), 0) == 0) return true;
    ErrnoKeeper keep;
    unlinkat(toFd, to.c_str(), 0);
    return false;
}

// True when both entries read the same bytes: regular files opened without following a link
// or blocking on a pipe, or links with the same target.
bool SameBytesAt(int firstFd, const std::string& first, int secondFd, const std::string& second,
                 const struct stat& status) {
    if (S_ISLNK(status.st_mode)) {
        std::vector<char> one(static_cast<size_t>(status.st_size) + 1), other(one.size());
        const ssize_t a = readlinkat(firstFd, first.c_str(), one.data(), one.size());
        const ssize_t b = readlinkat(secondFd, second.c_str(), other.data(), other.size());
        return a >= 0 && a == b && std::equal(one.begin(), one.begin() + a, other.begin());
    }
    if (!S_ISREG(status.st_mode)) return false;
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int a = openat(firstFd, first.c_str(), kFlags);
    const int b = a < 0 ? -1 : openat(secondFd, second.c_str(), kFlags);
    bool same = b >= 0;
    std::vector<char> one(1 << 16), other(one.size());
    while (same) {
        const ssize_t got = read(a, one.data(), one.size());
        same = got >= 0 && read(b, other.data(), static_cast<size_t>(got)) == got &&
               std::equal(one.begin(), one.begin() + got, other.begin());
        if (got <= 0) break;
    }
    ErrnoKeeper keep;
    if (a >= 0) close(a);
    if (b >= 0) close(b);
    return same;
}

} // namespace

void HeldFolder::Close() {
    if (handle_ != kClosed) {
        ErrnoKeeper keep;
        close(Fd(*this));
    }
    handle_ = kClosed;
}

bool OpenRootFolder(const std::u16string& fullPath, HeldFolder& folder) {
    folder.Close();
    if (CallRefused(SysCall::OpenFolder, fullPath)) return false;
    int fd = open(NativePath(fullPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    PlatformHandles::Hold(folder, fd, fullPath);
    return true;
}

bool DuplicateHeldFolder(const HeldFolder& folder, HeldFolder& copy) {
    copy.Close();
    const int fd = fcntl(Fd(folder), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    PlatformHandles::Hold(copy, fd, folder.Path());
    return true;
}

bool ReopenHeldFolder(const HeldFolder& folder, HeldFolder& copy) {
    copy.Close();
    if (CallRefused(SysCall::OpenFolder, folder.Path())) return false;
    const int fd = openat(Fd(folder), ".", kFolderOpenFlags);
    if (fd < 0) return false;
    PlatformHandles::Hold(copy, fd, folder.Path());
    return true;
}

size_t SpareFolderHandles(size_t wanted) {
    constexpr size_t kFewest = 8;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    const size_t quarter = static_cast<size_t>(limit.rlim_cur / 4);
    return quarter < kFewest ? kFewest : quarter < wanted ? quarter : wanted;
}

bool OpenSubfolder(const HeldFolder& parent, const std::u16string& name, HeldFolder& folder) {
    folder.Close();
    if (CallRefusedIn(SysCall::OpenFolder, parent, name)) return false;
    int fd = OpenSubfolderFd(Fd(parent), NativePath(name));
    if (fd < 0) return false;
    PlatformHandles::Hold(folder, fd, parent.PathOf(name));
    return true;
}

bool OpenFolderBelow(const HeldFolder& base, const std::u16string& relativeFolder, bool create,
                     HeldFolder& folder, size_t* createdFrom) {
    folder.Close();
    if (createdFrom != nullptr) *createdFrom = std::u16string::npos;
    if (CallRefusedIn(SysCall::OpenFolder, base, relativeFolder)) return false;
    std::string relative = NativePath(relativeFolder);
    // The usual case: every folder is there, and one call checks the whole way.
    int fd = OpenBeneath(Fd(base), relative);
    // A link at the end of the way reads as "not a folder" there: the part-by-part walk
    // tells the two apart.
    if (fd < 0 && errno != ENOSYS && errno != ENOTDIR && !(create && errno == ENOENT)) return false;
    if (fd < 0) {
        // Part by part: where openat2 is missing, or to make the missing folders.
        int current = Fd(base);
        size_t start = 0;
        for (;;) {
            size_t end = relativeFolder.find(kPathSeparator, start);
            if (end == std::u16string::npos) end = relativeFolder.size();
            const std::string part = NativePath(relativeFolder.substr(start, end - start));
            int next = OpenSubfolderFd(current, part);
            if (next < 0 && errno == ENOENT && create) {
                if (CallRefusedIn(SysCall::MakeFolder, base, relativeFolder.substr(0, end)) ||
                    (mkdirat(current, part.c_str(), 0777) != 0 && errno != EEXIST)) {
                    next = -1;
                } else {
                    if (createdFrom != nullptr && *createdFrom == std::u16string::npos)
                        *createdFrom = start;
                    next = OpenSubfolderFd(current, part);
                }
            }
            if (current != Fd(base)) {
                ErrnoKeeper keep;
                close(current);
            }
            if (next < 0) return false;
            current = next;
            if (end == relativeFolder.size()) break;
            start = end + 1;
        }
        fd = current;
    }
    PlatformHandles::Hold(folder, fd, base.PathOf(relativeFolder));
    return true;
}

bool IsThroughLinkError(ErrorCode code) { return code == ELOOP || code == EXDEV; }

uint32_t EntryAttributesIn(const HeldFolder& folder, const std::u16string& name) {
    if (CallRefusedIn(SysCall::GetAttributes, folder, name)) return kInvalidAttributes;
    struct stat status;
    if (fstatat(Fd(folder), NativePath(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return kInvalidAttributes;
    return AttributesOfStatus(status);
}

bool IsRegularFileIn(const HeldFolder& folder, const std::u16string& name) {
    if (CallRefusedIn(SysCall::GetAttributes, folder, name)) return false;
    struct stat status;
    return fstatat(Fd(folder), NativePath(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

bool MoveEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                      const HeldFolder& toFolder, const std::u16string& toName) {
    if (CallRefusedIn(SysCall::MoveEntry, fromFolder, fromName, toFolder, toName)) return false;
    // Between two file systems the rename fails (EXDEV): a file only ever moves, keeping its
    // owner, mode and times, so nothing is copied instead.
    return RenameWithoutReplacingAt(Fd(fromFolder), NativePath(fromName), Fd(toFolder),
                                    NativePath(toName));
}

bool ReplaceEntryBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                         const HeldFolder& toFolder, const std::u16string& toName) {
    if (CallRefusedIn(SysCall::MoveEntry, fromFolder, fromName, toFolder, toName)) return false;
    // renameat refuses a folder target by itself (EISDIR).
    return renameat(Fd(fromFolder), NativePath(fromName).c_str(), Fd(toFolder),
                    NativePath(toName).c_str()) == 0;
}

bool CopyEntryAsIsBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                          const HeldFolder& toFolder, const std::u16string& toName) {
    if (CallRefusedIn(SysCall::CopyEntry, toFolder, toName, fromFolder, fromName)) return false;
    return CopyAsIsAt(Fd(fromFolder), NativePath(fromName), Fd(toFolder), NativePath(toName));
}

bool CopyFileInto(const std::u16string& sourcePath, const HeldFolder& folder,
                  const std::u16string& name) {
    if (CallRefusedIn(SysCall::CopyEntry, folder, name) || CallRefused(SysCall::Count, sourcePath))
        return false;
    return CopyFileAt(NativePath(sourcePath), Fd(folder), NativePath(name), true);
}

bool DeleteEntryIn(const HeldFolder& folder, const std::u16string& name) {
    if (CallRefusedIn(SysCall::DeleteEntry, folder, name)) return false;
    return unlinkat(Fd(folder), NativePath(name).c_str(), 0) == 0;
}

bool RemoveSubfolderIn(const HeldFolder& folder, const std::u16string& name) {
    if (CallRefusedIn(SysCall::RemoveFolder, folder, name)) return false;
    return unlinkat(Fd(folder), NativePath(name).c_str(), AT_REMOVEDIR) == 0;
}

bool FlushFolder(const HeldFolder& folder) {
    if (CallRefused(SysCall::FlushFile, folder.Path())) return false;
    return fsync(Fd(folder)) == 0;
}

bool OneFileUnderTwoNames(const HeldFolder& first, const std::u16string& firstName,
                          const HeldFolder& second, const std::u16string& secondName) {
    if (CallRefusedIn(SysCall::GetIdentity, first, firstName) ||
        CallRefusedIn(SysCall::GetIdentity, second, secondName))
        return false;
    struct stat one, other;
    if (fstatat(Fd(first), NativePath(firstName).c_str(), &one, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(Fd(second), NativePath(secondName).c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISDIR(one.st_mode) || one.st_nlink != 2 || other.st_nlink != 2) return false;
    if (IdentityOfStatus(one).SameAs(IdentityOfStatus(other))) return true;
    // A FUSE file system may make up an inode number per name: one file shows the same kind,
    // size, modification time and bytes under both.
    return (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT) && one.st_size == other.st_size &&
           one.st_mtim.tv_sec == other.st_mtim.tv_sec &&
           one.st_mtim.tv_nsec == other.st_mtim.tv_nsec &&
           SameBytesAt(Fd(first), NativePath(firstName), Fd(second), NativePath(secondName), one);
}

bool EntryIdentityIn(const HeldFolder& folder, const std::u16string& name, FileIdentity& identity) {
    if (CallRefusedIn(SysCall::GetIdentity, folder, name)) return false;
    struct stat status;
    if (fstatat(Fd(folder), NativePath(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    identity = IdentityOfStatus(status);
    return true;
}

bool HeldFolderIdentity(const HeldFolder& folder, FileIdentity& identity) {
    if (CallRefused(SysCall::GetIdentity, folder.Path())) return false;
    struct stat status;
    if (fstat(Fd(folder), &status) != 0) return false;
    identity = IdentityOfStatus(status);
    return true;
}

} // namespace fw
