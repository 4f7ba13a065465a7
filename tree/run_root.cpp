#include "tree/run_root.h"

namespace fw {

bool HoldRoot(RunRoot& root) {
    // The top of the POSIX tree and a drive's root keep their separator here.
    std::u16string path = root.fullForm;
    if (path.empty() || path.back() == u':') path += kPathSeparator;
    return OpenRootFolder(path, root.held);
}

void ReleaseRoot(RunRoot& root) { root.held.Close(); }

} // namespace fw
