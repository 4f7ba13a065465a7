// POSIX only: copying a file's bytes between descriptors, shared by the POSIX implementation
// files that copy files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace fw {

// Writes all the bytes, going on after an interrupted or short write.
inline bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies everything from the read position of one descriptor to the other.
inline bool CopyContents(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) return false;
    }
}

// Copies an open regular file into a new file to, created exclusively without following a
// link at the name, with the source's permissions and times, and on the disk (fsync) when the
// call returns. A copy cut short is removed.
bool CopyOpenFileAt(int source, const struct stat& sourceStatus, int toFd, const std::string& to);

// Copies the file at the path from (a link there is followed, as opening it would) to the name
// to. With replace, a file or link standing at to is removed first, never written through,
// and a to that is the source itself is refused (EBUSY); without it, anything at to is an
// error. A folder is never copied (EISDIR).
bool CopyFileAt(const std::string& from, int toFd, const std::string& to, bool replace);

// Copies the entry from as it is to the name to, which nothing may have yet: a link as the
// link, a regular file with its contents, permissions and times; anything else is refused
// (EISDIR, EINVAL). A copy cut short is removed. Names are relative to the descriptors
// (AT_FDCWD for paths).
bool CopyAsIsAt(int fromFd, const std::string& from, int toFd, const std::string& to);

// Keeps errno of a failure across the clean-up calls that follow it.
struct ErrnoKeeper {
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};

} // namespace fw
