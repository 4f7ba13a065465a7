// Byte I/O for the run's own files in the root folder: whole files, and the name list
// through one handle held for a run. Every file is reached by its name in a held folder
// (held_folder.h).
#pragma once

#include <cstdint>
#include <string>

#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

class HeldFolder;

// What identifies one state of a file: a change by another writer changes one
// of these.
struct FileStamp {
    FileIdentity identity; // which file, as EntryIdentityIn gives it
    uint64_t size = 0;
    int64_t modified = 0; // platform ticks, compared only for equality
    bool operator==(const FileStamp& o) const {
        return identity.volume == o.identity.volume && identity.index == o.identity.index &&
               identity.indexHigh == o.identity.indexHigh && size == o.size &&
               modified == o.modified;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// The stamp of the file a name reaches (a final link is followed, as opening it would).
bool GetFileStampIn(const HeldFolder& folder, const std::u16string& name, FileStamp& stamp);

// Reads the whole file; the stamp describes the state that was read. Only a regular file is
// read: a link at the name is refused, never followed, and so is a folder, pipe or device,
// which is never waited for. A file of more than maxBytes is refused unread (EFBIG;
// ERROR_FILE_TOO_LARGE).
bool ReadFileBytesIn(const HeldFolder& folder, const std::u16string& name, std::string& bytes,
                     FileStamp* stamp, uint64_t maxBytes = UINT64_MAX);

// Replaces target by source in one step (rename over the target); a link at the target is
// replaced itself. On Windows the target's attributes pass to the file that replaces it, and
// a read-only target is replaced too.
bool ReplaceFileIn(const HeldFolder& folder, const std::u16string& sourceName,
                   const std::u16string& targetName);

// One open file, read and written by offset. Only fs/ knows what the handle is;
// the file is closed when the object goes.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile() { Close(); }
    OpenFile(OpenFile&& other) noexcept { *this = static_cast<OpenFile&&>(other); }
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool IsOpen() const { return handle_ != kClosed; }
    const std::u16string& Path() const { return path_; }
    // Closing reports nothing: the writes before it have reported their own
    // failures.
    void Close();

private:
    friend struct PlatformHandles; // fs/platform_handles.h
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed; // the file's descriptor (POSIX) or handle (Windows)
    std::u16string path_;
    ErrorCode writeRefusal_ = 0; // opened for reading only: every write fails with this
};

// Opens an existing regular file for reading and writing, or for reading only when writing
// is not allowed. A symbolic link, junction or other name-surrogate reparse point at the name
// is refused, never followed; so is a folder, device or pipe, which is never waited for (on
// POSIX the open does not block, and a device or pipe found at the name is not opened at
// all). The file's Path() is the folder's path and the name.
bool OpenFileIn(const HeldFolder& folder, const std::u16string& name, OpenFile& file);

// Creates a new file for reading and writing; fails when anything, a link
// included, already has the name (O_EXCL, CREATE_NEW).
bool CreateFileIn(const HeldFolder& folder, const std::u16string& name, OpenFile& file);

// The file's whole content, read from its start.
bool ReadWholeFile(OpenFile& file, std::string& bytes);

// Up to size bytes from the offset on; fewer where the file ends sooner.
bool ReadFileAt(OpenFile& file, uint64_t offset, size_t size, std::string& bytes);

// Writes all the bytes at the offset. A failure may leave part of them written.
bool WriteFileAt(OpenFile& file, uint64_t offset, const std::string& bytes);

// Writes the bytes at end, the file's size; a write that fails part-way is cut
// back to end. The error left is the write's own, never that of the cut.
bool AppendFileAt(OpenFile& file, uint64_t end, const std::string& bytes);

// Writes the bytes over previous, which the file holds at the offset; a write
// that fails part-way puts previous back. The error left is the write's own.
bool OverwriteFileAt(OpenFile& file, uint64_t offset, const std::string& bytes,
                     const std::string& previous);

// Sets the file's size (ftruncate; SetEndOfFile).
bool CutFileAt(OpenFile& file, uint64_t size);

// Waits until the file's data is on the disk (fsync; FlushFileBuffers).
bool FlushFile(OpenFile& file);

} // namespace fw
