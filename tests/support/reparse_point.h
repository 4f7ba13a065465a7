// Test support: reparse points of any tag, as sync clients and storage filters leave them.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Gives an existing file or empty folder a reparse point with the tag and a few bytes of
// opaque data. False with the platform's error when it refuses; POSIX has no reparse points.
bool SetReparsePoint(const std::u16string& path, uint32_t tag);

} // namespace fw
