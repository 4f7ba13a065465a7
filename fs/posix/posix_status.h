// POSIX only: the Windows attribute bits the program works with, read from a status.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "fs/attributes.h"

namespace fw {

// A folder, a link (the reparse-point bit) or a file the owner may not write (read-only).
inline uint32_t AttributesOfStatus(const struct stat& status) {
    uint32_t attributes = 0;
    if (S_ISDIR(status.st_mode)) attributes |= kAttrDirectory;
    if (S_ISLNK(status.st_mode))
        attributes |= kAttrReparsePoint;
    else if ((status.st_mode & S_IWUSR) == 0)
        attributes |= kAttrReadOnly;
    return attributes == 0 ? kAttrNormal : attributes;
}

} // namespace fw
