// POSIX scratch files: O_TMPFILE where the system has it, else a file created
// exclusively and unlinked at once.
#include "fs/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fs/call_gate.h"
#include "fs/platform.h"
#include "fs/posix/posix_path.h"

namespace fw {

bool CreateScratchFile(const std::u16string& folder, const std::u16string& nameHint,
                       OpenFile& file) {
    file.Close();
    const std::u16string path = folder + kPathSeparator + nameHint;
    if (CallRefused(SysCall::OpenFile, path)) return false;
    int fd = -1;
#if defined(O_TMPFILE)
    fd = open(NativePath(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without unnamed files says so with one of these; anything
    // else is the folder's own failure.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
#endif
    if (fd < 0) {
        const std::string native = NativePath(path);
        // Only a scratch file of a run cut short in the moment between the two calls
        // below can stand here.
        unlink(native.c_str());
        fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        if (unlink(native.c_str()) != 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
    }
    file.handle_ = fd;
    file.path_ = path;
    return true;
}

} // namespace fw
