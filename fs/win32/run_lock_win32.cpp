// Win32 implementation of the run lock: only code that needs <windows.h> lives here.
#include <windows.h>

#include "fs/call_gate.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/run_lock.h"
#include "fs/sys.h"
#include "fs/win32/wide.h"
#include "fs/win32/path_calls_win32.h"

namespace fw {

const char16_t kRunLockName[] = u"~FileList~.lock";

namespace {
HANDLE g_lockFile = INVALID_HANDLE_VALUE;
RunLockHolder g_holder; // of the lock that stopped the last take

std::u16string LockFileOf(const std::u16string& folder) {
    std::u16string path = folder;
    if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += u'\\';
    return path + kRunLockName;
}

// True when a folder above holds the lock file of a run working on it now: this folder is
// inside that run's root. Only the folders' own texts are climbed; a run around this one that
// starts later cannot see this run (Windows has no shared lock on a folder that both can
// take), which the README says.
bool FolderAboveInUse(const std::u16string& folder, std::u16string& holder) {
    std::u16string full;
    if (!GetFullPathForm(folder, full)) return false;
    while (!full.empty() && (full.back() == u'\\' || full.back() == u'/')) full.pop_back();
    for (;;) {
        const size_t separator = full.find_last_of(u"\\/");
        if (separator == std::u16string::npos || separator + 1 >= full.size()) return false;
        full.resize(separator);
        if (full.empty() || full.back() == u'\\') return false;
        HANDLE file = ::CreateFileW(Wide(CallPathOf(LockFileOf(full))), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
            holder = full;
            return true;
        }
        if (full.back() == u':') return false; // the drive's root was the last
    }
}
} // namespace

// No sharing: a second run's open fails with ERROR_SHARING_VIOLATION. Delete-on-close removes
// the file when the handle closes, also when the process dies; a file left by a machine that
// stopped is opened and removed by the next run. A link planted under the name is opened as
// the link, never followed.
bool TakeRunLock(const std::u16string& folder) {
    ReleaseRunLock();
    g_holder = RunLockHolder();
    const std::u16string path = LockFileOf(folder);
    if (CallRefused(SysCall::LockFolder, path)) return false;
    if (FolderAboveInUse(folder, g_holder.folder)) {
        g_holder.place = RunLockHolder::Place::Above;
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    // Only a file of the run's own is opened, and deleted on close: a folder or link someone
    // put under the name stays as it is, and the run does not run.
    const DWORD standing = ::GetFileAttributesW(Wide(CallPathOf(path)));
    if (standing != INVALID_FILE_ATTRIBUTES &&
        (standing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    HANDLE file = ::CreateFileW(Wide(CallPathOf(path)), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    g_lockFile = file;
    return true;
}

bool TakeRunLockOn(const HeldFolder& folder) { return TakeRunLock(folder.Path()); }

RunLockHolder LastRunLockHolder() { return g_holder; }

void ReleaseRunLock() {
    if (g_lockFile == INVALID_HANDLE_VALUE) return;
    DWORD saved = ::GetLastError();
    ::CloseHandle(g_lockFile);
    g_lockFile = INVALID_HANDLE_VALUE;
    ::SetLastError(saved);
}

} // namespace fw
