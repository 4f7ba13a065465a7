// Program output. Everything goes to standard output.
#pragma once

#include <string>
#include <vector>

namespace fw {

// Writes text to standard output: UTF-8 bytes to a file or pipe, wide text to a console.
void WriteOutput(const std::u16string& text);

// The command line as UTF-16 arguments, the program itself first.
std::vector<std::u16string> GetCommandLineArguments(int argc, char** argv);

} // namespace fw
