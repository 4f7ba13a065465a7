// Virus scanners, search indexers, cloud-sync clients and thumbnailers open files for a moment
// without delete sharing, and a network share drops a session or times out a request now and
// then. A move, replace, delete or open, and the making and removing of a folder, that meets
// such a moment is tried again a few times with a growing pause before its failure counts:
// kTriesOnSharingFailure tries in all, the pauses 25 ms, 50 ms, ... (about 1.1 s together for
// ten). Only code that needs <windows.h> includes this.
#pragma once

#include <windows.h>

#include <string>

#include "fs/platform.h"
#include "fs/sys.h"
#include "fs/win32/wide.h"

namespace fw {

constexpr DWORD kFirstSharingPauseMilliseconds = 25;

// True for a failure that ends by itself: another program's open handle causes it and it ends
// when that program closes the handle, or a network share's session or request failed and
// the next request opens a new one. Access denied counts only for an entry that exists and is
// neither a folder nor read-only: those are refusals no wait can change.
inline bool IsTransientFailure(DWORD error, const std::u16string& path) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_NETNAME_DELETED || error == ERROR_SEM_TIMEOUT ||
        error == ERROR_NETWORK_UNREACHABLE)
        return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = ::GetFileAttributesW(Wide(CallPathOf(path)));
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// Runs call (which returns false with the platform's last error on failure) until it succeeds,
// fails otherwise than by a transient failure, or has been tried kTriesOnSharingFailure
// times; path is the entry whose sharing is in question. The last failure's error is kept.
template <class Call>
bool RetryingTransientFailures(const std::u16string& path, Call call) {
    for (int attempt = 1;; ++attempt) {
        if (call()) return true;
        const DWORD error = ::GetLastError();
        if (attempt == kTriesOnSharingFailure || !IsTransientFailure(error, path)) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(kFirstSharingPauseMilliseconds * static_cast<DWORD>(attempt));
    }
}

} // namespace fw
