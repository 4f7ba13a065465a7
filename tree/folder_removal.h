// Parking's removal of emptied folders. Each folder is noted with its record in
// a scratch file as the walk finds it empty; once the walk is over and every
// file entry is in the name list, the records go into the list's folder
// section, and only then are the folders removed. Memory stays the same
// however many folders go.
#pragma once

#include <cstdint>
#include <string>

#include "fs/file_io.h"
#include "fs/held_folder.h"

namespace fw {

struct ParkingRun;

// The folders noted so far in a parking pass: their records, each a UTF-16LE
// line ended by CR LF, in a scratch file beside the list.
struct NotedFolders {
    OpenFile scratch;
    uint64_t size = 0;
    uint32_t count = 0;
    bool failureReported = false;
};

// Notes the folder, empty but for subfolders noted before it, for removal at
// the end of the walk. False when it cannot be recorded: then it stays, and so
// does every folder above it.
bool NoteFolderForRemoval(ParkingRun& park, const HeldFolder& parent, const std::u16string& name);

// At the end of a parking walk: records every noted folder in the name list
// (creating the list when no file made one), and when the records are on the
// disk, removes the folders in the order they were noted, deepest first. A
// folder that cannot be removed stays, with its record. A walk stopped by an
// interrupt removes no folder and records none.
void RemoveNotedFolders(ParkingRun& park);

// At the end of a parking walk that could not make its list: the noted folders
// stay, and their notes are dropped.
void ForgetNotedFolders(NotedFolders& noted);

} // namespace fw
