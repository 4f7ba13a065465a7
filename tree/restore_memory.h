// What a restoring run remembers from one file to the next: the placeholder
// numbers it met, the targets it restored, the folders it found free of links,
// and whether the walk could enumerate every folder. Kept small: a few bytes
// per file, not its path.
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

// Targets are remembered by a hash of their path with letter case folded, so a
// target that differs from one restored earlier only in case (one file on a
// case-insensitive file system) or names it again is recognized. Room for the
// count expected is made at once, before the first target is noted, so the
// memory never holds a set and its grown copy together.
void ExpectTargetsRestored(size_t count);
bool TargetsExpected();
void NoteTargetRestored(const std::u16string& target);
bool TargetRestoredThisRun(const std::u16string& target);

// Folders found to be real folders, each with every folder above it up to the
// root, remembered by a hash of their path text, built one code unit at a time
// from kPathHashStart, so that every level of a path is hashed in one pass.
constexpr uint64_t kPathHashStart = 14695981039346656037ULL;
inline uint64_t ExtendPathHash(uint64_t hash, char16_t c) { return (hash ^ c) * 1099511628211ULL; }
void NoteFolderFreeOfLinks(uint64_t folderHash);
bool FolderKnownFreeOfLinks(uint64_t folderHash);

// The code unit with the simple case folding of the common alphabets (Latin,
// Greek, Cyrillic) applied; other code units are returned unchanged.
char16_t FoldLetterCase(char16_t c);

} // namespace fw
