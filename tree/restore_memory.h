// What a restoring run remembers from one file to the next: the placeholder
// numbers it met, the targets more than one entry names, and whether the walk
// could enumerate every folder. Kept small: a bit per placeholder number, not
// its path. Nothing here stands in for a look at the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

// Forgets everything; called when a restoring walk starts.
void StartRestoreMemory();

void NoteFolderNotEnumerated();
bool EveryFolderEnumerated();

void NotePlaceholderMet(int32_t number);
bool PlaceholderMet(int32_t number);

// Targets named by more than one entry of the list, as exact relative paths in the walk's
// form: every such entry is refused for as long as the others are in the list.
void NoteRepeatedTarget(const std::u16string& relativePath);
bool TargetRepeated(const std::u16string& relativePath);
// A hash of a relative path's text, for finding the repeated ones among all entries.
uint64_t TargetTextHash(const std::u16string& relativePath);

} // namespace fw
