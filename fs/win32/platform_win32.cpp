// Win32 platform facts and the last-error value: only code that needs <windows.h> lives here.
#include "fs/platform.h"

#include <windows.h>

namespace fw {

const char16_t kPathSeparator = u'\\';

const ErrorCode kErrorFileNotFound = ERROR_FILE_NOT_FOUND;
const ErrorCode kErrorPathNotFound = ERROR_PATH_NOT_FOUND;
const ErrorCode kErrorAlreadyExists = ERROR_ALREADY_EXISTS;
const ErrorCode kErrorInvalidName = ERROR_INVALID_NAME;
const ErrorCode kErrorAccessDenied = ERROR_ACCESS_DENIED;
const ErrorCode kErrorInvalidData = ERROR_INVALID_DATA;
const ErrorCode kErrorSharingViolation = ERROR_SHARING_VIOLATION;
const ErrorCode kErrorFolderNotEmpty = ERROR_DIR_NOT_EMPTY;
const ErrorCode kErrorNotSameDevice = ERROR_NOT_SAME_DEVICE;
const ErrorCode kCollidingCodeStatus = 0x20000001;

const int kTriesOnSharingFailure = 10;
const bool kPathsHaveDrives = true;

bool PathHasExactNativeForm(const std::u16string&) { return true; }

// The process heap keeps freed memory for reuse by itself.
void KeepFreedMemoryForReuse() {}

bool ResolveFolderLink(const std::u16string&, std::u16string&) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool IsDiskFullError(ErrorCode code) {
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ||
           code == 1295 /* ERROR_DISK_QUOTA_EXCEEDED */;
}

ErrorCode GetLastErrorCode() { return static_cast<ErrorCode>(::GetLastError()); }

void SetLastErrorCode(ErrorCode code) { ::SetLastError(static_cast<DWORD>(code)); }

} // namespace fw
