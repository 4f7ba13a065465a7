// Program output. Everything goes to standard output.
#pragma once

#include <string>
#include <vector>

namespace fw {

// Makes output problems harmless before the run starts: a closed or broken standard output
// never ends the process (POSIX: SIGPIPE is ignored), and a standard stream that was closed
// at start is opened onto the null device, so no file the run opens takes its number.
void PrepareStandardStreams();

// Writes text to standard output: UTF-8 bytes to a file or pipe, wide text to a console. A
// failed write (closed pipe, full disk) is dropped: output never decides how a run goes.
void WriteOutput(const std::u16string& text);

// The command line as UTF-16 arguments, the program itself first.
std::vector<std::u16string> GetCommandLineArguments(int argc, char** argv);

} // namespace fw
