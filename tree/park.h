// Parking: files whose relative path holds a non-ASCII code unit move into
// numbered placeholders in the root folder, each recorded in the name list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/held_folder.h"
#include "fs/platform.h"
#include "tree/folder_removal.h"
#include "tree/program_copy.h"
#include "tree/run_context.h"

namespace fw {

// A file whose entry is written and whose move waits for the next flush.
struct QueuedMove {
    size_t folder; // in ParkBatch::folders
    std::u16string name;
    std::u16string path;
    int32_t number;
};

// The files whose moves wait for the next flush. A batch holds a handle of its
// own for each folder its files are in, so it can outlast the walk's.
struct ParkBatch {
    size_t maxFolders = 0;
    std::vector<HeldFolder> folders;
    std::vector<QueuedMove> files;
    const HeldFolder* lastFolder = nullptr; // the walk's folder the last file came from
};

// What a parking pass keeps from one file to the next.
struct ParkingRun {
    explicit ParkingRun(RunContext& context);

    RunContext& run;
    int32_t counter = 0;     // the last placeholder number handed out
    // The numbers of what stood in the root as the list was made: never handed out.
    std::vector<int32_t> takenNumbers;
    bool listTried = false;  // whether the pass tried to make the name list
    bool listFailed = false; // and could not: it then changes nothing more
    ParkBatch batch;
    NotedFolders noted;
    ProgramCopy copy;
};

// True when the text holds a code unit above 0x7F at start or after it.
bool HasNonAsciiChar(const std::u16string& text, size_t start = 0);

// Makes the name list when the run has none yet; a list that cannot be made is
// reported once, by name, with status 2 (or the code of a full disk), and every
// later call is false.
bool MakeNameListForParking(ParkingRun& park);

// Puts the entries written so far on the disk, then moves their files into their
// placeholders; a move that fails takes its entry out again and is reported. A
// flush that fails moves none of them.
void FlushParkedFiles(ParkingRun& park);

// Parks the entry name of a held folder (path is its full path) when its
// relative path is localized, into the held root, with the next number. The
// entry is written at once; the move waits for the batch's flush
// (FlushParkedFiles), which the walk makes at the latest when it ends. True when
// the file is on its way out of its folder.
bool ParkFile(ParkingRun& park, const HeldFolder& folder, const std::u16string& name,
              const std::u16string& path);

} // namespace fw
