// The line that tells the user what a run did, from the counts the run kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"

namespace fw {

// "Parked 2,502 files into 2,502 placeholders; removed 31 empty folders." or "Nothing to
// park.", with the files that stayed where they are when some could not be parked.
std::u16string ParkingSummary(const RunState& run);

// "Restored 2,502 files (3 replaced, backups in D:\pkg_old); 1 left parked." where
// entriesLeft is the number of the program's entries the name list still holds, listStays
// whether the list is still there (it can be, with none of them: another program's list, or
// records that could not be settled), and backupTree the backup tree's path.
std::u16string RestoringSummary(const RunState& run, size_t entriesLeft, bool listStays,
                                const std::u16string& backupTree);

// The files a restoring run replaced, after its summary: "Replaced: 'a.txt', 'docs/b.txt'."
// with the first names, and "... and 5 more." when it replaced more than it names.
std::u16string ReplacedFilesLine(const std::vector<std::u16string>& named, uint64_t replaced);

// "1 file", "2,502 files": a count and its noun, singular or plural.
std::u16string Counted(uint64_t count, const std::u16string& singular,
                       const std::u16string& plural);

} // namespace fw
