#include "tree/run_root.h"

#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

bool HoldRootFolder(const std::u16string& fullForm, HeldFolder& held) {
    // The top of the POSIX tree and a drive's root keep their separator here.
    std::u16string path = fullForm;
    if (path.empty() || path.back() == u':') path += kPathSeparator;
    return OpenRootFolder(path, held);
}

bool IsTopOfFileTree(const HeldFolder& held) {
    if (kPathsHaveDrives) return false;
    FileIdentity self, above, top;
    if (!HeldFolderIdentity(held, self)) return false;
    // The top's ".." is itself; the same folder mounted elsewhere again (a bind mount) has
    // another "..", but is the top all the same.
    return (EntryIdentityIn(held, u"..", above) && self.SameAs(above)) ||
           (GetFileIdentity(u"/", top) && self.SameAs(top));
}

} // namespace fw
