// Windows half of the test support for a mounted scratch file system: Windows mounts volumes
// on folders as reparse points, which the walk never enters; no volume is mounted here.
#include "tests/support/scratch_mount.h"

namespace fwtest {

ScratchMount::ScratchMount(const std::u16string&) {
    whyNot_ = "the Windows build mounts no scratch file system";
}

ScratchMount::~ScratchMount() = default;

} // namespace fwtest
