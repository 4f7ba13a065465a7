// Whether a folder is where installed programs live rather than where a user's tree is.
#pragma once

#include <string>

namespace fw {

// True on POSIX for a folder that the user cannot write to, that is one of the folders of the
// PATH environment variable, or that lies in /usr (links resolved on both sides). Always
// false on Windows, where the program is copied into a tree's root and started there.
bool IsInstalledProgramsFolder(const std::u16string& folder);

} // namespace fw
