#include "tree/folder_flush.h"

#include "core/error_report.h"
#include "fs/platform.h"

namespace fw {

bool FlushFolderOrReport(const HeldFolder& folder) {
    if (FlushFolder(folder)) return true;
    ReportLastError(kErrorAccessDenied, u"flushing the folder " + QuotedPath(folder.Path()));
    return false;
}

bool FlushFoldersMadeBelow(const HeldFolder& base, const std::u16string& relativeFolder,
                           size_t createdFrom) {
    if (createdFrom == std::u16string::npos) return true;
    // A made folder's name is in the folder above it: from the one above the first made
    // down to the one above the last.
    size_t end = createdFrom == 0 ? 0 : createdFrom - 1;
    for (;;) {
        HeldFolder holder;
        const HeldFolder* folder = &base;
        if (end != 0) {
            if (!OpenFolderBelow(base, relativeFolder.substr(0, end), false, holder)) return false;
            folder = &holder;
        }
        if (!FlushFolder(*folder)) return false;
        const size_t next = relativeFolder.find_first_of(kPathSeparator, end == 0 ? 0 : end + 1);
        if (next == std::u16string::npos) return true;
        end = next;
    }
}

} // namespace fw
