// The names in the root folder that belong to the run: the placeholders "~~~N" and the run's
// own files. No file is moved onto one of them, and no placeholder that stands in the root is
// given up while the name list cannot account for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/held_folder.h"

namespace fw {

// True for a relative path that is one of the run's places in the root: a name the walk
// reads as a placeholder, or one of the run's own files (the name list, its temporary, the
// update settings, the lock, the parking mark, the program's copy).
bool IsRunOwnPlace(const std::u16string& relativePath);

// True for a name exactly as parking names a placeholder: "~~~" and the number in decimal.
bool IsExactPlaceholderName(const std::u16string& name, int32_t& number);

// What the root holds that reads as a placeholder, from one listing of the held root.
struct RootPlaceholders {
    std::vector<int32_t> numbers; // every number a name of the root reads as, ascending
    std::u16string firstExact;    // the first file (not folder) named in parking's exact form
    size_t exactCount = 0;        // files named in that form
};

// Lists the held root; false, with the platform's error, when it cannot be listed whole.
bool FindRootPlaceholders(const HeldFolder& root, RootPlaceholders& found);

// The smallest number above after that none of the sorted numbers holds; 0 when none is left
// below the largest placeholder number.
int32_t NextFreeNumber(const std::vector<int32_t>& taken, int32_t after);

} // namespace fw
