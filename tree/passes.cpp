#include "tree/passes.h"

#include <vector>

#include "core/error_report.h"
#include "core/progress.h"
#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/find.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "namelist/name_list.h"
#include "tree/folder_removal.h"
#include "tree/held_root.h"
#include "tree/park.h"
#include "tree/program_copy.h"
#include "tree/recorded_folders.h"
#include "tree/restore.h"
#include "tree/restore_memory.h"

namespace fw {

namespace {

// Which of a folder's entries a walk handles.
enum class Entries { All, FoldersOnly, FilesOnly };

// A folder the walk could not read whole: the run cannot know what it holds, so
// it says so and cannot end successfully. A test run only keeps the status: its
// output is the digit alone.
void ReportUnreadFolder(ErrorCode code, const std::u16string& step) {
    NoteFolderNotEnumerated();
    if (Run().TestMode) {
        if (!Run().LocalizedNameFound) Run().ExitStatus = code;
        return;
    }
    SetLastErrorCode(code);
    ReportError(code, step);
}

// Walks one held folder; true unless the folder is known to hold something
// still: an entry that stayed, a subfolder that could not be removed, or
// entries the listing could not give. Only such folders are handed to the
// platform for removal, so the tidy-up costs nothing for the many folders that
// stay.
bool WalkFolder(HeldFolder&& folder, bool parking, int32_t& counter, bool isRoot,
                Entries which = Entries::All) {
    const RunState& run = Run();
    bool leftEmpty = true;
    std::vector<std::u16string> emptiedSubfolders;
    FolderFind find;
    if (!StartFolderFindIn(find, std::move(folder))) {
        ReportUnreadFolder(GetLastErrorCode(), u"listing " + PathForReport(find.folder.Path()));
        return false;
    }
    FindEntry entry;
    // A test run stops at the first localized name, in every level on its way
    // back up.
    while (!(run.TestMode && run.LocalizedNameFound) && !WalkInterrupted() &&
           NextFolderEntry(find, entry)) {
        if (IsDotOrDotDot(entry.name)) continue;
        // Only real folders are walked into or removed: a link or junction is an
        // entry like a file, so the walk never leaves the tree through one.
        const bool walkable = IsRealFolder(entry.attributes);
        if (which != Entries::All && walkable != (which == Entries::FoldersOnly)) continue;
        if (!walkable) NoteFileLookedAt();
        if (walkable) {
            // Opened from this folder without following a link: a folder swapped
            // for one since the listing is refused, never walked.
            HeldFolder subfolder;
            if (!OpenSubfolder(find.folder, entry.name, subfolder)) {
                const ErrorCode code = GetLastErrorCode();
                ReportUnreadFolder(IsThroughLinkError(code) ? kErrorInvalidName : code,
                                   u"entering " + PathForReport(entry.path));
                leftEmpty = false;
            } else if (WalkFolder(std::move(subfolder), parking, counter, false)) {
                emptiedSubfolders.push_back(std::move(entry.name));
            } else {
                leftEmpty = false;
            }
        } else if (parking) {
            leftEmpty = ParkFile(find.folder, entry.name, entry.path, counter) && leftEmpty;
        } else {
            RestoreFile(find.folder, entry.name, entry.path, isRoot);
        }
    }
    if (find.error != 0) {
        ReportUnreadFolder(find.error, u"listing " + PathForReport(find.folder.Path()));
        leftEmpty = false;
    }
    if (run.TestMode) return false;
    if (parking) {
        // The subfolders that are empty by now go at the end of the walk, with
        // their records; one that cannot be recorded stays.
        for (const std::u16string& name : emptiedSubfolders)
            leftEmpty = NoteFolderForRemoval(find.folder, name) && leftEmpty;
    } else {
        DeleteRunFilesWhenListIsEmpty();
    }
    return leftEmpty;
}

bool WalkRoot(bool parking, int32_t& counter, Entries which = Entries::All) {
    HeldFolder root;
    // The walk enumerates through a handle of its own; the held root stays for
    // the moves into it.
    if (!OpenRootFolder(HeldRoot().Path(), root)) {
        ReportUnreadFolder(GetLastErrorCode(), u"listing " + PathForReport(HeldRoot().Path()));
        return false;
    }
    return WalkFolder(std::move(root), parking, counter, true, which);
}

// The parking walk. The list is made when the first file is to be parked; a run
// that cannot make it moves no file, and removes no folder and copies no
// program, which both wait for the end of the walk.
void ParkTree(int32_t& counter) {
    StartParkingRun();
    WalkRoot(true, counter);
    FlushParkedFiles();
    if (NameListFailed()) {
        ForgetNotedFolders();
        return;
    }
    RemoveNotedFolders();
    // A list that records nothing is not left behind to make the next run restore.
    if (ListIsEmpty()) DeleteNameList();
    if (Run().Interrupted) return;
    CopyProgramIntoRoot();
    ReportMissingProgramCopy();
}

} // namespace

void ProcessFolder(const std::u16string& folder, bool parking, int32_t& counter) {
    RunState& run = Run();
    if (!HoldRoot(run.RootFolderFullForm.empty() ? folder : run.RootFolderFullForm)) {
        ReportUnreadFolder(GetLastErrorCode(), u"opening the root folder " + folder);
        return;
    }
    if (parking && !run.TestMode) {
        ParkTree(counter);
    } else if (parking || run.TestMode) {
        StartRestoreMemory();
        WalkRoot(parking, counter);
    } else if (StartRestoringRun()) {
        MakeRecordedFolders();
        // Restoring walks the root's subfolders before its files: a placeholder
        // elsewhere that reads as a number waits until the root's own are known.
        WalkRoot(parking, counter, Entries::FoldersOnly);
        WalkRoot(parking, counter, Entries::FilesOnly);
        RestoreRootPlaceholders();
        // A walk cut short by an interrupt has not met every placeholder.
        if (!run.Interrupted) FinishRestoringRun();
    }
    ReleaseRoot();
}

} // namespace fw
