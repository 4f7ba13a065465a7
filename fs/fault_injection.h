// Test seam: make any one platform call fail with a chosen error code, without a broken machine.
#pragma once

#include <string>

#include "fs/platform.h"

namespace fw {

enum class SysCall {
    GetAttributes,
    SetAttributes,
    MoveEntry,
    CopyEntry,
    MakeFolder,
    RemoveFolder,
    DeleteEntry,
    GetFullPathForm,
    FindFirst,
    FindNext,
    ReadFile,
    WriteFile, // creating, appending to or overwriting part of a file
    ReplaceFile,
    GetIdentity, // file stamp and file identity
    Count
};

struct InjectedFault {
    SysCall call;
    ErrorCode code;
    std::u16string pathContains; // empty: any path
    int skip = 0;                // matching calls to let through first
    int times = -1;              // failures to produce; -1 for every later matching call
};

void InjectFault(const InjectedFault& fault);
void ClearInjectedFaults();

// Called first by every platform call. True when the call must fail; the fault's code is
// then already the platform's last error.
bool FaultTriggered(SysCall call, const std::u16string& path);

} // namespace fw
