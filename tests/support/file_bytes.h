// Files written for tests through the program's own file calls.
#pragma once

#include <string>

namespace fwtest {

// Makes the file at the full path hold exactly these bytes: an existing file is written over
// and cut to size (Windows will not create a hidden file anew), a missing one is created.
// A link at the path is neither written through nor replaced.
bool WriteNewFile(const std::u16string& path, const std::string& bytes);

// Appends the bytes at the end of an existing file.
bool AppendFileBytes(const std::u16string& path, const std::string& bytes);

} // namespace fwtest
