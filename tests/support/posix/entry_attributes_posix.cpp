// POSIX half of the tests' attribute setter: only POSIX calls live here.
#include <sys/stat.h>

#include "fs/attributes.h"
#include "fs/posix/posix_path.h"
#include "tests/support/entry_calls.h"

namespace fwtest {

bool SetAttributesAt(const std::u16string& path, uint32_t attributes) {
    const std::string native = fw::NativePath(path);
    struct stat status;
    if (lstat(native.c_str(), &status) != 0) return false;
    if (S_ISLNK(status.st_mode)) return true; // a link has no permissions of its own
    mode_t mode = status.st_mode & 07777;
    mode = (attributes & fw::kAttrReadOnly) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                            : (mode | S_IWUSR);
    return chmod(native.c_str(), mode) == 0;
}

} // namespace fwtest
