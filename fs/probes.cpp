#include "fs/probes.h"

#include "fs/attributes.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

bool WithinStatusQueryLimits(const std::u16string& path) {
    if (path.size() >= kMaxPathLength) return false;
    std::u16string fullPath;
    return GetFullPathForm(path, fullPath) && fullPath.size() < kMaxPathLength;
}

bool QueryFileStatus(const std::u16string& path, uint32_t& attributes) {
    if (!WithinStatusQueryLimits(path)) return false;
    // The finder behind the query matches entry names, and no name ends in a separator.
    if (path.empty() || IsPathSeparator(path.back())) return false;
    attributes = GetAttributes(path);
    return attributes != kInvalidAttributes;
}

bool DirectoryExists(const std::u16string& path) {
    std::u16string probe = path;
    if (!probe.empty() && probe.back() == u'\\') probe.pop_back();
    uint32_t attributes;
    return QueryFileStatus(probe, attributes) && (attributes & kAttrDirectory) != 0;
}

bool FileExists(const std::u16string& path) {
    uint32_t attributes;
    return QueryFileStatus(path, attributes) && (attributes & kAttrDirectory) == 0;
}

bool FileExistsIn(const HeldFolder& folder, const std::u16string& name) {
    if (!WithinStatusQueryLimits(folder.PathOf(name))) return false;
    const uint32_t attributes = EntryAttributesIn(folder, name);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) == 0;
}

} // namespace fw
