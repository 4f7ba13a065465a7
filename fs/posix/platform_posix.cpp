// POSIX implementation of the platform facts: only code that needs POSIX headers lives here.
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/posix/posix_path.h"
#include "fs/utf8.h"

namespace fw {

const char16_t kPathSeparator = u'/';
const ErrorCode kErrorFileNotFound = ENOENT;
const ErrorCode kErrorPathNotFound = ENOENT;
const ErrorCode kErrorAlreadyExists = EEXIST;
const ErrorCode kErrorInvalidName = EINVAL;
const ErrorCode kErrorAccessDenied = EACCES;
const ErrorCode kErrorInvalidData = EBADMSG;
const ErrorCode kErrorSharingViolation = EBUSY;
const ErrorCode kErrorFolderNotEmpty = ENOTEMPTY;
const ErrorCode kErrorNotSameDevice = EXDEV;
const ErrorCode kCollidingCodeStatus = 200;
const int kTriesOnSharingFailure = 1;
const bool kPathsHaveDrives = false;

bool PathHasExactNativeForm(const std::u16string& path) { return HasExactUtf8Form(path); }

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // glibc gives the heap's top back once 128 KiB of it are free, and the next folder's
    // enumeration buffer takes it again: a system call and fresh zeroed pages each time.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

bool ResolveFolderLink(const std::u16string& path, std::u16string& folder) {
    if (CallRefused(SysCall::GetFullPathForm, path)) return false;
    std::string native = NativePath(path);
    struct stat status;
    if (lstat(native.c_str(), &status) != 0) return false;
    if (!S_ISLNK(status.st_mode)) {
        errno = EINVAL;
        return false;
    }
    char resolved[PATH_MAX];
    if (realpath(native.c_str(), resolved) == nullptr) return false;
    folder = Utf8ToUtf16(resolved);
    return true;
}

bool IsDiskFullError(ErrorCode code) { return code == ENOSPC || code == EDQUOT; }

ErrorCode GetLastErrorCode() { return errno; }

void SetLastErrorCode(ErrorCode code) { errno = code; }

} // namespace fw
