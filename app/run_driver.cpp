#include "app/run_driver.h"

#include <cstdint>

#include "app/command_line.h"
#include "app/forget_entry.h"
#include "app/usage.h"
#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/exit_status.h"
#include "core/output.h"
#include "core/progress.h"
#include "core/run_state.h"
#include "core/run_summary.h"
#include "core/visible_text.h"
#include "fs/attributes.h"
#include "fs/console.h"
#include "fs/held_folder.h"
#include "fs/installed_folder.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "fs/run_lock.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "namelist/parking_mark.h"
#include "tree/action_report.h"
#include "tree/passes.h"
#include "tree/restore.h"
#include "tree/own_files.h"
#include "tree/run_context.h"
#include "tree/run_root.h"

namespace fw {

namespace {

bool IsDriveRoot(const std::u16string& folder) {
    return kPathsHaveDrives && folder.size() == 3 && folder[1] == u':' &&
           IsPathSeparator(folder[2]);
}

// True for "X:" and "X:relative", which name a place below the drive's current folder, a
// folder that each process keeps per drive and no message shows.
bool NamesADrivesCurrentFolder(const std::u16string& folder) {
    return kPathsHaveDrives && folder.size() >= 2 && folder[1] == u':' &&
           !IsPathSeparator(folder[0]) && (folder.size() == 2 || !IsPathSeparator(folder[2]));
}

// A drive's root is checked with its separator: "X:" names the drive's current folder.
bool RootFolderExists(const std::u16string& folder) {
    if (!IsDriveRoot(folder)) return DirectoryExists(folder);
    uint32_t attributes = GetAttributes(folder);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

// The root as the start line names it: its full form, with the separator that a drive's root
// and the POSIX tree's root keep.
std::u16string ShownRoot(const std::u16string& fullForm) {
    if (fullForm.empty() || fullForm.back() == u':') return fullForm + kPathSeparator;
    return fullForm;
}

// True, after saying why, when the root's name list chooses the other run than the one the
// command line allows.
bool RefusesDirection(CommandLine::Direction allowed, bool parking) {
    if (allowed == CommandLine::Direction::Park && !parking)
        PrintOutput(
            u"Fernwick: The folder holds a name list: its tree is parked already. Nothing "
            u"was changed.\n");
    else if (allowed == CommandLine::Direction::Restore && parking)
        PrintOutput(
            u"Fernwick: The folder holds no name list: there is nothing to restore. "
            u"Nothing was changed.\n");
    else
        return false;
    Run().ExitStatus = kStateRefusesStatus;
    return true;
}

// Settles whether the restoring run keeps backups; false, said, when the run cannot go on
// with what the update settings ask.
bool SettleBackups(bool parking, const RunRoot& root) {
    RunState& run = Run();
    run.BackupEnabled = parking ? false : UpdateSettingsFound(root.held);
    // A restoring run that cannot read the settings cannot know whether to keep backups.
    if (!ReadBackupSuffix(root.held, run.BackupSuffix) && !parking && !run.TestMode) {
        ReportLastError(kErrorInvalidName,
                        u"reading the update settings " +
                            PathForReport(root.held.PathOf(kUpdateSettingsName)),
                        u"the run cannot tell whether to keep backups; nothing was changed");
        return false;
    }
    if (run.BackupSuffix.empty()) run.BackupEnabled = false;
    if (!parking && !run.TestMode && !BackupSuffixIsUsable()) return false;
    if (run.BackupEnabled && !run.TestMode && RootHasNoParent(root.fullForm)) {
        PrintOutput(u"Fernwick: The backup tree cannot be made beside a drive's root folder.\n");
        run.ExitStatus = kErrorInvalidName;
        return false;
    }
    return true;
}

// What a user learns of a parked tree before its walk.
void NoteParkedTree(const HeldFolder& root) {
    const RunState& run = Run();
    // A test run answers for names still to park; a parked tree has its names in the list.
    // Only a terminal is told: a script reads the digit, often with standard error merged.
    if (run.TestMode && ErrorOutputIsTerminal())
        PrintInfo(
            u"Fernwick: The folder holds a name list: its tree is parked, and the next run "
            u"restores it.\n");
    if (!run.TestMode && ParkingMarkFound(root))
        PrintInfo(
            u"Fernwick: The name list was left by a parking run that was cut short; this "
            u"run puts back the files it parked.\n");
}

// After the walk of a run that may change the tree: the list is let go as the next run
// needs it, and the summary says what the run did.
void FinishRun(RunContext& context, bool parking) {
    const RunState& run = Run();
    const size_t entriesLeft = parking ? 0 : EntriesLeft(context);
    const bool listStays = !parking && ListWouldStay(context);
    if (run.Interrupted || PlansOnly(context)) {
        // The walk stopped between two files: the list and the mark stay as they are for the
        // next run, which restores what this one parked or goes on restoring.
        context.list.Close();
    } else {
        // Removals blank their lines in place; the list left for a later run is written
        // compactly.
        context.list.Compact();
        if (parking) ClearParkingMark(context.root.held);
    }
    PrintInfo(parking ? ParkingSummary(run) + u"\n"
                      : RestoringSummary(run, entriesLeft, listStays,
                                         context.root.fullForm + u"_" + run.BackupSuffix) +
                            u"\n");
    if (context.report != nullptr && run.FilesReplaced > 0)
        PrintInfo(ReplacedFilesLine(context.report->NamedReplaced(), run.FilesReplaced) + u"\n");
}

// What became of a run on its folder.
struct FolderRun {
    bool walked = false;   // the folder was taken, and the walk ran
    bool parking = false;  // the run parked (else it restored)
    bool listLeft = false; // a name list stands in the root at the end
};

// Runs the pass the root's name list chooses, unless the command line does not allow it.
FolderRun RunWalk(RunContext& context, CommandLine::Direction allowed) {
    const RunState& run = Run();
    FolderRun done;
    done.parking = !context.list.NameTaken();
    if (RefusesDirection(allowed, done.parking)) return done;
    done.walked = true;
    if (!SettleBackups(done.parking, context.root)) return done;
    if (!run.TestMode)
        PrintInfo((done.parking ? u"Parking " : u"Restoring ") +
                  VisibleText(ShownRoot(context.root.fullForm)) +
                  (PlansOnly(context) ? u" (dry run: nothing is changed)\n" : u"\n"));
    if (!done.parking) NoteParkedTree(context.root.held);
    StartProgress(done.parking);
    ProcessFolder(context, done.parking);
    EndProgress();
    if (!run.TestMode) FinishRun(context, done.parking);
    done.listLeft = context.list.NameTaken();
    return done;
}

// Where the run works whose lock stopped this one: on the folder, on a folder that holds it,
// or on a folder inside it.
std::u16string LockHolderText(const std::u16string& folder) {
    const RunLockHolder holder = LastRunLockHolder();
    const std::u16string shown = u"'" + VisibleText(folder) + u"'";
    switch (holder.place) {
    case RunLockHolder::Place::Above:
        return u"the lock on '" + VisibleText(holder.folder) + u"', a folder that holds " + shown;
    case RunLockHolder::Place::Inside:
        return u"the lock on a folder inside " + shown;
    default:
        return u"the lock on " + shown;
    }
}

// Takes the run lock before anything of the tree is looked at; false, said, when the lock is
// held by another run or cannot be taken at all: a run that cannot lock does not run.
bool LockRootFolder(const HeldFolder& root, const std::u16string& folder) {
    if (TakeRunLockOn(root)) return true;
    const ErrorCode code = GetLastErrorCode();
    if (code != kErrorSharingViolation) {
        PrintOutput(u"Fernwick: The folder cannot be locked against another run. Nothing was "
                    u"changed.\n");
        ReportError(code, u"locking " + folder + u" (or its lock file " + kRunLockName + u")");
        return false;
    }
    PrintOutput(u"Fernwick: Folder is in use by another run.\n");
    PrintNote(u"  another run of the program holds " + LockHolderText(folder) +
              u"; nothing was changed. Run it again when that run has finished.\n");
    Run().ExitStatus = kErrorSharingViolation;
    return false;
}

// A root that was found but cannot be held: nothing of its tree can be reached. A test run
// only keeps the status: its output is the digit alone.
void ReportUnheldRoot(const std::u16string& fullForm) {
    RunState& run = Run();
    const ErrorCode code = GetLastErrorCode();
    if (run.TestMode) {
        run.ExitStatus = ExitStatusOfCode(code);
        return;
    }
    PrintOutput(u"\nFernwick started.\n");
    ReportError(code,
                u"opening the root folder " +
                    QuotedName(fullForm.empty() ? std::u16string(1, kPathSeparator) : fullForm));
}

// Says what of the command line cannot be run; true when it can.
bool CommandLineAccepted(const CommandLine& line, const std::u16string& programName) {
    RunState& run = Run();
    if (!line.wrongSwitch.empty()) {
        PrintOutput(u"Fernwick: Wrong command line switch '" + VisibleText(line.wrongSwitch) +
                    u"'.\n");
        PrintNote(HelpHint(programName));
        run.ExitStatus = kStatusWrongSwitch;
    }
    if (line.folderArgCount > 1) {
        PrintOutput(u"Fernwick: Too many command line arguments.\n");
        PrintNote(HelpHint(programName));
        run.ExitStatus = kStatusTooManyFolders;
    }
    return run.ExitStatus == 0;
}

// The top of the file tree holds the system, not a tree to park: refused however it was named.
void RefuseTopOfFileTree(const std::u16string& named) {
    PrintOutput(u"Fernwick: The folder is the top of the file system (/), which is no tree to "
                u"work on. Nothing was changed.\n");
    PrintNote(u"  '" + VisibleText(named) + u"' names /.\n");
    Run().ExitStatus = kStatusNoFolder;
}

// The root folder a folder argument, or the program's own folder, names: a drive's current
// folder settled to its full form, a link to a folder followed. False, said, when no folder
// stands there.
bool SettleRootFolder(std::u16string& folder) {
    const std::u16string given = folder;
    folder = RootFolderOfArgument(folder);
    // The root is settled once, in its full form, before anything is derived from it.
    std::u16string fullForm;
    if (NamesADrivesCurrentFolder(folder)) {
        if (!GetFullPathForm(folder, fullForm)) {
            PrintOutput(u"Fernwick: Argument must be an existent directory.\n");
            PrintNote(u"  '" + VisibleText(folder) +
                      u"' names a place below its drive's current folder, which cannot be "
                      u"found: name the folder with its full path.\n");
            Run().ExitStatus = kStatusNoFolder;
            return false;
        }
        folder = RootFolderOfArgument(fullForm);
    }
    std::u16string linkTarget;
    if (!RootFolderExists(folder) && ResolveFolderLink(folder, linkTarget)) {
        if (!kPathsHaveDrives && RootFolderOfArgument(linkTarget).empty()) {
            RefuseTopOfFileTree(given);
            return false;
        }
        if (DirectoryExists(linkTarget)) folder = linkTarget;
    }
    if (RootFolderExists(folder)) return true;
    PrintOutput(u"Fernwick: Argument must be an existent directory.\n");
    // An argument made only of separators names no folder; on POSIX "/" is the top of the
    // file tree, which is refused however it is named.
    if (!kPathsHaveDrives && !given.empty() && given.find_first_not_of(u'/') == std::u16string::npos)
        PrintNote(u"  '" + given + u"' is the top of the file system, which is no tree to work on.\n");
    else
        PrintNote(u"  '" + VisibleText(folder) + u"' " +
                  (GetAttributes(folder) == kInvalidAttributes ? u"does not exist"
                                                               : u"is not a folder") +
                  u".\n");
    Run().ExitStatus = kStatusNoFolder;
    return false;
}

// Started without a folder from where installed programs live: that folder is no user's
// tree, and working on it would be a trap.
void RefuseInstalledProgramsFolder(const std::u16string& folder,
                                   const std::u16string& programName) {
    PrintOutput(u"Fernwick: No folder given, and the program's own folder '" + VisibleText(folder) +
                u"' holds installed programs: name the folder to work on.\n");
    PrintNote(u"\n" + UsageText(programName));
    Run().ExitStatus = kStatusNoFolder;
}

// Runs what the command line asks on its settled root folder, held from here to the end,
// unless another run holds it.
FolderRun RunOnFolder(const std::u16string& folder, const CommandLine& line) {
    RunState& run = Run();
    run.RootFolder = folder;
    run.RootFolderFullForm = FullFormOfRoot(folder);
    HeldFolder held;
    if (!HoldRootFolder(run.RootFolderFullForm, held)) {
        ReportUnheldRoot(run.RootFolderFullForm);
        // A test run still answers with its digit, as for any folder it could not read.
        FolderRun unread;
        unread.walked = run.TestMode != 0;
        return unread;
    }
    if (IsTopOfFileTree(held)) {
        RefuseTopOfFileTree(folder);
        return FolderRun();
    }
    // Looked at before the lock, which is one of them: a lock file that is none is not opened.
    if (!OwnFilesAreRegular(held)) return FolderRun();
    // A dry run only looks whether another run holds the folder: it takes the lock and lets
    // it go at once, so that it never keeps a run waiting.
    if (!run.TestMode && !LockRootFolder(held, folder)) return FolderRun();
    if (line.dryRun) ReleaseRunLock();
    if (!run.TestMode) PrintOutput(u"\nFernwick started.\n");
    // Everything below derives from the folder the held root reached, not from a link on the
    // way to it that may be pointed elsewhere while the run works.
    run.RootFolderFullForm = WithoutTrailingSeparators(held.Path());
    RunContext context(run.RootFolderFullForm, std::move(held));
    ActionReport report(line.dryRun    ? ActionReport::Listing::Planned
                        : line.verbose ? ActionReport::Listing::Done
                                       : ActionReport::Listing::None);
    context.report = &report;
    if (!line.forget.empty()) {
        ForgetListEntry(context, line.forget);
        return FolderRun();
    }
    return RunWalk(context, line.direction);
}

// The run's last line: the digit of a test run that walked its folder, or how the run ended.
void PrintOutcome(const FolderRun& done) {
    RunState& run = Run();
    ReportErrorsLeftOut();
    if (run.Interrupted) {
        // A parking run that made its name list leaves it, so the next run restores.
        const bool undone = done.parking && done.listLeft;
        PrintOutput(undone ? u"\nFernwick interrupted: the next run puts the parked files back, "
                             u"and the one after it parks the tree.\n"
                           : u"\nFernwick interrupted: run it again to finish.\n");
        run.ExitStatus = InterruptExitStatus();
    } else if (run.TestMode && done.walked)
        // A terminal gets a line end; a caller reading a pipe or file gets the bare digit.
        PrintOutput(std::u16string(run.LocalizedNameFound ? u"1" : u"0") +
                    (OutputIsTerminal() ? u"\n" : u""));
    else if (run.ExitStatus == 0)
        PrintOutput(u"\nFernwick finished successfully.\n");
    else
        PrintOutput(u"\nFernwick finished with code " + DecimalText(run.ExitStatus) + u".\n");
}

} // namespace

std::u16string RootFolderOfArgument(const std::u16string& argument) {
    std::u16string given = argument;
    if (kPathsHaveDrives && !given.empty() && given.back() == u'"') given.back() = u'\\';
    std::u16string folder = WithoutTrailingSeparators(given);
    if (kPathsHaveDrives && folder.size() == 2 && folder[1] == u':' && given.size() > 2)
        folder += given[2];
    return folder;
}

bool RootHasNoParent(const std::u16string& fullForm) {
    if (fullForm.empty()) return true;
    if (!kPathsHaveDrives) return false;
    // The long forms name the same roots: \\?\X: and \\?\UNC\server\share.
    std::u16string root = fullForm;
    if (root.compare(0, 8, u"\\\\?\\UNC\\") == 0)
        root.replace(0, 8, u"\\\\");
    else if (root.compare(0, 4, u"\\\\?\\") == 0)
        root.erase(0, 4);
    if (root.size() == 2 && root[1] == u':') return true;
    // A share's top folder: \\server\share.
    if (root.size() < 5 || !IsPathSeparator(root[0]) || !IsPathSeparator(root[1])) return false;
    const size_t shareStart = root.find_first_of(u"\\/", 2) + 1;
    return shareStart > 3 && shareStart < root.size() &&
           root.find_first_of(u"\\/", shareStart) == std::u16string::npos;
}

std::u16string FullFormOfRoot(const std::u16string& folder) {
    std::u16string fullForm;
    if (!GetFullPathForm(folder, fullForm)) fullForm = folder;
    return WithoutTrailingSeparators(fullForm);
}

int RunProgram(const std::vector<std::u16string>& arguments) {
    RunState& run = Run();
    const std::u16string programName = GetProgramFileName();
    const CommandLine line = ReadCommandLine(arguments);
    if (line.request != CommandLine::Request::Run) {
        PrintOutput(line.request == CommandLine::Request::Help ? UsageText(programName)
                                                               : VersionText());
        return 0;
    }
    run.TestMode = line.test ? 1 : 0;
    SetQuiet(line.quiet);
    SetListing(line.verbose || line.dryRun);
    std::u16string folder = line.folderArgCount > 0 ? line.folder : GetProgramFolder();
    FolderRun done;
    if (CommandLineAccepted(line, programName)) {
        if (line.folderArgCount == 0 && IsInstalledProgramsFolder(folder))
            RefuseInstalledProgramsFolder(folder, programName);
        else if (SettleRootFolder(folder))
            done = RunOnFolder(folder, line);
    }
    ReleaseRunLock();
    PrintOutcome(done);
    return run.ExitStatus;
}

} // namespace fw
