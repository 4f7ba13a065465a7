// POSIX implementation of the run lock: only POSIX calls live here.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/posix/posix_path.h"
#include "fs/run_lock.h"

namespace fw {

namespace {
int g_lockedFolder = -1;
}

// flock on a descriptor of the folder: every open of the folder is a description of its own,
// so a second run conflicts even in the same process, and the lock goes with the descriptor.
bool TakeRunLock(const std::u16string& folder) {
    ReleaseRunLock();
    if (CallRefused(SysCall::LockFolder, folder)) return false;
    int fd = open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? kErrorSharingViolation : errno;
        close(fd);
        errno = error;
        return false;
    }
    g_lockedFolder = fd;
    return true;
}

void ReleaseRunLock() {
    if (g_lockedFolder < 0) return;
    int saved = errno;
    close(g_lockedFolder);
    g_lockedFolder = -1;
    errno = saved;
}

} // namespace fw
