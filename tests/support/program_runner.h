// Runs the built program as a child process, the way a script would.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fwtest {

// The program file built beside the test executable.
std::u16string ProgramUnderTest();

// Runs the program (or the given copy of it) with the arguments; a failure to start it fails
// the test. The output is standard output's raw bytes.
fw::ProcessResult RunFernwick(const std::vector<std::u16string>& arguments,
                              const std::u16string& workingFolder = std::u16string(),
                              const std::u16string& program = ProgramUnderTest());

// The program's UTF-8 output for a text.
std::string OutputOf(const std::u16string& text);

// The text of a successful run that parks or restores without errors.
extern const char* const kCleanRunOutput;

} // namespace fwtest
