#include "fs/file_ops.h"

#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

bool MakeWritable(const std::u16string& path) {
    uint32_t attributes = GetAttributes(path);
    if (attributes == kInvalidAttributes) return false;
    if ((attributes & kAttrReadOnly) == 0) return true;
    return SetAttributes(path, attributes & ~kAttrReadOnly);
}

bool ForceDelete(const std::u16string& path) {
    if (!MakeWritable(path)) return false;
    return DeleteEntry(path);
}

bool CreateFolderTree(const std::u16string& path) {
    std::u16string folder = WithoutTrailingSeparators(path);
    bool retried = false;
    for (;;) {
        // Creating first and asking only when that meets an entry costs one call
        // for a missing folder, and sees folders beyond the status query's length
        // limit.
        if (MakeFolder(folder)) return true;
        ErrorCode error = GetLastErrorCode();
        if (error == kErrorAlreadyExists) {
            if (IsRealFolder(GetAttributes(folder))) return true;
            SetLastErrorCode(error);
            return false;
        }
        if (retried || error != kErrorPathNotFound) return false;
        size_t separator = folder.find_last_of(kPathSeparator);
        if (separator == std::u16string::npos) return false;
        if (!CreateFolderTree(folder.substr(0, separator))) return false;
        retried = true;
    }
}

} // namespace fw
