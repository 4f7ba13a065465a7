/*
 * Deletes a file after clearing its read-only attribute; a failed step ends the sequence with
 * false.
 */
#include "fs/file_ops.h"

#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

bool MakeWritable(const std::u16string& path) {
    uint32_t attributes = GetAttributes(path);
    if (attributes == kInvalidAttributes) return false;
    if ((attributes & kAttrReadOnly) == 0) return true;
    // Other bits are kept: read-only and hidden, 0x3, becomes 0x2.
    return SetAttributes(path, attributes & ~kAttrReadOnly);
}

bool ForceDelete(const std::u16string& path) {
    if (!MakeWritable(path)) return false;
    return DeleteEntry(path);
}

} // namespace fw
