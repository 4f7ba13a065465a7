// Letting go of one entry of the name list: the one way to drop an entry whose file is lost or
// came home by other means, through the program's own list writer.
#pragma once

#include <string>

#include "tree/run_context.h"

namespace fw {

// Removes the entry under key (a decimal number) from the name list of the root folder the run
// holds, only when nothing would be lost: the list is there and readable, the entry is in it,
// and no file in the tree (the walk read every folder) has a name that reads as its
// placeholder. Otherwise it changes nothing and says why on standard output, with the status
// kStateRefusesStatus, or the platform's code when the list or a folder could not be read.
void ForgetListEntry(RunContext& run, const std::u16string& key);

} // namespace fw
