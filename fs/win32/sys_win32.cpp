// Win32 implementation of the platform calls of sys.h: only code that needs
// <windows.h> lives here.
#include "fs/sys.h"

#include <windows.h>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/reparse_tags.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {

// A 260-character buffer, as the program location asks for.
constexpr DWORD kModulePathBuffer = 260;

// The tag of the reparse point the path names itself, not of where it leads; 0
// when it cannot be read.
DWORD ReparseTagOf(const std::u16string& path) {
    HANDLE file = ::CreateFileW(Wide(path), FILE_READ_ATTRIBUTES,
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

} // namespace

uint32_t GetAttributes(const std::u16string& path) {
    if (CallRefused(SysCall::GetAttributes, path)) return kInvalidAttributes;
    DWORD attributes = ::GetFileAttributesW(Wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !IsLinkReparseTag(ReparseTagOf(path)))
        attributes &= ~FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

bool SetAttributes(const std::u16string& path, uint32_t attributes) {
    if (CallRefused(SysCall::SetAttributes, path)) return false;
    return ::SetFileAttributesW(Wide(path), attributes) != FALSE;
}

bool MoveEntry(const std::u16string& from, const std::u16string& to) {
    if (CallRefused(SysCall::MoveEntry, from, to)) return false;
    return ::MoveFileW(Wide(from), Wide(to)) != FALSE;
}

bool ReplaceEntry(const std::u16string& from, const std::u16string& to) {
    if (CallRefused(SysCall::MoveEntry, from, to)) return false;
    DWORD attributes = ::GetFileAttributesW(Wide(to));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    // MoveFileExW refuses to replace a read-only file.
    bool cleared = attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_READONLY) &&
                   ::SetFileAttributesW(Wide(to), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING)) return true;
    DWORD error = ::GetLastError();
    if (cleared) ::SetFileAttributesW(Wide(to), attributes);
    ::SetLastError(error);
    return false;
}

namespace {

bool SameEntry(const std::u16string& a, const std::u16string& b) {
    FileIdentity first, second;
    return GetEntryIdentity(a, first) && GetEntryIdentity(b, second) && first == second;
}

// Removes what a failed copy may have left, keeping the copy's error.
void RemoveLeftover(const std::u16string& to) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ::DeleteFileW(Wide(to));
    ::SetLastError(error);
}

} // namespace

bool CopyEntry(const std::u16string& from, const std::u16string& to, bool failIfExists) {
    if (CallRefused(SysCall::CopyEntry, to, from)) return false;
    if (!failIfExists) {
        // Replacing the target would destroy the source: refuse, as CopyFileW does.
        if (SameEntry(from, to)) {
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        // The copy is created afresh, so it can neither follow a link standing at
        // the target nor write into a file linked elsewhere.
        if (!::DeleteFileW(Wide(to))) {
            DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) return false;
        }
    }
    if (::CopyFileW(Wide(from), Wide(to), TRUE)) return true;
    RemoveLeftover(to);
    return false;
}

#ifndef COPY_FILE_COPY_SYMLINK
#define COPY_FILE_COPY_SYMLINK 0x00000800
#endif

bool CopyEntryAsIs(const std::u16string& from, const std::u16string& to) {
    if (CallRefused(SysCall::CopyEntry, to, from)) return false;
    if (::CopyFileExW(Wide(from), Wide(to), nullptr, nullptr, nullptr,
                      COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK))
        return true;
    RemoveLeftover(to);
    return false;
}

bool MakeFolder(const std::u16string& path) {
    if (CallRefused(SysCall::MakeFolder, path)) return false;
    return ::CreateDirectoryW(Wide(path), nullptr) != FALSE;
}

bool RemoveFolder(const std::u16string& path) {
    if (CallRefused(SysCall::RemoveFolder, path)) return false;
    return ::RemoveDirectoryW(Wide(path)) != FALSE;
}

bool DeleteEntry(const std::u16string& path) {
    if (CallRefused(SysCall::DeleteEntry, path)) return false;
    return ::DeleteFileW(Wide(path)) != FALSE;
}

bool GetFullPathForm(const std::u16string& path, std::u16string& fullPath) {
    if (CallRefused(SysCall::GetFullPathForm, path)) return false;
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

// No access rights and backup semantics: folders open too, and nothing is
// locked.
bool IdentityOf(const std::u16string& path, DWORD flags, FileIdentity& identity) {
    HANDLE file = ::CreateFileW(Wide(path), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool ok = ::GetFileInformationByHandle(file, &information) != FALSE;
    DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) {
        ::SetLastError(error);
        return false;
    }
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                     information.nFileIndexLow;
    return true;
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
