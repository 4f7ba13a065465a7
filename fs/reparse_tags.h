// Which reparse points the program treats as links; the tag values are the ones Windows reports.
#pragma once

#include <cstdint>

namespace fw {

// The tag's name-surrogate bit: the reparse point stands for another named entry.
constexpr uint32_t kReparseTagNameSurrogateBit = 0x20000000;

// True when an entry carrying a reparse point with this tag is a link: a name surrogate
// (symbolic link, junction, ...). Every other reparse point (files-on-demand placeholders of
// cloud-sync clients, deduplicated or WOF-compressed files) is the file or folder itself,
// stored another way. Tag 0 is no real tag; Wine reports it for a Unix symbolic link, and a
// reparse point whose tag cannot be read counts as a link too, so the walk never leaves the
// tree through something it cannot tell.
constexpr bool IsLinkReparseTag(uint32_t tag) {
    return tag == 0 || (tag & kReparseTagNameSurrogateBit) != 0;
}

} // namespace fw
