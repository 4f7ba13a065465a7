// Parking: files whose relative path holds a non-ASCII code unit move into
// numbered placeholders in the root folder, each recorded in the name list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/held_folder.h"

namespace fw {

// True when the text holds a code unit above 0x7F at start or after it.
bool HasNonAsciiChar(const std::u16string& text, size_t start = 0);

// Starts a parking run: no list is made yet.
void StartParkingRun();

// Makes the name list when the run has none yet; a list that cannot be made is
// reported once, by name, with status 2 (or the code of a full disk), and every
// later call is false.
bool MakeNameListForParking();

// Puts the entries written so far on the disk, then moves their files into their
// placeholders; a move that fails takes its entry out again and is reported. A
// flush that fails moves none of them.
void FlushParkedFiles();

// True once the run failed to make its list: it then changes nothing more.
bool NameListFailed();

// Parks the entry name of a held folder (path is its full path) when its
// relative path is localized, into the held root; counter is the last number
// handed out. The entry is written at once; the move waits for the batch's
// flush (FlushParkedFiles), which the walk makes at the latest when it ends.
// True when the file is on its way out of its folder.
bool ParkFile(const HeldFolder& folder, const std::u16string& name, const std::u16string& path,
              int32_t& counter);

} // namespace fw
