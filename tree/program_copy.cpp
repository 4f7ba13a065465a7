#include "tree/program_copy.h"

#include <string>

#include "app/ascii_case.h"
#include "app/run_state.h"
#include "fs/file_ops.h"
#include "fs/platform.h"
#include "fs/program_location.h"
#include "fs/sys.h"
#include "namelist/name_list.h"

namespace fw {

namespace {

// The copy's place in the root, or empty when the program lives in the root folder itself.
std::u16string ProgramCopyPath() {
    const std::u16string& root = Run().RootFolder;
    if (EqualsIgnoringAsciiCase(root, GetProgramFolder())) return std::u16string();
    return root + kPathSeparator + GetProgramFileName();
}

// The root can name the program's folder by another text; then the copy's place is the
// running program file, which must be neither truncated nor deleted.
bool IsRunningProgramFile(const std::u16string& path) {
    FileIdentity program, other;
    return GetFileIdentity(GetProgramPath(), program) && GetFileIdentity(path, other) &&
           program == other;
}

} // namespace

void CopyProgramIntoRoot() {
    RunState& run = Run();
    if (run.ProgramCopyMade) return;
    std::u16string target = ProgramCopyPath();
    if (target.empty() || IsRunningProgramFile(target)) return;
    // Every copy would write the same file again; one that succeeded is enough.
    run.ProgramCopyMade = CopyEntry(GetProgramPath(), target, false);
}

void DeleteRunFilesWhenListIsEmpty() {
    if (!ListIsEmpty()) return;
    ForceDelete(NameListPath());
    ForceDelete(UpdateSettingsPath());
    std::u16string copy = ProgramCopyPath();
    if (!copy.empty() && !IsRunningProgramFile(copy)) ForceDelete(copy);
}

} // namespace fw
