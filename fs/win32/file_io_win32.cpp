// Win32 implementation of whole-file and in-place byte I/O: only code that needs <windows.h> lives
// here.
#include "fs/file_io.h"

#include <windows.h>

#include <algorithm>

#include "fs/call_gate.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kChunk = 1u << 20;

HANDLE OpenShared(const std::u16string& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(Wide(path), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// Closes the handle without disturbing the last error of a failure before it.
void CloseKeepingError(HANDLE file) {
    DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
}

bool StampOfHandle(HANDLE file, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(file, &information)) return false;
    stamp.volume = information.dwVolumeSerialNumber;
    stamp.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                  information.nFileIndexLow;
    stamp.size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) |
                 information.nFileSizeLow;
    stamp.modified = static_cast<int64_t>(
        (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

enum class WriteAt { Truncated, End, Offset };

// Opens, writes and closes. The stamp is taken after closing, since some file systems set
// the modification time of a written file only when its handle is closed.
bool WriteToFile(const std::u16string& path, DWORD disposition, WriteAt where, uint64_t offset,
                 const std::string& bytes, FileStamp* stamp) {
    if (CallRefused(SysCall::WriteFile, path)) return false;
    HANDLE file = OpenShared(path, GENERIC_WRITE, disposition);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER position;
    position.QuadPart = where == WriteAt::Offset ? static_cast<LONGLONG>(offset) : 0;
    bool ok = where == WriteAt::Truncated
                  ? ::SetEndOfFile(file) != FALSE
                  : ::SetFilePointerEx(file, position, nullptr,
                                       where == WriteAt::End ? FILE_END : FILE_BEGIN) != FALSE;
    ok = ok && WriteAll(file, bytes);
    if (!ok) {
        CloseKeepingError(file);
        return false;
    }
    if (!::CloseHandle(file)) return false;
    return stamp == nullptr || GetFileStamp(path, *stamp);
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

bool ReadFileBytes(const std::u16string& path, std::string& bytes, FileStamp* stamp) {
    if (CallRefused(SysCall::ReadFile, path)) return false;
    HANDLE file = OpenShared(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    FileStamp read;
    bool ok = StampOfHandle(file, read);
    bytes.clear();
    if (ok) {
        bytes.reserve(static_cast<size_t>(read.size));
        std::string buffer(1 << 16, '\0');
        for (;;) {
            DWORD got = 0;
            if (!::ReadFile(file, &buffer[0], static_cast<DWORD>(buffer.size()), &got, nullptr)) {
                ok = false;
                break;
            }
            if (got == 0) break;
            bytes.append(buffer.data(), got);
        }
    }
    CloseKeepingError(file);
    if (ok && stamp != nullptr) *stamp = read;
    return ok;
}

// Not CREATE_ALWAYS: Windows refuses that on an existing hidden or system file.
bool WriteNewFile(const std::u16string& path, const std::string& bytes, FileStamp* stamp) {
    return WriteToFile(path, OPEN_ALWAYS, WriteAt::Truncated, 0, bytes, stamp);
}

bool AppendFileBytes(const std::u16string& path, const std::string& bytes, FileStamp* stamp) {
    return WriteToFile(path, OPEN_EXISTING, WriteAt::End, 0, bytes, stamp);
}

bool OverwriteFileBytes(const std::u16string& path, uint64_t offset, const std::string& bytes,
                        FileStamp* stamp) {
    return WriteToFile(path, OPEN_EXISTING, WriteAt::Offset, offset, bytes, stamp);
}

bool ReplaceFileWith(const std::u16string& source, const std::u16string& target) {
    if (CallRefused(SysCall::ReplaceFile, target, source)) return false;
    return ::MoveFileExW(Wide(source), Wide(target),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

} // namespace fw
