// POSIX implementation of the run lock: only POSIX calls live here.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fs/call_gate.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/platform_handles.h"
#include "fs/posix/posix_open.h"
#include "fs/posix/posix_path.h"
#include "fs/run_lock.h"

namespace fw {

const char16_t kRunLockName[] = u"~FileList~.lock";

namespace {
int g_lockedFolder = -1;
std::vector<int> g_sharedAbove; // the folders above, each with a shared lock
RunLockHolder g_holder;         // of the lock that stopped the last take

// The folder levels above a path, found as ".." finds them: the root is held in its full
// form, with every link resolved.
std::u16string FolderAbove(const std::u16string& path, size_t levels) {
    std::u16string above = path;
    for (size_t i = 0; i < levels; ++i) {
        const size_t separator = above.find_last_of(u'/');
        above.resize(separator == std::u16string::npos ? 0 : separator);
    }
    return above.empty() ? u"/" : above;
}

// Takes a shared lock on every folder above the held one, up to the top of the tree, found
// through "..", so that a run on a folder inside another run's root, or around it, sees the
// other. Only another run's exclusive lock stops it; a folder that cannot be opened or locked
// for another reason is passed over.
bool TakeSharedLocksAbove(int folder, const std::u16string& path) {
    struct stat current;
    if (fstat(folder, &current) != 0) return true;
    int below = folder;
    for (;;) {
        int above = openat(below, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (above < 0) return true;
        struct stat status;
        if (fstat(above, &status) != 0 ||
            (status.st_dev == current.st_dev && status.st_ino == current.st_ino)) {
            close(above); // the top: its ".." is itself
            return true;
        }
        if (flock(above, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(above);
            g_holder = {RunLockHolder::Place::Above, FolderAbove(path, g_sharedAbove.size() + 1)};
            errno = kErrorSharingViolation;
            return false;
        }
        g_sharedAbove.push_back(above);
        current = status;
        below = above;
    }
}
} // namespace

namespace {

int g_lockFile = -1;       // the lock file, where the folder itself could not be locked
int g_lockFileFolder = -1; // the folder that holds it, for its deletion

// flock on a descriptor of the folder that only the lock uses: every open of the folder is a
// description of its own, so a second run conflicts even in the same process, and the lock
// goes with the descriptor, which is kept. False with kErrorSharingViolation when another run
// holds it.
bool LockFolderItself(int folder, const std::u16string& path) {
    if (CallRefused(SysCall::LockFolder, path)) return false;
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ErrnoKeeper keep;
        if (keep.saved == EWOULDBLOCK) keep.saved = kErrorSharingViolation;
        // Runs inside the folder hold it shared; a run on the folder itself, exclusively.
        g_holder.place = flock(fd, LOCK_SH | LOCK_NB) == 0 ? RunLockHolder::Place::Inside
                                                           : RunLockHolder::Place::Folder;
        close(fd);
        return false;
    }
    g_lockedFolder = fd;
    return true;
}

// The codes a lock that another holds fails with.
bool IsHeldByAnother(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

// An exclusive lock on the whole file, of the open file description (so that, as with flock,
// a second run conflicts even in the same process), or flock where the system has no such
// lock. False with EAGAIN, EACCES or EWOULDBLOCK when another run holds it.
bool LockWholeFile(int fd) {
#if defined(F_OFD_SETLK)
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
    if (errno != EINVAL) return false;
#endif
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// The lock file of the folder, opened for writing as a regular file only and locked. It is
// deleted when the lock is dropped; a run that locked a file whose name has meanwhile been
// deleted or taken by another file met a run that was just ending or starting: it is in use.
bool LockRunFile(int folder, const HeldFolder& held) {
    if (CallRefusedIn(SysCall::LockFolder, held, kRunLockName)) return false;
    const std::string name = NativePath(kRunLockName);
    const int fd = OpenRegularFileAt(folder, name, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return false;
    struct stat locked, named;
    if (!LockWholeFile(fd) || fstat(fd, &locked) != 0) {
        ErrnoKeeper keep;
        if (IsHeldByAnother(keep.saved)) keep.saved = kErrorSharingViolation;
        close(fd);
        return false;
    }
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) {
        close(fd);
        errno = kErrorSharingViolation;
        return false;
    }
    g_lockFileFolder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (g_lockFileFolder < 0) {
        ErrnoKeeper keep;
        close(fd);
        return false;
    }
    g_lockFile = fd;
    return true;
}

// True when a run that could not lock the folder itself holds the folder's lock file: a run
// that locked the folder looks, so that the two see each other. The probe's own lock goes
// with its descriptor.
bool RunFileHeldByAnother(int folder) {
    const int fd = OpenRegularFileAt(folder, NativePath(kRunLockName), O_RDWR);
    if (fd < 0) return false;
    const bool held = !LockWholeFile(fd) && IsHeldByAnother(errno);
    close(fd);
    return held;
}

} // namespace

bool TakeRunLockOn(const HeldFolder& folder) {
    ReleaseRunLock();
    g_holder = RunLockHolder();
    const int fd = static_cast<int>(PlatformHandles::Of(folder));
    bool locked = LockFolderItself(fd, folder.Path());
    if (locked) {
        // A run on a file system that could not lock the folder holds the lock file.
        if (RunFileHeldByAnother(fd)) {
            ReleaseRunLock();
            errno = kErrorSharingViolation;
            return false;
        }
    } else if (errno != kErrorSharingViolation) {
        // Only another run's lock stops the run here; a folder that cannot be locked for
        // another reason is locked through its lock file, and a run that cannot lock that
        // either does not run.
        locked = LockRunFile(fd, folder);
    }
    if (!locked) return false;
    if (!TakeSharedLocksAbove(fd, folder.Path())) {
        ReleaseRunLock();
        errno = kErrorSharingViolation;
        return false;
    }
    return true;
}

RunLockHolder LastRunLockHolder() { return g_holder; }

void ReleaseRunLock() {
    int saved = errno;
    if (g_lockFile >= 0) {
        // Deleted while it is still locked, so no run can take a lock on it that the next
        // run would not see.
        unlinkat(g_lockFileFolder, NativePath(kRunLockName).c_str(), 0);
        close(g_lockFile);
        close(g_lockFileFolder);
        g_lockFile = -1;
        g_lockFileFolder = -1;
    }
    if (g_lockedFolder >= 0) close(g_lockedFolder);
    g_lockedFolder = -1;
    for (int above : g_sharedAbove) close(above);
    g_sharedAbove.clear();
    errno = saved;
}

} // namespace fw
