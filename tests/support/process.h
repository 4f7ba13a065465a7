// Starting a child program and collecting its output, and scratch-folder support; test-support
// code, never shipped.
#pragma once

#include <string>
#include <vector>

namespace fw {

struct ProcessResult {
    int exitCode = -1;
    std::string output; // standard output, as raw bytes
    // Standard output as the program wrote it, where a caller changed output (RunFernwick).
    std::string rawOutput;
    std::string errorOutput; // standard error, as raw bytes
};

// Runs program with arguments (not including program itself) in workingFolder (empty: the
// current one) and waits for it. Standard input is the null device; standard output and
// standard error are pipes.
bool RunProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder, ProcessResult& result);

// A child started without waiting for it. Only the platform's half knows what the numbers
// stand for.
struct StartedProcess {
    long long process = -1;
    long long output = -1; // read ends of the pipes
    long long errors = -1;
    unsigned long id = 0;
};

// Starts the child as RunProcess does; on Windows in a process group of its own, so that an
// interrupt reaches the child alone.
bool StartProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                  const std::u16string& workingFolder, StartedProcess& started);

// Sends the child what a user's Ctrl-C sends: SIGINT on POSIX; on Windows the console's
// Ctrl-Break to the child's process group.
bool InterruptProcess(const StartedProcess& started);

// Collects the child's output while it runs and, once it has ended, its exit code.
bool WaitForProcess(StartedProcess& started, ProcessResult& result);

std::u16string GetCurrentFolder();
bool SetCurrentFolder(const std::u16string& path);

// A scratch location for tests: the platform's temporary folder.
std::u16string GetTempFolder();

// Creates a symbolic link; false where the platform or the user cannot.
bool CreateSymbolicLink(const std::u16string& target, const std::u16string& link, bool isFolder);

// Opens the file for reading without sharing it, so that another process's move, replace or
// delete of it fails with a sharing violation; once it is open, creates the file marker, then
// keeps the file open for the given time and closes it. False where the platform's opens
// always share (POSIX) or the file cannot be opened.
bool HoldFileWithoutSharing(const std::u16string& path, const std::u16string& marker,
                            unsigned milliseconds);

// Gives the file at existing a second name, link (a hard link); false where the file system
// cannot.
bool MakeHardLink(const std::u16string& existing, const std::u16string& link);

// Creates a named pipe (FIFO); false where the platform has none.
bool MakeNamedPipe(const std::u16string& path);

// Sets the POSIX permission bits of a file; false on Windows.
bool SetPermissions(const std::u16string& path, unsigned mode);

// True when the process may read and write files whatever their permissions (root).
bool RunsWithFileAccessOverride();

// A test's own folder calls on paths, for setting up and clearing away trees: the program
// makes and removes folders only below folders it holds. Each leaves the platform's error.
bool MakeTestFolder(const std::u16string& path);
bool RemoveEmptyTestFolder(const std::u16string& path);
// Renames an entry; what stands at the target is not replaced where the platform refuses to.
bool MoveTestEntry(const std::u16string& from, const std::u16string& to);
// Opens the entry (a folder too) for deletion, sharing everything, as a program about to
// delete it would, and closes it again without deleting it. False, with the platform's error,
// where a handle another program holds without delete sharing refuses it; POSIX has no such
// refusal, and there it is true for any entry that exists.
bool OpenEntryForDeletion(const std::u16string& path);

// A unique number for this process, for scratch names.
unsigned long GetProcessNumber();

} // namespace fw
