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
#include "fs/posix/posix_path.h"
#include "fs/run_lock.h"

namespace fw {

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

// flock on a descriptor of the folder that only the lock uses: every open of the folder is a
// description of its own, so a second run conflicts even in the same process, and the lock
// goes with the descriptor, which is kept.
bool LockFolderDescriptor(int fd, const std::u16string& path) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? kErrorSharingViolation : errno;
        // Runs inside the folder hold it shared; a run on the folder itself, exclusively.
        g_holder.place = flock(fd, LOCK_SH | LOCK_NB) == 0 ? RunLockHolder::Place::Inside
                                                           : RunLockHolder::Place::Folder;
        close(fd);
        errno = error;
        return false;
    }
    g_lockedFolder = fd;
    if (!TakeSharedLocksAbove(fd, path)) {
        ReleaseRunLock();
        errno = kErrorSharingViolation;
        return false;
    }
    return true;
}

} // namespace

bool TakeRunLockOn(const HeldFolder& folder) {
    ReleaseRunLock();
    g_holder = RunLockHolder();
    if (CallRefused(SysCall::LockFolder, folder.Path())) return false;
    int fd = openat(static_cast<int>(PlatformHandles::Of(folder)), ".",
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    return LockFolderDescriptor(fd, folder.Path());
}

RunLockHolder LastRunLockHolder() { return g_holder; }

void ReleaseRunLock() {
    if (g_lockedFolder < 0) return;
    int saved = errno;
    close(g_lockedFolder);
    g_lockedFolder = -1;
    for (int above : g_sharedAbove) close(above);
    g_sharedAbove.clear();
    errno = saved;
}

} // namespace fw
