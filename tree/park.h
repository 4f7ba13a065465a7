// Parking: files whose relative path holds a non-ASCII code unit move into
// numbered placeholders in the root folder, each recorded in the name list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

// True when the text holds a code unit above 0x7F at start or after it; then
// also sets LocalizedNameFound.
bool HasNonAsciiChar(const std::u16string& text, size_t start = 0);

// Parks the file when its relative path is localized; counter is the last
// number handed out. True when the file has left its folder.
bool ParkFile(const std::u16string& path, int32_t& counter);

} // namespace fw
