// The root folder in the one form a run settles before its walk: the full form that every
// path the walk yields begins with, and the folder held from the start of a pass to its end,
// the base of every change the pass makes below it.
#pragma once

#include <string>

#include "fs/held_folder.h"

namespace fw {

struct RunRoot {
    // Without trailing separators, so that it, a separator and a relative path make a walk
    // path: "" for the top of the POSIX tree, "X:" for a drive's root.
    std::u16string fullForm;
    HeldFolder held; // closed outside a pass
};

// Opens the root by its full form; false, with the platform's error, when it cannot be held.
bool HoldRoot(RunRoot& root);

void ReleaseRoot(RunRoot& root);

} // namespace fw
