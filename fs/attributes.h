// File attribute bits as the Windows file functions report them; the POSIX layer maps onto them.
#pragma once

#include <cstdint>

namespace fw {

constexpr uint32_t kAttrReadOnly = 0x1; // POSIX: the owner has no write permission
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrNormal = 0x80;
// Set only for links: reparse points of other kinds are reported without it (reparse_tags.h).
constexpr uint32_t kAttrReparsePoint = 0x400; // POSIX: a symbolic link
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

// A real folder: a folder that is not a link or junction to one. Only real folders are walked
// into, written into or removed; kInvalidAttributes is none.
inline bool IsRealFolder(uint32_t attributes) {
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0 &&
           (attributes & kAttrReparsePoint) == 0;
}

} // namespace fw
