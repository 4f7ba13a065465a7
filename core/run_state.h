// What one run of the program knows about itself.
#pragma once

#include <cstdint>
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
    bool ProgramCopyMade = false;      // the program file has been copied into the root
};

// The one process-wide record; never reset during a run.
RunState& Run();

// Tests that drive several runs in one process start each from a clean record.
void ResetRunStateForTest();

} // namespace fw
