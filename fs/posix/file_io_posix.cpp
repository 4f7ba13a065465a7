// POSIX implementation of whole-file and in-place byte I/O: only POSIX file calls live here.
#include "fs/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/call_gate.h"
#include "fs/posix/posix_path.h"

namespace fw {

namespace {

void FillStamp(const struct stat& status, FileStamp& stamp) {
    stamp.volume = static_cast<uint64_t>(status.st_dev);
    stamp.index = static_cast<uint64_t>(status.st_ino);
    stamp.size = static_cast<uint64_t>(status.st_size);
    stamp.modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                     status.st_mtim.tv_nsec;
}

bool WriteAllAt(int fd, const std::string& bytes, off_t offset, bool append) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = append ? write(fd, bytes.data() + done, bytes.size() - done)
                                 : pwrite(fd, bytes.data() + done, bytes.size() - done,
                                          offset + static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Opens, writes, stamps and closes; the file is always closed before returning.
bool WriteToFile(const std::u16string& path, int flags, const std::string& bytes, off_t offset,
                 FileStamp* stamp) {
    if (CallRefused(SysCall::WriteFile, path)) return false;
    int fd = open(NativePath(path).c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAllAt(fd, bytes, offset, (flags & O_APPEND) != 0);
    struct stat status;
    if (ok && stamp != nullptr) {
        ok = fstat(fd, &status) == 0;
        if (ok) FillStamp(status, *stamp);
    }
    int saved = errno;
    if (close(fd) != 0 && ok) return false;
    errno = saved;
    return ok;
}

} // namespace

bool GetFileStamp(const std::u16string& path, FileStamp& stamp) {
    if (CallRefused(SysCall::GetIdentity, path)) return false;
    struct stat status;
    if (stat(NativePath(path).c_str(), &status) != 0) return false;
    FillStamp(status, stamp);
    return true;
}

bool ReadFileBytes(const std::u16string& path, std::string& bytes, FileStamp* stamp) {
    if (CallRefused(SysCall::ReadFile, path)) return false;
    int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool ok = fstat(fd, &status) == 0;
    bytes.clear();
    if (ok) {
        bytes.reserve(static_cast<size_t>(status.st_size));
        char buffer[1 << 16];
        for (;;) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    if (ok && stamp != nullptr) FillStamp(status, *stamp);
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

bool WriteNewFile(const std::u16string& path, const std::string& bytes, FileStamp* stamp) {
    return WriteToFile(path, O_CREAT | O_TRUNC, bytes, 0, stamp);
}

bool AppendFileBytes(const std::u16string& path, const std::string& bytes, FileStamp* stamp) {
    return WriteToFile(path, O_APPEND, bytes, 0, stamp);
}

bool OverwriteFileBytes(const std::u16string& path, uint64_t offset, const std::string& bytes,
                        FileStamp* stamp) {
    return WriteToFile(path, 0, bytes, static_cast<off_t>(offset), stamp);
}

bool ReplaceFileWith(const std::u16string& source, const std::u16string& target) {
    if (CallRefused(SysCall::ReplaceFile, target, source)) return false;
    return rename(NativePath(source).c_str(), NativePath(target).c_str()) == 0;
}

} // namespace fw
