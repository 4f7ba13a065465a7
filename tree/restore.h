// Restoring: every placeholder with an entry in the name list goes back to its
// relative path.
#pragma once

#include <cstdint>
#include <string>

#include "fs/held_folder.h"
#include "tree/restore_batch.h"
#include "tree/restore_memory.h"
#include "tree/run_context.h"

namespace fw {

// The folder a target goes into, held from the root part by part, never through
// a link; missing folders are made on the way. The last one opened is kept for
// the next target: the files of one folder often come home one after another.
// A folder files moved into goes to the batch when the next target lies
// elsewhere, for the batch to flush: handed over, not opened or copied again.
class TargetFolders {
public:
    // Null, with the platform's error, when the folder cannot be reached (or, unless
    // makeMissing, is missing).
    const HeldFolder* Open(const HeldFolder& root, const std::u16string& relativeFolder,
                           bool makeMissing, RestoreBatch& batch);
    // A file moved into the folder Open gave last (not the root).
    void NoteMovedInto() { movedInto_ = true; }
    // True while a file moved into the folder held here since the batch last took it.
    bool HoldsMovedInto() const { return movedInto_; }
    // The batch is given the folder held here when files moved into it; the folder stays
    // held here too.
    void ShareWith(RestoreBatch& batch);
    // Closes the folder held here, after the batch was given it when files moved into it.
    void Forget(RestoreBatch& batch);

private:
    HeldFolder held_;
    std::u16string heldPath_;
    bool movedInto_ = false;
};

// What a restoring pass keeps from one file to the next.
struct RestoringRun {
    explicit RestoringRun(RunContext& context) : run(context), batch(context.root.held) {}

    RunContext& run;
    TargetFolders targets;
    RestoreMemory memory;
    RestoreBatch batch; // the entries of files moved home, blanked once the moves are durable
};

// Reads "~~~" + a decimal integer from a file name as formatted input would:
// white space after the tildes skipped, an optional sign, at least one digit,
// the rest ignored. False when the name is no placeholder, including numbers
// outside the signed 32-bit range.
bool ReadPlaceholderNumber(const std::u16string& fileName, int32_t& number);

// Readies a restoring run: reads the list, says what of it the run cannot take as
// its own, removes a compaction's leftover and finds the targets that more than
// one entry names. False when the list cannot be read: the run changes nothing.
bool StartRestoringRun(RestoringRun& restoring);

// Restores one entry of a held folder (path is its full path) when it is a
// placeholder with an entry. A placeholder is the root's "~~~N"; another file
// whose name reads as N is only taken when the root holds no "~~~N" and its
// target is free. The root's own "~~~N" (N from 1 up) is noted and waits for
// RestoreRootPlaceholders.
void RestoreFile(RestoringRun& restoring, const HeldFolder& folder, const std::u16string& name,
                 const std::u16string& path, bool inRoot);

// Restores the root's placeholders that RestoreFile put off, in the order of their numbers,
// until an interrupt; called once the root's listing is done.
void RestoreRootPlaceholders(RestoringRun& restoring);

// The end of a restoring walk. When the walk enumerated every folder, an entry
// whose placeholder it met nowhere and is not in the root is removed when a
// regular file stands at its target (the file came home before a run was cut
// short), and reported otherwise. Then the tidy-up.
void FinishRestoringRun(RestoringRun& restoring);

// A restoring run needs a backup suffix that is one plain folder-name part;
// otherwise this prints the refusal, sets the invalid-name status and returns
// false.
bool BackupSuffixIsUsable();

} // namespace fw
