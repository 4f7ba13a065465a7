// Win32 implementation of the opens relative to a held folder and the acts by handle: only code
// that needs <windows.h> and the native calls of ntdll lives here. NtCreateFile is the one call
// that opens a name relative to a folder's handle; the renaming and deleting information
// classes go through NtSetInformationFile, because Wine's SetFileInformationByHandle refuses
// FileRenameInfo with ERROR_INVALID_PARAMETER.
#include "fs/win32/relative_win32.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "fs/win32/wide.h"

namespace fw {

namespace {

constexpr NTSTATUS kStatusInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr ULONG kObjectDontReparse = 0x00001000; // OBJ_DONT_REPARSE, Windows 10 1803 and later

// Windows before 10 1803 refuses OBJ_DONT_REPARSE as an invalid parameter; it then adds
// nothing, since one part opened with FILE_OPEN_REPARSE_POINT meets no reparse point on its
// way. Remembered once refused.
ULONG g_objectFlags = OBJ_CASE_INSENSITIVE | kObjectDontReparse;

bool SetErrorOf(NTSTATUS status) {
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
}

bool IsOnePlainPart(const std::u16string& name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find(u'\\') == std::u16string::npos && name.size() <= 0x7FFF;
}

ULONG OptionsOf(const RelativeOpen& open) {
    ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
                    FILE_OPEN_FOR_BACKUP_INTENT;
    if (open.kind == RelativeOpen::kFolder) options |= FILE_DIRECTORY_FILE;
    if (open.kind == RelativeOpen::kNonFolder) options |= FILE_NON_DIRECTORY_FILE;
    return options;
}

} // namespace

HANDLE OpenRelative(HANDLE folder, const std::u16string& name, const RelativeOpen& open) {
    if (!IsOnePlainPart(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(Wide(name));
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    for (;;) {
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &text, g_objectFlags, folder, nullptr);
        IO_STATUS_BLOCK io;
        HANDLE handle = INVALID_HANDLE_VALUE;
        const NTSTATUS status = ::NtCreateFile(&handle, open.access | SYNCHRONIZE, &attributes, &io,
                                               nullptr, FILE_ATTRIBUTE_NORMAL, open.sharing,
                                               open.disposition, OptionsOf(open), nullptr, 0);
        if (NT_SUCCESS(status)) return handle;
        if (status == kStatusInvalidParameter && (g_objectFlags & kObjectDontReparse) != 0) {
            g_objectFlags &= ~kObjectDontReparse;
            continue;
        }
        SetErrorOf(status);
        return INVALID_HANDLE_VALUE;
    }
}

bool RenameByHandle(HANDLE entry, HANDLE toFolder, const std::u16string& toName, bool replace) {
    if (!IsOnePlainPart(toName)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // FILE_RENAME_INFO has the layout of the native FILE_RENAME_INFORMATION.
    const size_t bytes = toName.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + bytes +
                                      sizeof(wchar_t));
    if (buffer.size() < sizeof(FILE_RENAME_INFO)) buffer.resize(sizeof(FILE_RENAME_INFO));
    auto* information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    information->ReplaceIfExists = replace ? TRUE : FALSE;
    information->RootDirectory = toFolder;
    information->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(information->FileName, toName.data(), bytes);
    IO_STATUS_BLOCK io;
    const NTSTATUS status = ::NtSetInformationFile(entry, &io, information,
                                                   static_cast<ULONG>(buffer.size()),
                                                   FileRenameInformation);
    return NT_SUCCESS(status) || SetErrorOf(status);
}

bool DeleteByHandle(HANDLE entry) {
    BOOLEAN deleteFile = TRUE; // FILE_DISPOSITION_INFORMATION
    IO_STATUS_BLOCK io;
    const NTSTATUS status = ::NtSetInformationFile(entry, &io, &deleteFile, sizeof deleteFile,
                                                   FileDispositionInformation);
    return NT_SUCCESS(status) || SetErrorOf(status);
}

bool RelativeOpensFollowLinks() {
    static const bool underWine = [] {
        const DWORD saved = ::GetLastError();
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        const bool found = ntdll != nullptr &&
                           ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
        ::SetLastError(saved);
        return found;
    }();
    return underWine;
}

} // namespace fw
