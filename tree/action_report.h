// What a run tells of the actions it takes in the tree. A run started with -v (--verbose)
// says each action as it is done ("parked docs/Résumé.txt as ~~~12"); a run started with -n
// (--dry-run) makes every decision the real run would make, from what is on disk now, says
// each action it would take ("park docs/Résumé.txt as ~~~12") and takes none of them. The
// lines go to standard error, names shown as error lines show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/held_folder.h"
#include "fs/platform.h"
#include "tree/run_context.h"

namespace fw {

class ActionReport {
public:
    enum class Listing {
        None,    // only the replaced files are kept, for the summary
        Done,    // each action is said as it is taken
        Planned, // each action is said and not taken
    };

    explicit ActionReport(Listing listing) : listing_(listing) {}

    bool PlansOnly() const { return listing_ == Listing::Planned; }
    bool Lists() const { return listing_ != Listing::None; }

    // One line for an action: "<planned> <what>" or "<done> <what>", as the listing asks.
    void Tell(const char16_t* planned, const char16_t* done, const std::u16string& what);

    // A replaced file as the summary names it; the first kMaxNamedReplaced are kept.
    void NoteReplaced(const std::u16string& shownPath);
    const std::vector<std::u16string>& NamedReplaced() const { return namedReplaced_; }
    static constexpr size_t kMaxNamedReplaced = 10;

    // A dry run's own record of what it would have changed in the list and the tree, where the
    // real run would read it back from the disk.
    std::vector<std::u16string> plannedFolderRemovals; // noted folders, in the order noted
    uint64_t entriesSettled = 0; // entries a restoring dry run would remove from the list
    bool runFilesTold = false;   // the deletion of the run's files has been said

private:
    Listing listing_;
    std::vector<std::u16string> namedReplaced_;
};

// True when the run only says what it would do.
bool PlansOnly(const RunContext& run);

// Each kind of action where it is taken (or, in a dry run, where it would be); nothing when
// nobody listens. Paths are full paths; they are shown relative to the root.
void TellParked(const RunContext& run, const std::u16string& path,
                const std::u16string& placeholderName);
void TellFolderRemoved(const RunContext& run, const std::u16string& path);
void TellRestored(const RunContext& run, const std::u16string& placeholderPath,
                  const std::u16string& targetPath);
// Before the line of the placeholder that replaced it; relativePath names its backup.
void TellReplaced(const RunContext& run, const std::u16string& relativePath);
void TellKept(const RunContext& run, const std::u16string& placeholderPath, ErrorCode code,
              const std::u16string& why);
void TellProgramCopied(const RunContext& run, const std::u16string& path);
void TellRunFileDeleted(const RunContext& run, const std::u16string& name);

// Parking's dry run at the point where the real run writes the file's entry: the file is
// counted and said as parked under the number; true, as the file leaves its folder.
bool PlanParking(const RunContext& run, const std::u16string& path, int32_t number);

// Parking's dry run where the real run notes an emptied folder, and where it removes the
// noted folders: said then, in the order noted, unless an interrupt stopped the walk.
bool PlanFolderRemoval(const RunContext& run, const std::u16string& path);
void TellPlannedFolderRemovals(const RunContext& run);

// The move of a placeholder home, or in a dry run whether it would be made: the target folder
// is on the placeholder's file system (else false, with the not-same-device code) and
// nothing stands at the target (else false, with the already-exists code). A dry run passes no
// folder for a target folder that is missing: the real run would make it, and the move with it.
bool MoveHomeOrPlan(const RunContext& run, const HeldFolder& from, const std::u16string& name,
                    const HeldFolder* into, const std::u16string& leaf);

// After a target folder could not be opened: true in a dry run when it is missing, so the
// real run would make it.
bool TargetFolderWouldBeMade(const RunContext& run);

// Removes the entry of a file that is home; a dry run counts it as removed.
bool RemoveSettledEntry(RunContext& run, const std::u16string& key);

// The entries a restoring run leaves in the list, and whether the list stays, as the real
// run would find them at its end.
size_t EntriesLeft(RunContext& run);
bool ListWouldStay(RunContext& run);

} // namespace fw
