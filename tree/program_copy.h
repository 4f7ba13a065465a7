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
    bool made = false;       // copied into the root in this run, or found there
    bool standsInTheWay = false; // the root holds something else under the program's name
    ErrorCode lastError = 0; // of the last attempt that failed; 0 once a copy was made
};

// Copies the program into the root folder unless it lives there or a copy was
// made this run. Only nothing, or the program's own copy (a file holding exactly
// the running program's bytes, which is then left as it is), may stand at the
// copy's name: anything else stays untouched, and no copy is made.
void CopyProgramIntoRoot(const RunContext& run, ProgramCopy& copy);

// At the end of a parking walk: a program copy that no attempt of the run could
// make (a full disk) is reported once, with the last attempt's code; one that
// something else of its name stood in the way of, with the already-exists code.
void ReportMissingProgramCopy(const RunRoot& root, ProgramCopy& copy);

// When the name list is empty and the root holds no placeholder: deletes the
// list, the update settings and the program's copy (only a file holding exactly
// the running program's bytes; anything else of its name stays, and a notice
// says so). A placeholder standing in
// the root keeps the list, and the run fails with the invalid-data code.
void DeleteRunFilesWhenListIsEmpty(RunContext& run);

} // namespace fw
