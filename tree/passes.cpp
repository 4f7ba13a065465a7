#include "tree/passes.h"

#include <vector>

#include "core/error_report.h"
#include "core/exit_status.h"
#include "core/output.h"
#include "core/progress.h"
#include "core/run_state.h"
#include "core/visible_text.h"
#include "fs/attributes.h"
#include "fs/console.h"
#include "fs/find.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "namelist/name_list.h"
#include "tree/folder_removal.h"
#include "tree/park.h"
#include "tree/program_copy.h"
#include "tree/recorded_folders.h"
#include "tree/restore.h"

namespace fw {

namespace {

// Which of a folder's entries a walk handles.
enum class Entries { All, FoldersOnly, FilesOnly };

// One walk of the tree, for one of the two passes.
struct Walk {
    RunContext& run;
    ParkingRun* parking;     // set for the parking pass
    RestoringRun* restoring; // set for the restoring pass (neither: the root was not held)
    Entries which = Entries::All;
    uint64_t volume = 0; // the root's file system, the only one the walk enters
};

// A folder the walk could not read whole: the run cannot know what it holds, so
// it says so and cannot end successfully. A test run only keeps the status: its
// output is the digit alone.
void ReportUnreadFolder(const Walk& walk, ErrorCode code, const std::u16string& step) {
    if (walk.restoring != nullptr) walk.restoring->memory.NoteFolderNotEnumerated();
    RunState& run = Run();
    if (run.TestMode) {
        if (!run.LocalizedNameFound) run.ExitStatus = ExitStatusOfCode(code);
        return;
    }
    SetLastErrorCode(code);
    ReportError(code, step);
}

// A folder on another file system than the root (a mount inside the tree) is
// neither entered nor removed, as a move never crosses file systems: such a tree
// is parked one file system at a time, and the run says so. One whose path holds
// a non-ASCII character keeps that name in the tree: parking reports it as a
// name it could not park.
void PassOverOtherFileSystem(const Walk& walk, const std::u16string& path) {
    RunState& run = Run();
    if (walk.parking != nullptr && HasNonAsciiChar(path, walk.run.root.fullForm.size())) {
        run.LocalizedNameFound = 1;
        ++run.LocalizedNamesSeen;
        if (run.TestMode) return;
        SetLastErrorCode(kErrorNotSameDevice);
        ReportError(kErrorNotSameDevice, DescribeStep(u"parking", path),
                    u"another file system is mounted on the folder; the folder stays in place");
        return;
    }
    if (run.TestMode) return;
    PrintInfo(u"Fernwick: '" + VisibleText(PathForReport(path)) +
              u"' is another file system mounted in the tree: it was not entered. Run the "
              u"program on it to park or restore it.\n");
}

bool WalkFolder(const Walk& walk, HeldFolder&& folder, bool isRoot);

// A folder the walk does not enter because it is a link, junction or mount point (under Wine a
// mounted file system reads as one): what lies below it stays as it is, which the user is told
// so that the summary is not read as covering it. A test run tells only a terminal, as a
// script reads its digit with standard error often merged.
void NoteFolderNotEntered(const FindEntry& entry) {
    if ((entry.attributes & kAttrDirectory) == 0 || (entry.attributes & kAttrReparsePoint) == 0)
        return;
    if (Run().TestMode && !ErrorOutputIsTerminal()) return;
    PrintInfo(u"Fernwick: " + VisibleText(PathForReport(entry.path)) +
              u" is a link, junction or mount point: the run does not enter it, and no name "
              u"below it is looked at or changed.\n");
}

// Walks into a subfolder the listing gave, opened from its folder without
// following a link: a folder swapped for one since the listing is refused, never
// walked. True when the walk left it empty.
bool WalkSubfolder(const Walk& walk, const HeldFolder& parent, const FindEntry& entry) {
    HeldFolder subfolder;
    FileIdentity identity;
    if (!OpenSubfolder(parent, entry.name, subfolder) || !HeldFolderIdentity(subfolder, identity)) {
        const ErrorCode code = GetLastErrorCode();
        ReportUnreadFolder(walk, IsThroughLinkError(code) ? kErrorInvalidName : code,
                           u"entering " + QuotedPath(entry.path));
        return false;
    }
    if (identity.volume != walk.volume) {
        PassOverOtherFileSystem(walk, entry.path);
        return false;
    }
    return WalkFolder(Walk{walk.run, walk.parking, walk.restoring, Entries::All, walk.volume},
                      std::move(subfolder), false);
}

// The end of a folder's walk. Parking notes the subfolders that are empty by now
// for removal at the end of the walk, with their records; one that cannot be
// recorded stays. False when one stays. Restoring lets its list go only at the
// end of the run.
bool TidyFolder(const Walk& walk, const HeldFolder& folder,
                const std::vector<std::u16string>& emptiedSubfolders) {
    if (walk.parking == nullptr) return true;
    bool allNoted = true;
    for (const std::u16string& name : emptiedSubfolders)
        allNoted = NoteFolderForRemoval(*walk.parking, folder, name) && allNoted;
    return allNoted;
}

// Walks one held folder; true unless the folder is known to hold something
// still: an entry that stayed, a subfolder that could not be removed, or
// entries the listing could not give. Only such folders are handed to the
// platform for removal, so the tidy-up costs nothing for the many folders that
// stay.
bool WalkFolder(const Walk& walk, HeldFolder&& folder, bool isRoot) {
    const RunState& run = Run();
    bool leftEmpty = true;
    std::vector<std::u16string> emptiedSubfolders;
    FolderFind find;
    if (!StartFolderFindIn(find, std::move(folder))) {
        ReportUnreadFolder(walk, GetLastErrorCode(), u"listing " + QuotedPath(find.folder.Path()));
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
        // The walk of the root's files alone meets only what the walk of its folders met.
        if (!walkable && walk.which != Entries::FilesOnly) NoteFolderNotEntered(entry);
        if (walk.which != Entries::All && walkable != (walk.which == Entries::FoldersOnly))
            continue;
        if (walkable) {
            if (WalkSubfolder(walk, find.folder, entry))
                emptiedSubfolders.push_back(std::move(entry.name));
            else
                leftEmpty = false;
            continue;
        }
        NoteFileLookedAt();
        if (walk.parking != nullptr)
            leftEmpty = ParkFile(*walk.parking, find.folder, entry.name, entry.path) && leftEmpty;
        else
            RestoreFile(*walk.restoring, find.folder, entry.name, entry.path, isRoot);
    }
    if (find.error != 0) {
        ReportUnreadFolder(walk, find.error, u"listing " + QuotedPath(find.folder.Path()));
        leftEmpty = false;
    }
    if (run.TestMode) return false;
    return TidyFolder(walk, find.folder, emptiedSubfolders) && leftEmpty;
}

bool WalkRoot(Walk walk) {
    HeldFolder root;
    // The walk enumerates through a handle of its own; the held root stays for
    // the moves into it.
    const HeldFolder& held = walk.run.root.held;
    FileIdentity identity;
    if (!HeldFolderIdentity(held, identity) || !DuplicateHeldFolder(held, root)) {
        ReportUnreadFolder(walk, GetLastErrorCode(), u"listing " + QuotedPath(held.Path()));
        return false;
    }
    walk.volume = identity.volume;
    return WalkFolder(walk, std::move(root), true);
}

// The parking walk. The list is made when the first file is to be parked; a run
// that cannot make it moves no file, and removes no folder and copies no
// program, which both wait for the end of the walk.
void ParkTree(ParkingRun& park) {
    RunContext& run = park.run;
    WalkRoot(Walk{run, &park, nullptr});
    FlushParkedFiles(park);
    if (park.listFailed) {
        ForgetNotedFolders(park.noted);
        return;
    }
    RemoveNotedFolders(park);
    // The folder records can be the first to need the list.
    if (park.listFailed) return;
    // A list that records nothing is not left behind to make the next run restore.
    if (run.list.IsEmpty()) run.list.Delete();
    if (Run().Interrupted) return;
    CopyProgramIntoRoot(run, park.copy);
    ReportMissingProgramCopy(run.root, park.copy);
}

// The restoring walk: the root's subfolders before its files, so that a
// placeholder elsewhere that reads as a number waits until the root's own are
// known.
void RestoreTree(RestoringRun& restoring) {
    RunContext& run = restoring.run;
    if (!StartRestoringRun(restoring)) return;
    MakeRecordedFolders(run);
    WalkRoot(Walk{run, nullptr, &restoring, Entries::FoldersOnly});
    WalkRoot(Walk{run, nullptr, &restoring, Entries::FilesOnly});
    RestoreRootPlaceholders(restoring);
    // A walk cut short by an interrupt has not met every placeholder.
    if (!Run().Interrupted) FinishRestoringRun(restoring);
}

} // namespace

void ProcessFolder(RunContext& run, bool parking) {
    if (parking) {
        ParkingRun park(run);
        if (Run().TestMode)
            WalkRoot(Walk{run, &park, nullptr});
        else
            ParkTree(park);
    } else {
        RestoringRun restoring(run);
        if (Run().TestMode)
            WalkRoot(Walk{run, nullptr, &restoring});
        else
            RestoreTree(restoring);
    }
}

} // namespace fw
