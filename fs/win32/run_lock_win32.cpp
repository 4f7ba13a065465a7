// Win32 implementation of the run lock: only code that needs <windows.h> lives here.
#include <windows.h>

#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/run_lock.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {
HANDLE g_lockFile = INVALID_HANDLE_VALUE;
}

// No sharing: a second run's open fails with ERROR_SHARING_VIOLATION. Delete-on-close removes
// the file when the handle closes, also when the process dies; a file left by a machine that
// stopped is opened and removed by the next run. A link planted under the name is opened as
// the link, never followed.
bool TakeRunLock(const std::u16string& folder) {
    ReleaseRunLock();
    std::u16string path = folder;
    if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += u'\\';
    path += u"~FileList~.lock";
    if (CallRefused(SysCall::LockFolder, path)) return false;
    HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    g_lockFile = file;
    return true;
}

void ReleaseRunLock() {
    if (g_lockFile == INVALID_HANDLE_VALUE) return;
    DWORD saved = ::GetLastError();
    ::CloseHandle(g_lockFile);
    g_lockFile = INVALID_HANDLE_VALUE;
    ::SetLastError(saved);
}

} // namespace fw
