#include "tree/program_copy.h"

#include <string>

#include "core/ascii_case.h"
#include "core/decimal_text.h"
#include "core/error_report.h"
#include "core/output.h"
#include "fs/attributes.h"
#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "namelist/parking_mark.h"
#include "tree/action_report.h"
#include "tree/root_names.h"

namespace fw {

namespace {

// The name the program's copy is made under before it takes the program's name.
const char16_t kProgramCopyWhileMade[] = u"~FileList~.copy";

// True when the program lives in the root folder itself: then it makes no copy.
bool ProgramLivesInRoot(const RunRoot& root) {
    return EqualsIgnoringAsciiCase(root.fullForm, GetProgramFolder());
}

// The copy's place, for messages.
std::u16string ProgramCopyPath(const RunRoot& root) {
    return root.fullForm + kPathSeparator + GetProgramFileName();
}

// The root can name the program's folder by another text; then the copy's place
// is the running program file, which must be neither truncated nor deleted. A
// link standing there is not the program file: it is replaced or deleted
// itself.
bool IsRunningProgramFile(const RunRoot& root, const std::u16string& name) {
    FileIdentity program, other;
    return GetFileIdentity(GetProgramPath(), program) && EntryIdentityIn(root.held, name, other) &&
           program.SameAs(other);
}

// What has the program's name in the root. Only a regular file holding exactly the running
// program's bytes is the program's own copy, which a run may leave, replace or delete; one
// holding the beginning of them (nothing at all, at the least) is a copy a run was killed
// while writing, which a run replaces or deletes. A file with other bytes (another version, a
// user's file), a link or a folder is someone else's.
enum class AtProgramName { Nothing, OwnCopy, CutCopy, Other };

AtProgramName WhatHasProgramName(const RunRoot& root, const std::u16string& name) {
    if (EntryAttributesIn(root.held, name) == kInvalidAttributes) return AtProgramName::Nothing;
    HeldFolder programFolder;
    std::string program, standing;
    // A file larger than the program is not read at all.
    if (!OpenRootFolder(GetProgramFolder(), programFolder) ||
        !ReadFileBytesIn(programFolder, GetProgramFileName(), program, nullptr) ||
        !ReadFileBytesIn(root.held, name, standing, nullptr, program.size()))
        return AtProgramName::Other;
    if (standing == program) return AtProgramName::OwnCopy;
    return program.compare(0, standing.size(), standing) == 0 ? AtProgramName::CutCopy
                                                              : AtProgramName::Other;
}

// Copies the program in under a name of the run's own, on the disk, and only then under its
// own name, so that what has the program's name is a whole copy whenever a run or the power
// was cut: a cut copy stays under the name while made, which the next run writes anew or the
// restoring run's end deletes. A cut copy under the program's name (left by a run that copied
// it there directly; standing says what has the name) is replaced.
bool MakeProgramCopy(const RunRoot& root, const std::u16string& name, AtProgramName standing) {
    if (!CopyFileInto(GetProgramPath(), root.held, kProgramCopyWhileMade)) return false;
    if (standing == AtProgramName::CutCopy && !DeleteEntryIn(root.held, name)) return false;
    if (MoveEntryBetween(root.held, kProgramCopyWhileMade, root.held, name) &&
        FlushFolder(root.held))
        return true;
    const ErrorCode code = GetLastErrorCode();
    DeleteEntryIn(root.held, kProgramCopyWhileMade);
    SetLastErrorCode(code);
    return false;
}

} // namespace

void CopyProgramIntoRoot(const RunContext& run, ProgramCopy& copy) {
    const RunRoot& root = run.root;
    if (copy.made) return;
    const std::u16string name = GetProgramFileName();
    if (ProgramLivesInRoot(root) || IsRunningProgramFile(root, name)) return;
    const AtProgramName standing = WhatHasProgramName(root, name);
    switch (standing) {
    case AtProgramName::OwnCopy:
        // The copy stands there already, byte for byte.
        copy.made = true;
        return;
    case AtProgramName::Other:
        copy.standsInTheWay = true;
        copy.lastError = kErrorAlreadyExists;
        return;
    case AtProgramName::CutCopy: // written anew below
    case AtProgramName::Nothing:
        break;
    }
    // Every copy would write the same file again; one that succeeded is enough.
    copy.made = PlansOnly(run) || MakeProgramCopy(root, name, standing);
    copy.lastError = copy.made ? 0 : GetLastErrorCode();
    if (copy.made) TellProgramCopied(run, ProgramCopyPath(root));
}

void ReportMissingProgramCopy(const RunRoot& root, ProgramCopy& copy) {
    ErrorCode code = copy.lastError;
    copy.lastError = 0;
    if (copy.made || code == 0) return;
    SetLastErrorCode(code);
    if (copy.standsInTheWay)
        ReportError(code, DescribeStep(u"copying the program to", ProgramCopyPath(root)),
                    u"what has its name is no copy of this program, and stays as it is");
    else
        ReportError(code, DescribeStep(u"copying the program to", ProgramCopyPath(root)));
}

namespace {

// Deletes one of the run's files in the root, or in a dry run says it would.
void DeleteRunFile(const RunContext& run, const std::u16string& name) {
    if (EntryAttributesIn(run.root.held, name) == kInvalidAttributes) return;
    if (PlansOnly(run) || DeleteEntryIn(run.root.held, name)) TellRunFileDeleted(run, name);
}

// A dry run moved no placeholder home: of those in the root, the first that the list holds
// no entry for, which the real run would find there once the list is empty. False when
// every one has its entry.
bool FindPlaceholderWithoutEntry(RunContext& run, const RootPlaceholders& found,
                                 std::u16string& name) {
    for (int32_t number : found.numbers) {
        const std::u16string key = DecimalText(number);
        if (!run.list.Get(key).empty()) continue;
        name = u"~~~" + key;
        if (EntryAttributesIn(run.root.held, name) != kInvalidAttributes) return true;
    }
    return false;
}

// True when the root holds nothing under a placeholder's name; otherwise says why the list
// stays.
bool RootHoldsNoPlaceholder(RunContext& run) {
    RootPlaceholders found;
    if (!FindRootPlaceholders(run.root.held, found)) {
        ReportLastError(kErrorAccessDenied,
                        u"keeping the name list: the root folder could not be listed whole");
        return false;
    }
    std::u16string first = found.firstExact;
    if (found.exactCount == 0 ||
        (PlansOnly(run) && !FindPlaceholderWithoutEntry(run, found, first)))
        return true;
    SetLastErrorCode(kErrorInvalidData);
    ReportError(kErrorInvalidData,
                u"keeping the name list: the root folder holds " + QuotedName(first) +
                    u", which the list holds no entry for",
                u"rename or remove it if it is no parked file, and run the program again");
    return false;
}

} // namespace

void DeleteRunFilesWhenListIsEmpty(RunContext& run) {
    const bool plansOnly = PlansOnly(run);
    if (plansOnly ? run.report->runFilesTold || ListWouldStay(run) : !run.list.IsEmpty()) return;
    const RunRoot& root = run.root;
    // The list is the only record of what a placeholder in the root holds: while one
    // stands there, the list stays, even with no entry left.
    // Asked once: a list kept stays kept to the run's end, and is said so once.
    if (run.listKeptByRoot || !RootHoldsNoPlaceholder(run)) {
        run.listKeptByRoot = true;
        return;
    }
    if (plansOnly) run.report->runFilesTold = true;
    // The name list goes last: a run cut short before it is again a restoring run
    // that finishes the tidy-up, never a parking run of the whole tree.
    const std::u16string name = GetProgramFileName();
    if (!ProgramLivesInRoot(root) && !IsRunningProgramFile(root, name)) {
        const AtProgramName standing = WhatHasProgramName(root, name);
        if (standing == AtProgramName::OwnCopy || standing == AtProgramName::CutCopy)
            DeleteRunFile(run, name);
        if (standing == AtProgramName::Other)
            PrintInfo(u"Fernwick: " + QuotedName(name) +
                      u" in the folder is no copy of this program: it stays as it is.\n");
    }
    if (IsRegularFileIn(root.held, kProgramCopyWhileMade))
        DeleteRunFile(run, kProgramCopyWhileMade);
    DeleteRunFile(run, kUpdateSettingsName);
    if (ParkingMarkFound(root.held)) {
        if (!plansOnly) ClearParkingMark(root.held);
        TellRunFileDeleted(run, kParkingMarkName);
    }
    if (plansOnly || run.list.Delete()) TellRunFileDeleted(run, kNameListName);
}

} // namespace fw
