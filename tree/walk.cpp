#include "tree/walk.h"

#include <vector>

#include "app/run_state.h"
#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/sys.h"
#include "tree/park.h"
#include "tree/program_copy.h"
#include "tree/restore.h"

namespace fw {

namespace {

// Only real folders are walked into or removed: a link or junction is an entry like a file,
// so the walk never leaves the tree through one.
bool IsWalkableFolder(const FindEntry& entry) {
    return (entry.attributes & kAttrDirectory) != 0 && (entry.attributes & kAttrReparsePoint) == 0;
}

// Removes the subfolders that are empty by now; the platform refuses the others, and failures
// are ignored. The subfolders are those the walk met, so the folder is not enumerated again.
void RemoveEmptySubfolders(const std::vector<std::u16string>& subfolders) {
    for (const std::u16string& subfolder : subfolders) RemoveFolder(subfolder);
}

} // namespace

void ProcessFile(const std::u16string& path, bool parking, int32_t& counter) {
    if (parking)
        ParkFile(path, counter);
    else
        RestoreFile(path);
}

void ProcessFolder(const std::u16string& folder, bool parking, int32_t& counter) {
    const RunState& run = Run();
    std::vector<std::u16string> subfolders;
    {
        FolderFind find;
        if (StartFolderFind(find, folder)) {
            FindEntry entry;
            // A test run stops at the first localized name, in every level on its way back up.
            while (!(run.TestMode && run.LocalizedNameFound) && NextFolderEntry(find, entry)) {
                if (IsDotOrDotDot(entry.name)) continue;
                if (IsWalkableFolder(entry)) {
                    ProcessFolder(entry.path, parking, counter);
                    if (parking) subfolders.push_back(std::move(entry.path));
                } else
                    ProcessFile(entry.path, parking, counter);
            }
        }
    }
    if (run.TestMode) return;
    if (parking) {
        RemoveEmptySubfolders(subfolders);
        CopyProgramIntoRoot();
    } else {
        DeleteRunFilesWhenListIsEmpty();
    }
}

} // namespace fw
