// Parking: files whose relative path holds a non-ASCII code unit move into
// numbered placeholders in the root folder, each recorded in the name list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/held_folder.h"

namespace fw {

// True when the text holds a code unit above 0x7F at start or after it; then
// also sets LocalizedNameFound.
bool HasNonAsciiChar(const std::u16string& text, size_t start = 0);

// Parks the entry name of a held folder (path is its full path) when its
// relative path is localized, into the held root; counter is the last number
// handed out. The name list must exist. True when the file has left its folder.
bool ParkFile(const HeldFolder& folder, const std::u16string& name, const std::u16string& path,
              int32_t& counter);

} // namespace fw
