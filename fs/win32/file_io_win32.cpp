// Win32 implementation of whole-file and in-place byte I/O: only code that
// needs <windows.h> lives here.
#include "fs/file_io.h"

#include <windows.h>

#include <algorithm>

#include "fs/call_gate.h"
#include "fs/fault_injection.h"
#include "fs/held_folder.h"
#include "fs/platform_handles.h"
#include "fs/sys.h"
#include "fs/win32/handle_identity.h"
#include "fs/win32/retry_win32.h"
#include "fs/win32/wide.h"
#include "fs/win32/path_calls_win32.h"

namespace fw {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kChunk = 1u << 20;

// What a name-surrogate reparse point (symbolic link, junction) met by a
// profile file's open fails with: the name does not resolve to a file this
// program may write.
constexpr DWORD kRefusedLink = ERROR_CANT_RESOLVE_FILENAME;

// Attributes that pass from a replaced file to the one that replaces it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE OpenShared(const std::u16string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    return ::CreateFileW(Wide(CallPathOf(path)), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

HANDLE HandleOf(const OpenFile& file) {
    return reinterpret_cast<HANDLE>(PlatformHandles::Of(file));
}

bool StampOfHandle(HANDLE file, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!IdentityOfHandle(file, stamp.identity) ||
        !::GetFileInformationByHandle(file, &information))
        return false;
    stamp.size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) |
                 information.nFileSizeLow;
    stamp.modified = static_cast<int64_t>(
        (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    return true;
}

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Writes at the offset, storing only what an injected short write lets through.
bool WriteAllAt(HANDLE file, const std::u16string& path, const std::string& bytes,
                uint64_t offset) {
    ErrorCode injected = 0;
    const uint64_t limit = BytesStoredBeforeFault(path, bytes.size(), injected);
    uint64_t done = 0;
    while (done < limit) {
        DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(limit - done, kChunk));
        DWORD written = 0;
        OVERLAPPED at = At(offset + done);
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, &at)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    if (injected != 0) {
        ::SetLastError(static_cast<DWORD>(injected));
        return false;
    }
    return true;
}

bool SizeOf(HANDLE file, uint64_t& size) {
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(file, &value)) return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool CutAt(HANDLE file, uint64_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// A name-surrogate reparse point opened as itself: a link that a write must not
// go through.
bool IsNameSurrogate(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
               IsReparseTagNameSurrogate(tag.ReparseTag);
    BY_HANDLE_FILE_INFORMATION information;
    return !::GetFileInformationByHandle(file, &information) ||
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A file stored another way (a files-on-demand placeholder, a deduplicated or compressed file)
// gives its data only through the system's reparse processing, which an open of the entry
// itself turns off. Such a file, found by the entry's handle not to be a link, is opened once
// more with that processing, and kept only when the name still leads to the same file; the
// entry's handle is closed either way. Any other file is its entry's handle.
HANDLE WithReparseProcessing(HANDLE entry, const std::u16string& path, DWORD access) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return entry;
    HANDLE data = OpenShared(path, access, OPEN_EXISTING);
    FileIdentity opened, reached;
    const bool same = data != INVALID_HANDLE_VALUE && IdentityOfHandle(entry, opened) &&
                      IdentityOfHandle(data, reached) && opened.SameAs(reached);
    CloseKeepingError(entry);
    if (same) return data;
    if (data != INVALID_HANDLE_VALUE) {
        ::CloseHandle(data);
        ::SetLastError(kRefusedLink); // the name leads elsewhere now
    }
    return INVALID_HANDLE_VALUE;
}

// Opens the run's own file at path for access without following a link at its name, with the
// system's reparse processing where it is no link.
HANDLE OpenOwnFile(const std::u16string& path, DWORD access) {
    HANDLE handle = OpenShared(path, access, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    if (IsNameSurrogate(handle)) {
        ::CloseHandle(handle);
        ::SetLastError(kRefusedLink);
        return INVALID_HANDLE_VALUE;
    }
    return WithReparseProcessing(handle, path, access);
}

} // namespace

bool GetFileStamp(const std::u16string& path, FileStamp& stamp) {
    if (CallRefused(SysCall::GetIdentity, path)) return false;
    HANDLE file = OpenShared(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = StampOfHandle(file, stamp);
    CloseKeepingError(file);
    return ok;
}

bool ReplaceFileWith(const std::u16string& source, const std::u16string& target) {
    return RetryingTransientFailures(target, [&] {
        if (CallRefused(SysCall::ReplaceFile, target, source)) return false;
        const DWORD attributes = ::GetFileAttributesW(Wide(CallPathOf(target)));
        const bool hadAttributes = attributes != INVALID_FILE_ATTRIBUTES;
        // MoveFileExW will not replace a read-only file.
        const bool readOnly = hadAttributes && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly &&
            !::SetFileAttributesW(Wide(CallPathOf(target)), attributes & ~FILE_ATTRIBUTE_READONLY))
            return false;
        if (!::MoveFileExW(Wide(CallPathOf(source)), Wide(CallPathOf(target)),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DWORD error = ::GetLastError();
            if (readOnly) ::SetFileAttributesW(Wide(CallPathOf(target)), attributes);
            ::SetLastError(error);
            return false;
        }
        if (hadAttributes && (attributes & kKeptAttributes) != 0)
            ::SetFileAttributesW(Wide(CallPathOf(target)), attributes & kKeptAttributes);
        return true;
    });
}

// The held forms act through the entry's path text: the folder and every folder on its way
// are held open without delete sharing, so the text can reach only the held folder.

bool GetFileStampIn(const HeldFolder& folder, const std::u16string& name, FileStamp& stamp) {
    return GetFileStamp(folder.PathOf(name), stamp);
}

// A regular file only: the entry itself is opened, a link is refused, and so is what is no
// file on a disk (a device, a pipe); the size is checked before anything is read.
bool ReadFileBytesIn(const HeldFolder& folder, const std::u16string& name, std::string& bytes,
                     FileStamp* stamp, uint64_t maxBytes) {
    const std::u16string path = folder.PathOf(name);
    if (CallRefused(SysCall::OpenFile, path)) return false;
    HANDLE handle = OpenShared(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return false;
    OpenFile file;
    PlatformHandles::Hold(file, reinterpret_cast<intptr_t>(handle), path);
    uint64_t size = 0;
    DWORD refusal = 0;
    if (IsNameSurrogate(handle))
        refusal = kRefusedLink;
    else if (::GetFileType(handle) != FILE_TYPE_DISK)
        refusal = ERROR_INVALID_FUNCTION;
    else if (SizeOf(handle, size) && size > maxBytes)
        refusal = ERROR_FILE_TOO_LARGE;
    if (refusal != 0) {
        ::SetLastError(refusal);
        return false;
    }
    FileStamp read;
    if (!StampOfHandle(handle, read) || !ReadWholeFile(file, bytes)) return false;
    if (stamp != nullptr) *stamp = read;
    return true;
}

bool ReplaceFileIn(const HeldFolder& folder, const std::u16string& sourceName,
                   const std::u16string& targetName) {
    return ReplaceFileWith(folder.PathOf(sourceName), folder.PathOf(targetName));
}

bool OpenFileIn(const HeldFolder& folder, const std::u16string& name, OpenFile& file) {
    return OpenFileNoFollow(folder.PathOf(name), file);
}

bool CreateFileIn(const HeldFolder& folder, const std::u16string& name, OpenFile& file) {
    return CreateFileExclusive(folder.PathOf(name), file);
}

void OpenFile::Close() {
    if (handle_ == kClosed) return;
    CloseKeepingError(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
    path_.clear();
    writeRefusal_ = 0;
}

bool OpenFileNoFollow(const std::u16string& path, OpenFile& file) {
    file.Close();
    DWORD refusal = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool refusedByGate = false;
    RetryingTransientFailures(path, [&] {
        refusedByGate = CallRefused(SysCall::OpenFile, path);
        if (refusedByGate) return false;
        handle = OpenOwnFile(path, GENERIC_READ | GENERIC_WRITE);
        return handle != INVALID_HANDLE_VALUE;
    });
    if (refusedByGate) return false;
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        refusal = ERROR_ACCESS_DENIED; // a read-only list can still be read
        handle = OpenOwnFile(path, GENERIC_READ);
    }
    if (handle == INVALID_HANDLE_VALUE) return false;
    PlatformHandles::Hold(file, reinterpret_cast<intptr_t>(handle), path,
                          static_cast<ErrorCode>(refusal));
    return true;
}

bool CreateFileExclusive(const std::u16string& path, OpenFile& file) {
    file.Close();
    if (CallRefused(SysCall::OpenFile, path)) return false;
    HANDLE handle = OpenShared(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                               FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return false;
    PlatformHandles::Hold(file, reinterpret_cast<intptr_t>(handle), path);
    return true;
}

bool ReadFileAt(OpenFile& file, uint64_t offset, size_t size, std::string& bytes) {
    bytes.clear();
    if (CallRefused(SysCall::ReadFile, file.Path())) return false;
    HANDLE handle = HandleOf(file);
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(size - done, kChunk));
        DWORD got = 0;
        OVERLAPPED at = At(offset + done);
        if (!::ReadFile(handle, &bytes[done], chunk, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

bool ReadWholeFile(OpenFile& file, std::string& bytes) {
    bytes.clear();
    if (CallRefused(SysCall::ReadFile, file.Path())) return false;
    HANDLE handle = HandleOf(file);
    uint64_t size = 0;
    if (!SizeOf(handle, size)) return false;
    // Read straight into a string of the file's size: no second copy of a long list is made,
    // also not when lines are appended to it later: the string has room for as much again,
    // which costs no memory until it is used.
    bytes.reserve(2 * static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(size));
    uint64_t done = 0;
    char more[1 << 12];
    for (;;) {
        const bool full = done == bytes.size(); // the file may have grown since its size was read
        char* into = full ? more : &bytes[static_cast<size_t>(done)];
        DWORD chunk = full ? static_cast<DWORD>(sizeof more)
                           : static_cast<DWORD>(std::min<uint64_t>(bytes.size() - done, kChunk));
        DWORD got = 0;
        OVERLAPPED at = At(done);
        if (!::ReadFile(handle, into, chunk, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        if (full) bytes.append(more, got);
        done += got;
    }
    bytes.resize(static_cast<size_t>(done));
    return true;
}

namespace {

// A file opened for reading only because it is read-only (a list copied from optical media
// or by a tool that keeps attributes) is the run's own once it must change it: its read-only
// attribute is cleared and the same file opened again for writing. False, with the refusal
// the file was opened with, when that cannot be done.
bool MakeWritableForTheRun(OpenFile& file) {
    if (PlatformHandles::WriteRefusal(file) == 0) return true;
    const DWORD refusal = static_cast<DWORD>(PlatformHandles::WriteRefusal(file));
    const std::u16string path = CallPathOf(file.Path());
    const DWORD attributes = ::GetFileAttributesW(Wide(path));
    FileIdentity held, reopened;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        IdentityOfHandle(HandleOf(file), held) &&
        ::SetFileAttributesW(Wide(path), attributes & ~FILE_ATTRIBUTE_READONLY))
        handle = OpenOwnFile(file.Path(), GENERIC_READ | GENERIC_WRITE);
    // Only the file the run read is written: not one that took its name meanwhile.
    if (handle != INVALID_HANDLE_VALUE &&
        (!IdentityOfHandle(handle, reopened) || !held.SameAs(reopened))) {
        ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        ::SetLastError(refusal);
        return false;
    }
    ::CloseHandle(HandleOf(file));
    PlatformHandles::MakeWritable(file, reinterpret_cast<intptr_t>(handle));
    return true;
}

} // namespace

bool WriteFileAt(OpenFile& file, uint64_t offset, const std::string& bytes) {
    if (!MakeWritableForTheRun(file)) return false;
    return WriteAllAt(HandleOf(file), file.Path(), bytes, offset);
}

bool CutFileAt(OpenFile& file, uint64_t size) {
    if (CallRefused(SysCall::CutFile, file.Path())) return false;
    if (!MakeWritableForTheRun(file)) return false;
    return CutAt(HandleOf(file), size);
}

bool FlushFile(OpenFile& file) {
    if (CallRefused(SysCall::FlushFile, file.Path())) return false;
    return ::FlushFileBuffers(HandleOf(file)) != FALSE;
}

} // namespace fw
