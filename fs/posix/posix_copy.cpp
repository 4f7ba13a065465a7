// POSIX implementation of copying an entry as it is: only generic POSIX calls live here.
#include "fs/posix/posix_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace fw {

bool CopyOpenFileAt(int source, const struct stat& sourceStatus, int toFd, const std::string& to) {
    int target = openat(toFd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    if (target < 0) return false;
    bool copied = CopyContents(source, target) && fchmod(target, sourceStatus.st_mode & 07777) == 0;
    if (copied) {
        struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
        futimens(target, times);
        // A copy stands in for its source: a backup for the file replaced next, a file moved
        // between file systems for the source removed next.
        copied = fsync(target) == 0;
    }
    if (close(target) != 0) copied = false;
    if (!copied) {
        ErrnoKeeper keep;
        unlinkat(toFd, to.c_str(), 0);
    }
    return copied;
}

bool CopyFileAt(const std::string& from, int toFd, const std::string& to, bool replace) {
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    struct stat sourceStatus;
    struct stat targetStatus;
    bool copied = false;
    if (fstat(source, &sourceStatus) != 0) {
        // errno set by fstat
    } else if (S_ISDIR(sourceStatus.st_mode)) {
        errno = EISDIR;
    } else if (replace && fstatat(toFd, to.c_str(), &targetStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
               targetStatus.st_dev == sourceStatus.st_dev &&
               targetStatus.st_ino == sourceStatus.st_ino) {
        // Replacing the target would destroy the source: refused, as Windows does.
        errno = EBUSY;
    } else if (replace && unlinkat(toFd, to.c_str(), 0) != 0 && errno != ENOENT) {
        // errno set by unlinkat: a folder, or a file that may not be removed
    } else {
        // Whatever stood at the target is gone; the copy is created afresh, so it can neither
        // follow a link planted there nor truncate a file linked elsewhere.
        copied = CopyOpenFileAt(source, sourceStatus, toFd, to);
    }
    ErrnoKeeper keep;
    close(source);
    return copied;
}

bool CopyAsIsAt(int fromFd, const std::string& from, int toFd, const std::string& to) {
    struct stat status;
    if (fstatat(fromFd, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(status.st_mode)) {
        std::vector<char> target(static_cast<size_t>(status.st_size) + PATH_MAX + 1);
        ssize_t length = readlinkat(fromFd, from.c_str(), target.data(), target.size() - 1);
        if (length < 0) return false;
        target[static_cast<size_t>(length)] = '\0';
        return symlinkat(target.data(), toFd, to.c_str()) == 0;
    }
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    int source = openat(fromFd, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return false;
    const bool copied = fstat(source, &status) == 0 && CopyOpenFileAt(source, status, toFd, to);
    ErrnoKeeper keep;
    close(source);
    return copied;
}

} // namespace fw
