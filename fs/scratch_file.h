// A file without a lasting name, for notes a run keeps on the disk rather than
// in memory.
#pragma once

#include <string>

#include "fs/file_io.h"
#include "fs/held_folder.h"

namespace fw {

// Creates an empty file for reading and writing in the folder that no other
// program can open by name, and that is gone once it is closed or the process
// ends, however it ends. The file's path for fault injection and reports is
// the folder's path, a separator and nameHint.
bool CreateScratchFileIn(const HeldFolder& folder, const std::u16string& nameHint, OpenFile& file);

} // namespace fw
