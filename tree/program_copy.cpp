#include "tree/program_copy.h"

#include <string>

#include "core/ascii_case.h"
#include "core/error_report.h"
#include "fs/held_folder.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "namelist/parking_mark.h"

namespace fw {

namespace {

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

} // namespace

void CopyProgramIntoRoot(const RunRoot& root, ProgramCopy& copy) {
    if (copy.made) return;
    const std::u16string name = GetProgramFileName();
    if (ProgramLivesInRoot(root) || IsRunningProgramFile(root, name)) return;
    // Every copy would write the same file again; one that succeeded is enough.
    copy.made = CopyFileInto(GetProgramPath(), root.held, name);
    copy.lastError = copy.made ? 0 : GetLastErrorCode();
}

void ReportMissingProgramCopy(const RunRoot& root, ProgramCopy& copy) {
    ErrorCode code = copy.lastError;
    copy.lastError = 0;
    if (copy.made || code == 0) return;
    SetLastErrorCode(code);
    ReportError(code, DescribeStep(u"copying the program to", ProgramCopyPath(root)));
}

void DeleteRunFilesWhenListIsEmpty(RunContext& run) {
    if (!run.list.IsEmpty()) return;
    // The name list goes last: a run cut short before it is again a restoring run
    // that finishes the tidy-up, never a parking run of the whole tree.
    const RunRoot& root = run.root;
    const std::u16string name = GetProgramFileName();
    if (!ProgramLivesInRoot(root) && !IsRunningProgramFile(root, name))
        DeleteEntryIn(root.held, name);
    DeleteEntryIn(root.held, kUpdateSettingsName);
    ClearParkingMark(root.held);
    run.list.Delete();
}

} // namespace fw
