// The program's console output, with a seam for tests that run the program in-process.
#pragma once

#include <string>

namespace fw {

void PrintOutput(const std::u16string& text);

// Standard error: what accompanies the run's messages (its summary, notices, the usage after
// a command line it cannot use). Standard output keeps the messages that scripts read.
void PrintNote(const std::u16string& text);

// While a sink is set, output is appended to it instead of standard output.
void CaptureOutputForTest(std::u16string* sink);

// While a sink is set, notes are appended to it instead of standard error.
void CaptureNotesForTest(std::u16string* sink);

} // namespace fw
