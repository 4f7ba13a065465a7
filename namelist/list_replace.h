// The list written anew: the whole file written beside the list and put in its place
// in one step.
#pragma once

#include <string>

#include "fs/file_io.h"
#include "fs/held_folder.h"

namespace fw {

// Puts bytes in the place of the list of that name in the folder, open as list. They are written to a temporary
// list beside it and are on the disk before they take its place, so that a crash leaves
// one whole list; once in its place, the folder is flushed, so that the new name is on the
// disk too. The handle is closed for the replace and opened again; it stays closed
// when the list cannot be opened, and when the folder's flush failed (false then, though
// the bytes took the list's place: the next operation reads the list anew). On any other
// failure the list keeps its bytes and the error is the failure's own.
bool ReplaceListWith(const HeldFolder& folder, const std::u16string& name, OpenFile& list,
                     const std::string& bytes);

} // namespace fw
