// Win32 implementation of the copies of files and entries: only code that needs <windows.h>
// lives here.
#include <windows.h>

#include "fs/call_gate.h"
#include "fs/held_folder.h"
#include "fs/sys.h"
#include "fs/win32/wide.h"
#include "fs/win32/path_calls_win32.h"

#ifndef COPY_FILE_COPY_SYMLINK
#define COPY_FILE_COPY_SYMLINK 0x00000800
#endif
#ifndef COPY_FILE_NO_BUFFERING
#define COPY_FILE_NO_BUFFERING 0x00001000
#endif

namespace fw {

namespace {

bool SameEntry(const std::u16string& a, const std::u16string& b) {
    FileIdentity first, second;
    return GetEntryIdentity(a, first) && GetEntryIdentity(b, second) && first.SameAs(second);
}

// Removes what a failed copy may have left, keeping the copy's error.
void RemoveLeftover(const std::u16string& to) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        ::DeleteFileW(Wide(CallPathOf(to)));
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
        if (!::DeleteFileW(Wide(CallPathOf(to)))) {
            DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) return false;
        }
    }
    if (::CopyFileW(Wide(CallPathOf(from)), Wide(CallPathOf(to)), TRUE)) return true;
    RemoveLeftover(to);
    return false;
}

// The held folders' paths can reach only them: they are held without delete sharing.

bool CopyFileInto(const std::u16string& sourcePath, const HeldFolder& folder,
                  const std::u16string& name) {
    return CopyEntry(sourcePath, folder.PathOf(name), false);
}

bool CopyEntryAsIsBetween(const HeldFolder& fromFolder, const std::u16string& fromName,
                          const HeldFolder& toFolder, const std::u16string& toName) {
    const std::u16string from = fromFolder.PathOf(fromName), to = toFolder.PathOf(toName);
    if (CallRefused(SysCall::CopyEntry, to, from)) return false;
    // Unbuffered, the copy's bytes are on the disk when the call returns: a copy may stand in
    // for a file that is replaced next (fs/held_folder.h).
    if (::CopyFileExW(Wide(CallPathOf(from)), Wide(CallPathOf(to)), nullptr, nullptr, nullptr,
                      COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK | COPY_FILE_NO_BUFFERING))
        return true;
    RemoveLeftover(to);
    return false;
}

} // namespace fw
