// POSIX implementation of the platform facts: only code that needs POSIX headers lives here.
#include <cerrno>

#include "fs/platform.h"
#include "fs/utf8.h"

namespace fw {

const char16_t kPathSeparator = u'/';
const ErrorCode kErrorFileNotFound = ENOENT;
const ErrorCode kErrorPathNotFound = ENOENT;
const ErrorCode kErrorAlreadyExists = EEXIST;
const ErrorCode kErrorInvalidName = EINVAL;
const ErrorCode kErrorAccessDenied = EACCES;
const ErrorCode kErrorSharingViolation = EBUSY;
const bool kPathsHaveDrives = false;

bool PathHasExactNativeForm(const std::u16string& path) { return HasExactUtf8Form(path); }

ErrorCode GetLastErrorCode() { return errno; }

void SetLastErrorCode(ErrorCode code) { errno = code; }

bool RunningUnderWine() { return false; }

} // namespace fw
