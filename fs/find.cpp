#include "fs/find.h"

#include "fs/platform.h"
#include "fs/sys.h"

namespace fw {

namespace {
// The class library's finder refuses patterns (and their full forms) above this length.
constexpr size_t kMaxPatternLength = 259;
} // namespace

FolderFind::~FolderFind() { CloseFolderFind(*this); }

bool StartFolderFind(FolderFind& find, const std::u16string& folder) {
    CloseFolderFind(find);
    std::u16string pattern = folder + kPathSeparator + u"*.*";
    if (pattern.size() > kMaxPatternLength) return false;
    std::u16string fullPattern;
    if (!GetFullPathForm(pattern, fullPattern) || fullPattern.size() > kMaxPatternLength)
        return false;
    FindEntry first;
    void* handle = nullptr;
    if (!FindFirst(pattern, handle, first)) return false;
    find.handle = handle;
    find.folderFullForm = fullPattern.substr(0, fullPattern.find_last_of(kPathSeparator) + 1);
    // The first entry is handed out by the first NextFolderEntry call.
    find.pending = std::move(first);
    find.hasPending = true;
    return true;
}

bool NextFolderEntry(FolderFind& find, FindEntry& entry) {
    if (find.handle == nullptr) return false;
    if (find.hasPending) {
        entry = std::move(find.pending);
        find.hasPending = false;
    } else if (!FindNext(find.handle, entry)) {
        return false;
    }
    // Assigned in place: an entry reused from one call to the next keeps its memory.
    entry.path.assign(find.folderFullForm).append(entry.name);
    return true;
}

void CloseFolderFind(FolderFind& find) {
    if (find.handle != nullptr) FindClose(find.handle);
    find.handle = nullptr;
    find.hasPending = false;
}

} // namespace fw
