// POSIX implementation of copying an entry as it is: only generic POSIX calls live here.
#include "fs/posix/posix_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace fw {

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
    int target = -1;
    bool copied = fstat(source, &status) == 0;
    if (copied) {
        target = openat(toFd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        copied = target >= 0;
    }
    if (copied) {
        copied = CopyContents(source, target) && fchmod(target, status.st_mode & 07777) == 0;
        if (copied) {
            struct timespec times[2] = {status.st_atim, status.st_mtim};
            futimens(target, times);
        }
        if (close(target) != 0) copied = false;
        if (!copied) {
            ErrnoKeeper keep;
            unlinkat(toFd, to.c_str(), 0);
        }
    }
    ErrnoKeeper keep;
    close(source);
    return copied;
}

} // namespace fw
