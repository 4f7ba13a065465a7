// The exit statuses the program gives a meaning of its own (README, Exit status), and the
// status a failure ends with, so that each status means one thing.
#pragma once

#include <cstdint>

namespace fw {

// The folder argument names no existing folder (or the top of the file tree), or the name
// list could not be created.
constexpr int32_t kStatusNoFolder = 2;
// A switch the program does not know.
constexpr int32_t kStatusWrongSwitch = 4;
// More than one folder argument.
constexpr int32_t kStatusTooManyFolders = 6;
// A run the root's state refuses: --park or --restore on a folder whose name list says the
// other way, --forget of an entry that is not there or whose file could still come home.
// Nothing was changed.
constexpr int32_t kStateRefusesStatus = 10;

// The status a failure with the platform code (or the program's own use of one, such as the
// not-found code of a parked file that is nowhere) ends the run with: the code itself, unless
// it is one of the statuses above, the in-use code (kErrorSharingViolation) or an interrupt's
// status; then kCollidingCodeStatus, and only the error line shows the code. The invalid-data
// code keeps its status, which means the same for the list and for a platform call.
int32_t ExitStatusOfCode(int32_t code);

} // namespace fw
