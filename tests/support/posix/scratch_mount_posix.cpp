// POSIX half of the test support for a mounted scratch file system: mount(2), Linux only.
#include "tests/support/scratch_mount.h"

#include <cerrno>
#include <cstring>

#include "fs/utf8.h"

#if defined(__linux__)
#include <sys/mount.h>
#endif

namespace fwtest {

ScratchMount::ScratchMount(const std::u16string& path) : path_(fw::Utf16ToUtf8(path)) {
#if defined(__linux__)
    mounted_ = mount("fernwick-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0;
    if (!mounted_) whyNot_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
#else
    whyNot_ = "mounting a tmpfs is only done on Linux";
#endif
}

ScratchMount::~ScratchMount() {
#if defined(__linux__)
    // Detached: a test that failed with a descriptor still open cannot keep it mounted.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
#endif
}

} // namespace fwtest
