// Win32 implementation of the platform calls of sys.h: only code that needs
// <windows.h> lives here.
#include "fs/sys.h"

#include <windows.h>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/reparse_tags.h"
#include "fs/win32/handle_identity.h"
#include "fs/win32/retry_win32.h"
#include "fs/win32/wide.h"
#include "fs/win32/path_calls_win32.h"

namespace fw {

namespace {

// A 260-character buffer, as the program location asks for.
constexpr DWORD kModulePathBuffer = 260;

// The tag of the reparse point the path names itself, not of where it leads; 0
// when it cannot be read.
DWORD ReparseTagOf(const std::u16string& path) {
    HANDLE file = ::CreateFileW(Wide(CallPathOf(path)), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    FILE_ATTRIBUTE_TAG_INFO information;
    bool ok = ::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &information,
                                             sizeof information) != FALSE;
    ::CloseHandle(file);
    return ok ? information.ReparseTag : 0;
}

bool IsSeparatedPlainly(const std::u16string& path, size_t from) {
    if (path.find(u'/') != std::u16string::npos) return false;
    for (size_t start = from; start < path.size();) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        const size_t length = end - start;
        if (length == 0 && end != path.size()) return false;
        if ((length == 1 && path[start] == u'.') ||
            (length == 2 && path[start] == u'.' && path[start + 1] == u'.'))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::u16string CallPathOf(const std::u16string& path) {
    if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
        if (path.size() > 3 && !IsSeparatedPlainly(path, 3)) return path;
        return u"\\\\?\\" + path;
    }
    // \\server\share\...: neither part empty, and no "\\?\" or "\\.\" already.
    if (path.size() >= 5 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'?' &&
        path[2] != u'.' && path[2] != u'\\' && IsSeparatedPlainly(path, 2)) {
        const size_t share = path.find(u'\\', 2);
        if (share != std::u16string::npos && share + 1 < path.size())
            return u"\\\\?\\UNC" + path.substr(1);
    }
    return path;
}

uint32_t GetAttributes(const std::u16string& path) {
    if (CallRefused(SysCall::GetAttributes, path)) return kInvalidAttributes;
    DWORD attributes = ::GetFileAttributesW(Wide(CallPathOf(path)));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !IsLinkReparseTag(ReparseTagOf(path)))
        attributes &= ~FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

bool SetAttributes(const std::u16string& path, uint32_t attributes) {
    if (CallRefused(SysCall::SetAttributes, path)) return false;
    return ::SetFileAttributesW(Wide(CallPathOf(path)), attributes) != FALSE;
}

bool DeleteEntry(const std::u16string& path) {
    return RetryingTransientFailures(path, [&] {
        if (CallRefused(SysCall::DeleteEntry, path)) return false;
        return ::DeleteFileW(Wide(CallPathOf(path))) != FALSE;
    });
}

bool GetFullPathForm(const std::u16string& path, std::u16string& fullPath) {
    if (CallRefused(SysCall::GetFullPathForm, path)) return false;
    if (CallPathOf(path) != path) {
        fullPath = path;
        return true;
    }
    std::wstring buffer(kModulePathBuffer, L'\0');
    for (;;) {
        DWORD length = ::GetFullPathNameW(Wide(path), static_cast<DWORD>(buffer.size()), &buffer[0],
                                          nullptr);
        if (length == 0) return false;
        // A buffer too small gets the needed size, terminator included, and is left
        // alone.
        if (length < buffer.size()) {
            fullPath = FromWide(buffer.data(), length);
            return true;
        }
        buffer.assign(length, L'\0');
    }
}

std::u16string GetModulePath() {
    wchar_t buffer[kModulePathBuffer];
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, kModulePathBuffer);
    if (length == 0) return std::u16string();
    // A truncated path fills the buffer: 259 characters and the terminator.
    if (length >= kModulePathBuffer) length = kModulePathBuffer - 1;
    return FromWide(buffer, length);
}

bool GetSystemMessage(int32_t code, std::u16string& text) {
    wchar_t* message = nullptr;
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                        FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                    nullptr, static_cast<DWORD>(code), 0,
                                    reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length == 0 || message == nullptr) return false;
    // The text stays as the system wrote it, line end included.
    text = FromWide(message, length);
    ::LocalFree(message);
    return true;
}

namespace {

// The information class FileIdInfo and what it fills in. It exists from Windows 8
// on; on Windows 7 the call fails and the file index serves.
const FILE_INFO_BY_HANDLE_CLASS kFileIdInfoClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct FileIdOfHandle {
    ULONGLONG volumeSerialNumber;
    BYTE fileId[16]; // little-endian
};

} // namespace

// The 128-bit file id with the volume's 64-bit serial where the file system
// gives them (FileIdInfo), else the 64-bit file index with the 32-bit serial:
// the same file always gets the same of the two.
bool IdentityOfHandle(HANDLE file, FileIdentity& identity) {
    FileIdOfHandle id;
    if (::GetFileInformationByHandleEx(file, kFileIdInfoClass, &id, sizeof id)) {
        uint64_t low = 0, high = 0;
        for (int i = 7; i >= 0; --i) low = (low << 8) | id.fileId[i];
        for (int i = 15; i >= 8; --i) high = (high << 8) | id.fileId[i];
        identity.volume = id.volumeSerialNumber;
        identity.index = low;
        identity.indexHigh = high;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(file, &information)) return false;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                     information.nFileIndexLow;
    identity.indexHigh = 0;
    return true;
}

namespace {

// No access rights and backup semantics: folders open too, and nothing is
// locked.
bool IdentityOf(const std::u16string& path, DWORD flags, FileIdentity& identity) {
    HANDLE file = ::CreateFileW(Wide(CallPathOf(path)), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = IdentityOfHandle(file, identity);
    CloseKeepingError(file);
    return ok;
}

} // namespace

bool GetFileIdentity(const std::u16string& path, FileIdentity& identity) {
    if (CallRefused(SysCall::GetIdentity, path)) return false;
    return IdentityOf(path, 0, identity);
}

bool GetEntryIdentity(const std::u16string& path, FileIdentity& identity) {
    if (CallRefused(SysCall::GetIdentity, path)) return false;
    return IdentityOf(path, FILE_FLAG_OPEN_REPARSE_POINT, identity);
}

} // namespace fw
