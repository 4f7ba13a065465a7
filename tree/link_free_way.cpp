/*
 * Goes down a path from the root, reading each folder's attributes afresh, until a link, a
 * non-folder or a missing part settles the answer.
 */
#include "tree/link_free_way.h"

#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

bool WayIsFreeOfLinks(const std::u16string& path, size_t rootLength) {
    // For /r/a/b.txt with rootLength 2, only /r/a is checked.
    for (size_t end = path.find(kPathSeparator, rootLength + 1); end != std::u16string::npos;
         end = path.find(kPathSeparator, end + 1)) {
        const uint32_t attributes = GetAttributes(path.substr(0, end));
        if (attributes == kInvalidAttributes) return true;
        if ((attributes & kAttrDirectory) == 0 || (attributes & kAttrReparsePoint) != 0)
            return false;
    }
    return true;
}

} // namespace fw
