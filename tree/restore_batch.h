// The write-ahead of a restoring run. Placeholders go home in batches; once the folders a
// batch's moves touched are flushed, so that the moves are on the disk, the batch's entries
// are blanked in one write and the list is flushed. A power cut therefore never keeps a
// blanked entry whose file has not come home: at worst a file that is home keeps its entry,
// and the next run settles it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "fs/held_folder.h"

namespace fw {

struct RunContext;

class RestoreBatch {
public:
    // The batch of a run in the held root; the root is flushed with every batch, since the
    // root's placeholders leave it.
    explicit RestoreBatch(const HeldFolder& root);

    // A move of the batch changed the folder (the root needs no note).
    void NoteFolder(const HeldFolder& folder);
    // The same for a folder the caller holds no longer: the batch holds it from now on.
    void KeepFolder(HeldFolder&& folder);
    // The entry goes once the batch's moves are on the disk; path names its file in a message.
    void NoteEntry(const std::u16string& key, const std::u16string& path);
    // True when the batch should be written before the next move; heldElsewhere counts
    // folders moved into that the batch has not been given yet.
    bool Full(size_t heldElsewhere = 0) const;
    // Flushes the folders, then blanks the entries and flushes the list. When a folder's
    // flush fails, every entry stays (the next run settles what is home) and the failure is
    // reported; so is a failed removal, entry by entry.
    void Write(RunContext& run);

private:
    // True when the folder is the last one noted.
    bool Holds(const HeldFolder& folder) const;
    bool FlushFolders();

    const HeldFolder& root_;
    std::vector<HeldFolder> folders_; // held on their own, each as the batch first met it
    std::vector<std::u16string> keys_;
    std::vector<std::u16string> paths_;
    size_t maxFolders_;
};

} // namespace fw
