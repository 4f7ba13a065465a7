/*
 * Turns the platform's folder search into entries with full paths, and builds a visitor loop and
 * an exact-name test on that. The search returns an entry as it opens, so StartFolderFindIn parks
 * that one and NextFolderEntry gives it out before asking for more. A FolderFind owns the search
 * and the folder it reads, and closing or destroying it ends both.
 */
#include "fs/find.h"

#include "fs/call_gate.h"
#include "fs/platform.h"

namespace fw {

namespace {

void KeepFirstEntry(FolderFind& find, void* handle, FindEntry& first) {
    find.handle = handle;
    // The first entry is handed out by the first NextFolderEntry call.
    find.pending = std::move(first);
    find.hasPending = true;
    find.error = 0;
}
} // namespace

FolderFind::~FolderFind() { CloseFolderFind(*this); }

bool StartFolderFindIn(FolderFind& find, HeldFolder&& folder) {
    CloseFolderFind(find);
    find.folder = std::move(folder);
    FindEntry first;
    void* handle = nullptr;
    if (!FindFirstIn(find.folder, handle, first)) return false;
    find.folderFullForm = find.folder.Path();
    // A root such as "/" already ends in the separator, so its entry a becomes "/a" and not "//a".
    if (find.folderFullForm.empty() || !IsPathSeparator(find.folderFullForm.back()))
        find.folderFullForm += kPathSeparator;
    KeepFirstEntry(find, handle, first);
    return true;
}

bool NextFolderEntry(FolderFind& find, FindEntry& entry) {
    if (find.handle == nullptr) return false;
    if (find.hasPending) {
        entry = std::move(find.pending);
        find.hasPending = false;
    } else if (!FindNext(find.handle, entry, find.folder.Path())) {
        const ErrorCode error = GetLastErrorCode();
        find.error = error == kErrorNoMoreFiles ? 0 : error;
        // Set again so that the caller finds the code FindNext left, also at the normal end, where
        // find.error is 0.
        SetLastErrorCode(error);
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
    find.folder.Close();
}

bool ListHeldFolder(const HeldFolder& folder, const std::function<bool(const FindEntry&)>& visit) {
    HeldFolder own;
    FolderFind find;
    if (!ReopenHeldFolder(folder, own) || !StartFolderFindIn(find, std::move(own))) return false;
    FindEntry entry;
    // A visitor that stops the listing early is a success, not an error.
    while (NextFolderEntry(find, entry))
        if (!IsDotOrDotDot(entry.name) && !visit(entry)) return true;
    if (find.error == 0) return true;
    SetLastErrorCode(find.error);
    return false;
}

bool FolderListsExactly(const HeldFolder& folder, const std::u16string& name) {
    if (CallRefusedIn(SysCall::FindFirst, folder, name)) return false;
    bool found = false;
    if (!ListHeldFolder(folder, [&](const FindEntry& entry) {
            // Rewritten for each entry; the match ends the listing, so a later name cannot reset
            // it.
            found = entry.name == name;
            return !found;
        }))
        return false;
    if (!found) SetLastErrorCode(kErrorFileNotFound);
    return found;
}

} // namespace fw
