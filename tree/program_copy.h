// The program's own file in the root folder: copied there while parking,
// deleted once restoring is complete. Neither ever touches the running
// program's own file.
#pragma once

namespace fw {

// Copies the program into the root folder unless it lives there or a copy was
// made this run.
void CopyProgramIntoRoot();

// At the end of a parking walk: a program copy that no attempt of the run could
// make (a full disk) is reported once, with the last attempt's code.
void ReportMissingProgramCopy();

// When the name list is empty: deletes it, the update settings and the
// program's copy.
void DeleteRunFilesWhenListIsEmpty();

} // namespace fw
