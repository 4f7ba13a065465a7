// What one run of the program knows about itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace fw {

struct RunState {
    int32_t ExitStatus = 0;
    int TestMode = 0;
    int LocalizedNameFound = 0;
    bool BackupEnabled = false;
    std::u16string RootFolder; // as given, without trailing separators
    std::u16string BackupSuffix;
    std::u16string RootFolderFullForm; // RootFolder in the platform's full form

    // What the run did, for its summary and progress line.
    uint64_t FilesLookedAt = 0;      // files (not folders) the walk met
    uint64_t LocalizedNamesSeen = 0; // files whose relative path holds a non-ASCII code unit
    uint64_t FilesParked = 0;        // moved to a placeholder
    uint64_t FilesRestored = 0;      // moved back from a placeholder
    uint64_t FilesReplaced = 0;      // restored over a file that stood at the recorded place
    uint64_t FoldersRemoved = 0;     // empty folders removed by parking's tidy-up
    bool Interrupted = false;        // an interrupt stopped the walk between two files
    // Failures reported so far, by code: past the first hundred of a code their lines are
    // left out and only counted.
    std::map<int32_t, uint64_t> ErrorsByCode;
};

// The one process-wide record; never reset during a run. A host that drives several runs in
// one process starts each from a fresh record (Run() = RunState()).
RunState& Run();

} // namespace fw
