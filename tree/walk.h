// The depth-first walk of the root folder's tree and the tidy-up at the end of
// each folder.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Walks the folder and everything below it, handing each file to the pass of
// the run.
void ProcessFolder(const std::u16string& folder, bool parking, int32_t& counter);

// Parks or restores one file.
void ProcessFile(const std::u16string& path, bool parking, int32_t& counter);

} // namespace fw
