// POSIX scratch files: O_TMPFILE where the system has it, else a file created
// exclusively and unlinked at once.
#include "fs/platform_handles.h"
#include "fs/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/posix/posix_path.h"

namespace fw {

namespace {

// The scratch file in the folder that base and folder name (base alone where folder is "."),
// with nameHint its name there for the moment it may need one; path is what the file is
// known by.
bool CreateScratchAt(int base, const std::string& folder, const std::string& nameHint,
                     const std::u16string& path, OpenFile& file) {
    int fd = -1;
#if defined(O_TMPFILE)
    fd = openat(base, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without unnamed files says so with one of these; anything
    // else is the folder's own failure.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
#endif
    if (fd < 0) {
        // Only a scratch file of a run cut short in the moment between the two calls
        // below can stand here.
        unlinkat(base, nameHint.c_str(), 0);
        fd = openat(base, nameHint.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0) return false;
        if (unlinkat(base, nameHint.c_str(), 0) != 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
    }
    PlatformHandles::Hold(file, fd, path);
    return true;
}

} // namespace

bool CreateScratchFileIn(const HeldFolder& folder, const std::u16string& nameHint, OpenFile& file) {
    file.Close();
    if (CallRefusedIn(SysCall::OpenFile, folder, nameHint)) return false;
    return CreateScratchAt(static_cast<int>(PlatformHandles::Of(folder)), ".", NativePath(nameHint),
                           folder.PathOf(nameHint), file);
}

} // namespace fw
