#include "tree/held_root.h"

namespace fw {

namespace {
HeldFolder& Root() {
    static HeldFolder root;
    return root;
}
} // namespace

bool HoldRoot(const std::u16string& fullForm) {
    // The top of the POSIX tree and a drive's root keep their separator here.
    std::u16string path = fullForm;
    if (path.empty() || path.back() == u':') path += kPathSeparator;
    return OpenRootFolder(path, Root());
}

const HeldFolder& HeldRoot() { return Root(); }

void ReleaseRoot() { Root().Close(); }

} // namespace fw
