// POSIX only: copying a file's bytes between descriptors, shared by the POSIX implementation
// files that copy files.
#pragma once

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
