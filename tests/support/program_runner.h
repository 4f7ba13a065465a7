// Runs the built program as a child process, the way a script would.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fwtest {

// The program file built beside the test executable.
std::u16string ProgramUnderTest();

// Runs the program (or the given copy of it) with the arguments; a failure to start it fails
// the test. The output is standard output's text with each of the Windows build's CR LF line
// ends read as "\n", so one expected text serves both builds; rawOutput keeps the bytes.
// errorOutput is standard error, its line ends read alike.
fw::ProcessResult RunFernwick(const std::vector<std::u16string>& arguments,
                              const std::u16string& workingFolder = std::u16string(),
                              const std::u16string& program = ProgramUnderTest());

// The text with each CR LF read as "\n".
std::string WithLineFeedsOnly(const std::string& text);

// The program's UTF-8 output for a text.
std::string OutputOf(const std::u16string& text);

// The text of a successful run that parks or restores without errors.
extern const char* const kCleanRunOutput;

} // namespace fwtest
