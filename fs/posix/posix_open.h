// POSIX only: opening one of the run's own files in a folder as a regular file and nothing
// else, shared by the POSIX implementation files that open them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fs/posix/posix_copy.h"

namespace fw {

// The code an open of a regular file only leaves for what stands at the name instead: ELOOP
// for a link (as O_NOFOLLOW gives it), EISDIR for a folder, EINVAL for a pipe, device or
// socket.
inline int NotRegularFileError(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return ELOOP;
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

// Opens the name in the folder (access: O_RDONLY or O_RDWR, with O_CREAT to make a missing
// file) as a regular file only: what stands there is looked at first, so a device or pipe is
// never opened; the open follows no link and does not block (a pipe put there meanwhile
// cannot hold the run up), and what it opened is checked again. The descriptor is left
// blocking. -1 with errno on failure.
inline int OpenRegularFileAt(int folder, const std::string& name, int access, mode_t mode = 0666) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(status.st_mode)) {
            errno = NotRegularFileError(status);
            return -1;
        }
    } else if (errno != ENOENT || (access & O_CREAT) == 0) {
        return -1;
    }
    const int fd = openat(folder, name.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    const bool statusRead = fstat(fd, &status) == 0;
    if (!statusRead || !S_ISREG(status.st_mode)) {
        ErrnoKeeper keep;
        if (statusRead) keep.saved = NotRegularFileError(status);
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace fw
