// The program's own file in the root folder: copied there while parking,
// deleted once restoring is complete. Neither ever touches the running
// program's own file.
#pragma once

#include "fs/platform.h"
#include "tree/run_context.h"
#include "tree/run_root.h"

namespace fw {

// What a parking pass knows of its copy of the program.
struct ProgramCopy {
    bool made = false;       // copied into the root in this run
    ErrorCode lastError = 0; // of the last attempt that failed; 0 once a copy was made
};

// Copies the program into the root folder unless it lives there or a copy was
// made this run.
void CopyProgramIntoRoot(const RunContext& run, ProgramCopy& copy);

// At the end of a parking walk: a program copy that no attempt of the run could
// make (a full disk) is reported once, with the last attempt's code.
void ReportMissingProgramCopy(const RunRoot& root, ProgramCopy& copy);

// When the name list is empty and the root holds no placeholder: deletes the
// list, the update settings and the program's copy. A placeholder standing in
// the root keeps the list, and the run fails with the invalid-data code.
void DeleteRunFilesWhenListIsEmpty(RunContext& run);

} // namespace fw
