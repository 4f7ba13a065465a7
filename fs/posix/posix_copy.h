// POSIX only: copying a file's bytes between descriptors, shared by the POSIX implementation
// files that copy files.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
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

} // namespace fw
