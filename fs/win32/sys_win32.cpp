// Win32 implementation of the platform calls of sys.h: only code that needs <windows.h> lives here.
#include "fs/sys.h"

#include <windows.h>

#include "fs/attributes.h"
#include "fs/call_gate.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {

// A 260-character buffer, as the program location asks for.
constexpr DWORD kModulePathBuffer = 260;

} // namespace

uint32_t GetAttributes(const std::u16string& path) {
    if (CallRefused(SysCall::GetAttributes, path)) return kInvalidAttributes;
    return ::GetFileAttributesW(Wide(path));
}

bool SetAttributes(const std::u16string& path, uint32_t attributes) {
    if (CallRefused(SysCall::SetAttributes, path)) return false;
    return ::SetFileAttributesW(Wide(path), attributes) != FALSE;
}

bool MoveEntry(const std::u16string& from, const std::u16string& to) {
    if (CallRefused(SysCall::MoveEntry, from, to)) return false;
    return ::MoveFileW(Wide(from), Wide(to)) != FALSE;
}

// CopyFileW itself refuses to copy a file onto itself (sharing violation or file exists).
bool CopyEntry(const std::u16string& from, const std::u16string& to, bool failIfExists) {
    if (CallRefused(SysCall::CopyEntry, to, from)) return false;
    return ::CopyFileW(Wide(from), Wide(to), failIfExists ? TRUE : FALSE) != FALSE;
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
        DWORD length = ::GetFullPathNameW(Wide(path), static_cast<DWORD>(buffer.size()),
                                          &buffer[0], nullptr);
        if (length == 0) return false;
        // A buffer too small gets the needed size, terminator included, and is left alone.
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

bool GetFileIdentity(const std::u16string& path, FileIdentity& identity) {
    if (CallRefused(SysCall::GetIdentity, path)) return false;
    // No access rights and backup semantics: folders open too, and nothing is locked.
    HANDLE file = ::CreateFileW(Wide(path), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

} // namespace fw
