// Win32 implementation of the installed-programs folder probe: the program is copied into the
// tree's root and started there, so its own folder is always one to work on.
#include "fs/installed_folder.h"

namespace fw {

bool IsInstalledProgramsFolder(const std::u16string&) { return false; }

} // namespace fw
