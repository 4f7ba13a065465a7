// Restoring's side of the folder records that parking left in the name list:
// every recorded folder comes back, and a folder the run makes for its record
// gets the recorded form once the files are home. A folder that stands already
// is left as it is.
#pragma once

#include "tree/run_context.h"

namespace fw {

// Before a restoring walk: makes every recorded folder that is missing, parents
// before children, so that files go home into it. Each record is marked
// "created" before its folder is made, so that a run cut short between the two
// leaves a record that the next run still completes; once made, the record names
// the folder by its identity.
void MakeRecordedFolders(RunContext& run);

// At the end of a restoring run, once no file entry is left: makes what is
// still missing (a file may have stood in a folder's place before the walk took
// it home), then folders made for their records get the recorded form, deepest
// first (a parent's mode could bar the way to its children), only to the folder
// whose identity the record names, and every record whose folder stands is
// removed.
// A record that is not a plain relative path, or whose place holds a file or a
// link, is reported and kept.
void FinishRecordedFolders(RunContext& run);

} // namespace fw
