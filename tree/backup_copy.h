// The backup tree of a restoring run: with a backup suffix, a file about to be replaced is
// first copied to the same relative place below <root>_<suffix>. A backup is whole before its
// original is replaced: it is made under kPartialBackupName in the backup tree's top folder,
// flushed, and then moved to its place without replacing anything, its folder flushed. So a
// backup standing at its place is always whole, and only such a one counts as the oldest.
#pragma once

#include <string>

#include "fs/held_folder.h"
#include "tree/run_root.h"

namespace fw {

// A name that reads as a placeholder, which a restoring run never gives a file in the root:
// so no backup has it in the backup tree's top folder.
extern const char16_t kPartialBackupName[];

// Keeps a copy of the entry name of folder (the file at relativePath below the root) in the
// backup tree, never overwriting an older backup; a link is kept as the link.
// The backup tree and every folder in it are held like the tree's own: a link anywhere on
// the way is refused. False, with the code to report, when no whole backup exists afterwards.
bool BackUpReplacedFile(const RunRoot& root, const HeldFolder& folder, const std::u16string& name,
                        const std::u16string& relativePath);

// Deletes the partial backup a run cut short left, when it is a regular file or a link.
void RemovePartialBackup(const RunRoot& root);

} // namespace fw
