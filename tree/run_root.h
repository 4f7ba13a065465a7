// The root folder in the one form a run settles before anything else: the full form that
// every path the walk yields begins with, and the folder held from before the run lock is
// taken to the end of the run, the base of every call the run makes in or below it.
#pragma once

#include <string>

#include "fs/held_folder.h"

namespace fw {

struct RunRoot {
    // Without trailing separators, so that it, a separator and a relative path make a walk
    // path: "" for the top of the POSIX tree, "X:" for a drive's root.
    std::u16string fullForm;
    HeldFolder held;
};

// Opens the root by its full form; false, with the platform's error, when it cannot be held.
bool HoldRootFolder(const std::u16string& fullForm, HeldFolder& held);

// True when the held folder is the top of the POSIX file tree, however it was named ("/.",
// "/tmp/..", a link to it, the top mounted again elsewhere): its ".." is itself, or it is the
// folder "/" reaches. That is no tree to work on: it holds the
// system. (A drive's root on Windows, and the top folder of a file system mounted somewhere,
// are trees like any other.)
bool IsTopOfFileTree(const HeldFolder& held);

} // namespace fw
