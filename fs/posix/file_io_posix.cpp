// POSIX implementation of whole-file and in-place byte I/O: only POSIX file
// calls live here.
#include "fs/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "fs/call_gate.h"
#include "fs/fault_injection.h"
#include "fs/held_folder.h"
#include "fs/platform_handles.h"
#include "fs/posix/posix_copy.h"
#include "fs/posix/posix_open.h"
#include "fs/posix/posix_path.h"
#include "fs/posix/posix_status.h"

namespace fw {

namespace {

void FillStamp(const struct stat& status, FileStamp& stamp) {
    stamp.identity = IdentityOfStatus(status);
    stamp.size = static_cast<uint64_t>(status.st_size);
    // Nanoseconds since the epoch in one number: 2 s and 5 ns become 2000000005.
    stamp.modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                     status.st_mtim.tv_nsec;
}

// Writes at the offset, storing only what an injected short write lets through.
bool WriteAllAt(int fd, const std::u16string& path, const std::string& bytes, uint64_t offset) {
    ErrorCode injected = 0;
    // With 10 bytes and a limit of 4, the first 4 reach the file and the injected error is
    // reported after them, as when a disk fills up part-way.
    const uint64_t limit = BytesStoredBeforeFault(path, bytes.size(), injected);
    uint64_t done = 0;
    while (done < limit) {
        ssize_t written = pwrite(fd, bytes.data() + done, static_cast<size_t>(limit - done),
                                 static_cast<off_t>(offset + done));
        // A signal that arrives before anything was written is no failure; the same range is tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied; going round again could loop
            // forever.
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<uint64_t>(written);
    }
    if (injected != 0) {
        SetLastErrorCode(injected);
        return false;
    }
    return true;
}

bool StampOf(int fd, FileStamp* stamp) {
    // A caller that wants no stamp passes null, which counts as success.
    if (stamp == nullptr) return true;
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    FillStamp(status, *stamp);
    return true;
}

// The descriptor of a held folder, the base of the *at calls.
int FolderFd(const HeldFolder& folder) { return static_cast<int>(PlatformHandles::Of(folder)); }

bool StampAt(int base, const std::string& name, FileStamp& stamp) {
    struct stat status;
    if (fstatat(base, name.c_str(), &status, 0) != 0) return false;
    FillStamp(status, stamp);
    return true;
}

bool ReadBytesAt(int base, const std::string& name, const std::u16string& path, std::string& bytes,
                 FileStamp* stamp, uint64_t maxBytes) {
    int fd = OpenRegularFileAt(base, name, O_RDONLY);
    if (fd < 0) return false;
    OpenFile file;
    // From here the OpenFile owns the descriptor, so each return below closes it, and Close keeps
    // the errno of the failure.
    PlatformHandles::Hold(file, fd, path);
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    // Checked before any memory is taken for the content; a file of exactly maxBytes passes.
    if (static_cast<uint64_t>(status.st_size) > maxBytes) {
        errno = EFBIG;
        return false;
    }
    // The stamp is read after the content and from the same descriptor, so it belongs to the file
    // that was read even if its name has meanwhile passed to another.
    return ReadWholeFile(file, bytes) && StampOf(fd, stamp);
}

// Tries for reading and writing first and falls back to reading only when writing is what the
// system refuses. The file then opens successfully, and the refusal is kept for WriteFileAt and
// CutFileAt to fail with.
bool OpenNoFollowAt(int base, const std::string& name, const std::u16string& path, OpenFile& file) {
    ErrorCode refusal = 0;
    int fd = OpenRegularFileAt(base, name, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // Saved before the second open, which may overwrite errno.
        refusal = errno;
        fd = OpenRegularFileAt(base, name, O_RDONLY);
    }
    if (fd < 0) return false;
    PlatformHandles::Hold(file, fd, path, refusal);
    return true;
}

bool CreateExclusiveAt(int base, const std::string& name, const std::u16string& path,
                       OpenFile& file) {
    // O_EXCL makes this fail with EEXIST when anything has the name, even a dangling link. The
    // mode 0666 is narrowed by the process's umask.
    int fd = openat(base, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    PlatformHandles::Hold(file, fd, path);
    return true;
}

} // namespace

bool GetFileStampIn(const HeldFolder& folder, const std::u16string& name, FileStamp& stamp) {
    if (CallRefusedIn(SysCall::GetIdentity, folder, name)) return false;
    return StampAt(FolderFd(folder), NativePath(name), stamp);
}

bool ReadFileBytesIn(const HeldFolder& folder, const std::u16string& name, std::string& bytes,
                     FileStamp* stamp, uint64_t maxBytes) {
    if (CallRefusedIn(SysCall::OpenFile, folder, name)) return false;
    return ReadBytesAt(FolderFd(folder), NativePath(name), folder.PathOf(name), bytes, stamp,
                       maxBytes);
}

bool ReplaceFileIn(const HeldFolder& folder, const std::u16string& sourceName,
                   const std::u16string& targetName) {
    // The target is passed first, so an injected fault is matched by the path of the file being
    // replaced, not by that of its source.
    if (CallRefusedIn(SysCall::ReplaceFile, folder, targetName, folder, sourceName)) return false;
    // A rename within one folder is atomic: whoever opens the target name gets the old file or the
    // new one, never a mixture.
    return renameat(FolderFd(folder), NativePath(sourceName).c_str(), FolderFd(folder),
                    NativePath(targetName).c_str()) == 0;
}

void OpenFile::Close() {
    if (handle_ == kClosed) return;
    // Files are also closed on the way out of failed calls, whose callers still have to read the
    // errno of the failure itself.
    int saved = errno;
    close(static_cast<int>(handle_));
    errno = saved;
    handle_ = kClosed;
    path_.clear();
    writeRefusal_ = 0;
}

bool OpenFileIn(const HeldFolder& folder, const std::u16string& name, OpenFile& file) {
    // Hold overwrites the handle without closing it, so an earlier file must go first. It also
    // leaves the object closed when the call below fails.
    file.Close();
    if (CallRefusedIn(SysCall::OpenFile, folder, name)) return false;
    return OpenNoFollowAt(FolderFd(folder), NativePath(name), folder.PathOf(name), file);
}

bool CreateFileIn(const HeldFolder& folder, const std::u16string& name, OpenFile& file) {
    file.Close();
    if (CallRefusedIn(SysCall::OpenFile, folder, name)) return false;
    return CreateExclusiveAt(FolderFd(folder), NativePath(name), folder.PathOf(name), file);
}

// Reads up to size bytes and succeeds with fewer at the end of the file: 100 bytes asked for at
// offset 950 of a 1000-byte file give 50, and an offset past the end gives none. Callers must look
// at the length of bytes.
bool ReadFileAt(OpenFile& file, uint64_t offset, size_t size, std::string& bytes) {
    bytes.clear();
    if (CallRefused(SysCall::ReadFile, file.Path())) return false;
    const int fd = static_cast<int>(PlatformHandles::Of(file));
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        // pread takes its own offset and leaves the descriptor's position alone, so reads do not
        // depend on earlier ones.
        const ssize_t got = pread(fd, &bytes[done], size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// Reads until the system reports the end, using the size from fstat only as a first guess. If that
// was 10 and the file now has 15 bytes, the first 10 fill the string and the other 5 come through
// the buffer; if it shrank to 6, the string is cut to 6.
bool ReadWholeFile(OpenFile& file, std::string& bytes) {
    bytes.clear();
    if (CallRefused(SysCall::ReadFile, file.Path())) return false;
    const int fd = static_cast<int>(PlatformHandles::Of(file));
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    // Read straight into a string of the file's size: a list of a million entries is tens of
    // megabytes, and no second copy of it is made, also not when lines are appended to it
    // later: the string has room for as much again, which costs no memory until it is used.
    bytes.reserve(2 * static_cast<size_t>(status.st_size));
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    char more[1 << 12];
    for (;;) {
        const bool full = done == bytes.size(); // the file may have grown since fstat
        // Once the string is full, one more read into the small buffer finds the end without
        // enlarging the string for nothing.
        ssize_t got = full ? pread(fd, more, sizeof more, static_cast<off_t>(done))
                           : pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        // Appending keeps the string's size equal to done, so later rounds go on through the
        // buffer.
        if (full) bytes.append(more, static_cast<size_t>(got));
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return true;
}

bool WriteFileAt(OpenFile& file, uint64_t offset, const std::string& bytes) {
    // Fails with the error that the open for writing met, such as EROFS, rather than the EBADF
    // that pwrite would give on a read-only descriptor.
    if (PlatformHandles::WriteRefusal(file) != 0) {
        errno = PlatformHandles::WriteRefusal(file);
        return false;
    }
    return WriteAllAt(static_cast<int>(PlatformHandles::Of(file)), file.Path(), bytes, offset);
}

bool CutFileAt(OpenFile& file, uint64_t size) {
    if (CallRefused(SysCall::CutFile, file.Path())) return false;
    if (PlatformHandles::WriteRefusal(file) != 0) {
        errno = PlatformHandles::WriteRefusal(file);
        return false;
    }
    // A size beyond the present end lengthens the file with zero bytes instead of cutting it.
    return ftruncate(static_cast<int>(PlatformHandles::Of(file)), static_cast<off_t>(size)) == 0;
}

bool FlushFile(OpenFile& file) {
    if (CallRefused(SysCall::FlushFile, file.Path())) return false;
    // Covers the file's content, not its name: a new or renamed file also needs its folder
    // flushed.
    return fsync(static_cast<int>(PlatformHandles::Of(file))) == 0;
}

} // namespace fw
