// Win32 half of the test support for reparse points: only code that needs <windows.h> lives here.
#include "tests/support/reparse_point.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "fs/win32/wide.h"

namespace fw {

bool SetReparsePoint(const std::u16string& path, uint32_t tag) {
    HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The buffer of a Microsoft tag: the tag, the length of the data, two reserved bytes,
    // then the data. Other makers' tags would need a GUID after the header.
    const WORD dataLength = 16;
    std::vector<unsigned char> buffer(8 + dataLength, 0x5A);
    DWORD tagValue = tag;
    WORD reserved = 0;
    memcpy(buffer.data(), &tagValue, sizeof tagValue);
    memcpy(buffer.data() + 4, &dataLength, sizeof dataLength);
    memcpy(buffer.data() + 6, &reserved, sizeof reserved);
    DWORD returned = 0;
    bool ok = ::DeviceIoControl(file, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                static_cast<DWORD>(buffer.size()), nullptr, 0, &returned,
                                nullptr) != FALSE;
    DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) ::SetLastError(error);
    return ok;
}

} // namespace fw
