#include "tree/walk.h"

#include <vector>

#include "core/progress.h"
#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/sys.h"
#include "tree/folder_records.h"
#include "tree/folder_removal.h"
#include "tree/park.h"
#include "tree/program_copy.h"
#include "tree/restore.h"
#include "tree/restore_memory.h"

namespace fw {

namespace {

// Only real folders are walked into or removed: a link or junction is an entry
// like a file, so the walk never leaves the tree through one.
bool IsWalkableFolder(const FindEntry& entry) {
    return (entry.attributes & kAttrDirectory) != 0 && (entry.attributes & kAttrReparsePoint) == 0;
}

// Which of a folder's entries a walk handles.
enum class Entries { All, FoldersOnly, FilesOnly };

// Walks one folder; true unless the folder is known to hold something still: an
// entry that stayed, or a subfolder that could not be removed. Only such
// folders are handed to the platform for removal, so the tidy-up costs nothing
// for the many folders that stay.
bool WalkFolder(const std::u16string& folder, bool parking, int32_t& counter,
                Entries which = Entries::All) {
    const RunState& run = Run();
    bool leftEmpty = true;
    std::vector<std::u16string> emptiedSubfolders;
    {
        FolderFind find;
        if (StartFolderFind(find, folder)) {
            FindEntry entry;
            // A test run stops at the first localized name, in every level on its way
            // back up.
            while (!(run.TestMode && run.LocalizedNameFound) && !WalkInterrupted() &&
                   NextFolderEntry(find, entry)) {
                if (IsDotOrDotDot(entry.name)) continue;
                const bool walkable = IsWalkableFolder(entry);
                if (which != Entries::All && walkable != (which == Entries::FoldersOnly)) continue;
                if (!walkable) NoteFileLookedAt();
                if (walkable) {
                    if (!parking && !run.TestMode) NoteFolderWalked(entry.path);
                    if (WalkFolder(entry.path, parking, counter))
                        emptiedSubfolders.push_back(std::move(entry.path));
                    else
                        leftEmpty = false;
                } else if (parking) {
                    leftEmpty = ParkFile(entry.path, counter) && leftEmpty;
                } else {
                    RestoreFile(entry.path);
                }
            }
        } else if (!parking) {
            NoteFolderNotEnumerated();
        }
    }
    if (run.TestMode) return false;
    if (parking) {
        // The subfolders that are empty by now go at the end of the walk, with
        // their records; one that cannot be recorded stays.
        for (const std::u16string& subfolder : emptiedSubfolders)
            leftEmpty = NoteFolderForRemoval(subfolder) && leftEmpty;
        CopyProgramIntoRoot();
    } else {
        DeleteRunFilesWhenListIsEmpty();
    }
    return leftEmpty;
}

} // namespace

void ProcessFile(const std::u16string& path, bool parking, int32_t& counter) {
    if (parking)
        ParkFile(path, counter);
    else
        RestoreFile(path);
}

void ProcessFolder(const std::u16string& folder, bool parking, int32_t& counter) {
    if (!parking) {
        StartRestoreMemory();
        MakeRecordedFolders();
    }
    if (parking || Run().TestMode) {
        WalkFolder(folder, parking, counter);
    } else {
        // Restoring walks the root's subfolders before its files. The placeholders
        // stand in the root, so by the time they go home every folder the walk can
        // reach is known to be a real folder, and their targets need no status
        // query for links.
        WalkFolder(folder, parking, counter, Entries::FoldersOnly);
        WalkFolder(folder, parking, counter, Entries::FilesOnly);
    }
    if (parking) {
        if (!Run().TestMode) RemoveNotedFolders();
        ReportMissingProgramCopy();
    } else if (!Run().Interrupted) { // a walk cut short has not met every placeholder
        FinishRestoringRun();
    }
}

} // namespace fw
