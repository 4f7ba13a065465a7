// POSIX only: what the program reads from a status: the Windows attribute bits it works
// with, and the identity of the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "fs/attributes.h"
#include "fs/sys.h"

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

// The identity of the file a status describes: its device and inode.
inline FileIdentity IdentityOfStatus(const struct stat& status) {
    FileIdentity identity;
    identity.volume = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    return identity;
}

} // namespace fw
