// The driver of both passes over the root folder's tree: parking and restoring,
// each a depth-first walk with the tidy-up that follows it.
#pragma once

#include "tree/run_context.h"

namespace fw {

// Runs the pass over the run's root and everything below it, handing each file
// to the pass. The run holds the root already; every folder below it is entered from its parent's
// handle, never through a link. A folder that cannot be entered or listed whole is reported and
// makes the run end non-zero; a restoring run then drops no entry as already home.
void ProcessFolder(RunContext& run, bool parking);

} // namespace fw
