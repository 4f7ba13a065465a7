// The program's console output, with a seam for tests that run the program in-process.
#pragma once

#include <string>

namespace fw {

void PrintOutput(const std::u16string& text);

// While a sink is set, output is appended to it instead of standard output.
void CaptureOutputForTest(std::u16string* sink);

} // namespace fw
