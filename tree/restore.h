// Restoring: every placeholder with an entry in the name list goes back to its
// relative path.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Reads "~~~" + a decimal integer from a file name as formatted input would:
// white space after the tildes skipped, an optional sign, at least one digit,
// the rest ignored. False when the name is no placeholder, including numbers
// outside the signed 32-bit range.
bool ReadPlaceholderNumber(const std::u16string& fileName, int32_t& number);

// Tells restoring that the walk goes into this folder, a real folder below the
// root as every folder above it: a target there needs no status query to be
// known free of links.
void NoteFolderWalked(const std::u16string& folder);

// Restores one file when it is a placeholder with an entry. A placeholder is
// the root's
// "~~~N"; another file whose name reads as N is only taken when the root holds
// no "~~~N" and its target is free.
void RestoreFile(const std::u16string& path);

// The end of a restoring walk. When the walk enumerated every folder, an entry
// whose placeholder it met nowhere is removed when its target exists (the file
// came home before a run was cut short), and reported as not found otherwise.
// Then the tidy-up.
void FinishRestoringRun();

// A restoring run needs a backup suffix that is one plain folder-name part;
// otherwise this prints the refusal, sets the invalid-name status and returns
// false.
bool BackupSuffixIsUsable();

} // namespace fw
