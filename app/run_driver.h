// The run from command line to exit status.
#pragma once

#include <string>
#include <vector>

namespace fw {

// Runs the program on its arguments (the program itself first) and returns the exit status.
int RunProgram(const std::vector<std::u16string>& arguments);

// True when the argument is a switch: it begins with '-', or with '/' where '/' is not the
// path separator (every absolute POSIX path begins with '/').
bool IsSwitchArgument(const std::u16string& argument);

// Compares ignoring the case of the letters A to Z only.
bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b);

// The folder less every trailing backslash and slash.
std::u16string WithoutTrailingSeparators(std::u16string folder);

} // namespace fw
