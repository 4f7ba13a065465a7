// Open handles: the identity of the file one reaches, as GetFileIdentity gives it for a path,
// and closing one without disturbing the last error of a failure before it. Only code that
// needs <windows.h> includes this.
#pragma once

#include <windows.h>

#include "fs/sys.h"

namespace fw {

bool IdentityOfHandle(HANDLE file, FileIdentity& identity);

inline void CloseKeepingError(HANDLE handle) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    ::SetLastError(error);
}

} // namespace fw
