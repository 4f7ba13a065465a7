// The mark a parking run leaves in the root folder while it works: ~Parking~.txt stands
// beside the name list from before the list is made until the run has walked the whole tree.
// A list found with the mark beside it was left by a parking run that was cut short, so the
// run that restores it can say so. The restoring run deletes the mark before the list.
#pragma once

#include <string>

#include "fs/held_folder.h"

namespace fw {

// The mark's name in the root folder.
extern const char16_t kParkingMarkName[];

// Writes the mark into the held root (created new: nothing standing at its name is written
// through); a mark left by an earlier run stays. A mark that cannot be written whole is
// deleted again; failures are otherwise ignored: the mark only informs.
void MarkParkingUnderWay(const HeldFolder& root);

// True when the mark stands in the held root: a regular file holding the text the program
// writes, or a beginning of it (a run killed between making the mark and writing it).
bool ParkingMarkFound(const HeldFolder& root);

// Deletes the mark, if any; a file of its name that is not the mark stays.
void ClearParkingMark(const HeldFolder& root);

} // namespace fw
