// The run's own files in the root folder beside the name list: the update settings, the
// parking mark and the lock file. Each is a regular file or absent. Anything else under one
// of their names (a link, a folder, a pipe, a device) was put there by someone else: the run
// takes none of it for its own, reads, writes and deletes none of it, and does not run. (The
// name list's own opens refuse such an entry, as a list that cannot be read or made.)
#pragma once

#include "fs/held_folder.h"

namespace fw {

// True when each of the run's own files in the held root is a regular file or absent; else
// false: the run says it changes nothing, and reports each other kind of entry by name, with
// its code as the run's status.
bool OwnFilesAreRegular(const HeldFolder& root);

} // namespace fw
