// POSIX only: the UTF-16 to native byte-path edge shared by the POSIX implementation files.
#pragma once

#include <string>

#include "fs/utf8.h"

namespace fw {

inline std::string NativePath(const std::u16string& path) { return Utf16ToUtf8(path); }

} // namespace fw
