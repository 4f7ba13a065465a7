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
};

// Runs program with arguments (not including program itself) in workingFolder (empty: the
// current one) and waits for it.
bool RunProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder, ProcessResult& result);

std::u16string GetCurrentFolder();
bool SetCurrentFolder(const std::u16string& path);

// A scratch location for tests: the platform's temporary folder.
std::u16string GetTempFolder();

// Creates a symbolic link; false where the platform or the user cannot.
bool CreateSymbolicLink(const std::u16string& target, const std::u16string& link, bool isFolder);

// Creates a named pipe (FIFO); false where the platform has none.
bool MakeNamedPipe(const std::u16string& path);

// Sets the POSIX permission bits of a file; false on Windows.
bool SetPermissions(const std::u16string& path, unsigned mode);

// True when the process may read and write files whatever their permissions (root).
bool RunsWithFileAccessOverride();

// A unique number for this process, for scratch names.
unsigned long GetProcessNumber();

} // namespace fw
