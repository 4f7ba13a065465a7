#include "app/run_driver.h"

#include <cstdint>

#include "core/decimal_text.h"
#include "core/output.h"
#include "core/run_state.h"
#include "fs/attributes.h"
#include "fs/platform.h"
#include "fs/probes.h"
#include "fs/program_location.h"
#include "fs/run_lock.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tree/restore.h"
#include "tree/walk.h"

namespace fw {

namespace {

bool IsDriveRoot(const std::u16string& folder) {
    return kPathsHaveDrives && folder.size() == 3 && folder[1] == u':' &&
           IsPathSeparator(folder[2]);
}

// True for the full form of a drive's or the POSIX tree's root, which has no folder beside it.
bool RootHasNoParent(const std::u16string& fullForm) {
    return fullForm.empty() || (kPathsHaveDrives && fullForm.size() == 2 && fullForm[1] == u':');
}

// A drive's root is checked with its separator: "X:" names the drive's current folder.
bool RootFolderExists(const std::u16string& folder) {
    if (!IsDriveRoot(folder)) return DirectoryExists(folder);
    uint32_t attributes = GetAttributes(folder);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

// Settles RunState for the walk and runs it over the validated folder.
void PrepareAndRunWalk(const std::u16string& folder) {
    RunState& run = Run();
    run.RootFolder = folder;
    run.RootFolderFullForm = FullFormOfRoot(folder);
    int32_t parkCounter = 0;
    bool parking = !FileExists(NameListPath());
    run.BackupEnabled = parking ? false : FileExists(UpdateSettingsPath());
    run.BackupSuffix = ReadBackupSuffix();
    if (run.BackupSuffix.empty()) run.BackupEnabled = false;
    if (!parking && !run.TestMode && !BackupSuffixIsUsable()) return;
    if (run.BackupEnabled && !run.TestMode && RootHasNoParent(run.RootFolderFullForm)) {
        PrintOutput(u"Fernwick: The backup tree cannot be made beside a drive's root folder.\n");
        run.ExitStatus = kErrorInvalidName;
        return;
    }
    ProcessFolder(folder, parking, parkCounter);
    // Removals blank their lines in place; the list left for a later run is written compactly.
    if (!run.TestMode) CompactNameList();
}

// Takes the run lock before anything of the tree is looked at. Only a lock held by another
// run stops this one; where the platform cannot lock at all the run goes on as before.
bool RootFolderInUse(const std::u16string& folder) {
    return !TakeRunLock(folder) && GetLastErrorCode() == kErrorSharingViolation;
}

} // namespace

std::u16string RootFolderOfArgument(const std::u16string& argument) {
    std::u16string folder = WithoutTrailingSeparators(argument);
    if (kPathsHaveDrives && folder.size() == 2 && folder[1] == u':' && argument.size() > 2)
        folder += argument[2];
    return folder;
}

std::u16string FullFormOfRoot(const std::u16string& folder) {
    std::u16string fullForm;
    if (!GetFullPathForm(folder, fullForm)) fullForm = folder;
    return WithoutTrailingSeparators(fullForm);
}

bool IsSwitchArgument(const std::u16string& argument) {
    if (argument.empty()) return false;
    return argument[0] == u'-' || (argument[0] == u'/' && kPathSeparator != u'/');
}

int RunProgram(const std::vector<std::u16string>& arguments) {
    RunState& run = Run();
    std::u16string folder = GetProgramFolder();
    int folderArgCount = 0;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (IsSwitchArgument(argument)) {
            if (EqualsIgnoringAsciiCase(argument.substr(1), u"test")) {
                run.TestMode = 1;
                continue;
            }
            PrintOutput(u"Fernwick: Wrong command line switch '" + argument + u"'.\n");
            run.ExitStatus = 4;
            break; // the rest of the command line is neither examined nor counted
        }
        ++folderArgCount;
        folder = argument;
    }

    if (folderArgCount > 1) {
        PrintOutput(u"Fernwick: Too many command line arguments.\n");
        run.ExitStatus = 6;
    } else if (run.ExitStatus == 0) {
        folder = RootFolderOfArgument(folder);
        std::u16string linkTarget;
        if (!RootFolderExists(folder) && ResolveFolderLink(folder, linkTarget) &&
            DirectoryExists(linkTarget))
            folder = linkTarget;
        if (!RootFolderExists(folder)) {
            PrintOutput(u"Fernwick: Argument must be an existent directory.\n");
            run.ExitStatus = 2;
        } else if (!run.TestMode && RootFolderInUse(folder)) {
            PrintOutput(u"Fernwick: Folder is in use by another run.\n");
            run.ExitStatus = kErrorSharingViolation;
        } else {
            if (!run.TestMode) PrintOutput(u"\nFernwick started.\n");
            PrepareAndRunWalk(folder);
        }
    }
    ReleaseRunLock();

    if (run.TestMode)
        PrintOutput(run.LocalizedNameFound ? u"1" : u"0");
    else if (run.ExitStatus == 0)
        PrintOutput(u"\nFernwick finished successfully.\n");
    else
        PrintOutput(u"\nFernwick finished with code " + DecimalText(run.ExitStatus) + u".\n");
    return run.ExitStatus;
}

} // namespace fw
