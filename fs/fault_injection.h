// Test seam: make any one platform call fail with a chosen error code, without
// a broken machine.
#pragma once

#include <cstdint>
#include <functional>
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
    OpenFile, // opening a profile file for the run, or creating one exclusively
    ReadFile,
    WriteFile, // creating, appending to or overwriting part of a file
    CutFile,   // setting a file's end
    FlushFile,
    ReplaceFile,
    GetIdentity, // file stamp and file identity
    LockFolder,
    OpenFolder, // opening a folder to hold it
    Count       // no call of the table: passes the gate's own checks only
};

struct InjectedFault {
    SysCall call;
    ErrorCode code;
    std::u16string pathContains; // empty: any path
    int skip = 0;                // matching calls to let through first
    int times = -1;              // failures to produce; -1 for every later matching call
    uint64_t storedFirst = 0;    // WriteFile: bytes the write really stores before it fails
    // Run as the matching call is due, before it fails with code; with code 0 the call then goes
    // on as it would. A test's moment inside a run, to act on the tree while the run waits.
    std::function<void()> onDue = nullptr;
};

void InjectFault(const InjectedFault& fault);
void ClearInjectedFaults();

// True while the table holds a fault; without one no call needs its path formed.
bool AnyFaultInjected();

// Called first by every platform call. True when the call must fail; the
// fault's code is then already the platform's last error.
bool FaultTriggered(SysCall call, const std::u16string& path);

// For a write of size bytes: how many of them it stores for real. All of them, with code 0,
// unless the table makes it fail; then the writer stores the fault's storedFirst bytes (a
// short write, as a full disk gives) and fails with code.
uint64_t BytesStoredBeforeFault(const std::u16string& path, uint64_t size, ErrorCode& code);

} // namespace fw
