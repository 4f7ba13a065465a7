// Flushing held folders, so that what the run did to their entries survives a power cut.
#pragma once

#include <cstddef>
#include <string>

#include "fs/held_folder.h"

namespace fw {

// Flushes the folder; a failure is reported with the folder's name, and false.
bool FlushFolderOrReport(const HeldFolder& folder);

// Flushes the folders that hold what OpenFolderBelow made below base on its way to
// relativeFolder (createdFrom as it gave it; npos: nothing was made), so that what was made
// stays made. False, with the platform's error, when a flush failed.
bool FlushFoldersMadeBelow(const HeldFolder& base, const std::u16string& relativeFolder,
                           size_t createdFrom);

} // namespace fw
