// What one run carries down its walk. The driver makes it once the root is settled and hands
// it to the pass; each pass keeps its own state beside it (ParkingRun, RestoringRun), and
// every step gets what it reads or changes as a parameter. Nothing in tree/ or namelist/
// keeps state of its own between calls.
#pragma once

#include <string>
#include <utility>

#include "namelist/name_list.h"
#include "tree/run_root.h"

namespace fw {

// Told of each action a pass takes in the tree, where it takes it, and whether the run only
// plans them (tree/action_report.h).
class ActionReport;

struct RunContext {
    RunContext(const std::u16string& rootFullForm, HeldFolder&& heldRoot)
        : root{rootFullForm, std::move(heldRoot)}, list(root.held) {}

    RunRoot root;  // held from before the run lock is taken to the run's end
    NameList list; // of the root; the run holds it open from its first use to its end
    // Null when nobody listens, and then the run acts. Each kind of action is taken in one
    // place: ParkQueuedFile (a file into its placeholder), RemoveNotedFolder (an emptied
    // folder), RestoreToTarget (a placeholder home, ReplaceTarget when a file stood there)
    // and KeepPlaceholder (a placeholder that stays, with the reason).
    ActionReport* report = nullptr;
    // A last listing of the root showed a placeholder: the list stays to the run's end.
    bool listKeptByRoot = false;
};

} // namespace fw
