// The run from command line to exit status.
#pragma once

#include <string>
#include <vector>

#include "app/ascii_case.h"

namespace fw {

// Runs the program on its arguments (the program itself first) and returns the exit status.
int RunProgram(const std::vector<std::u16string>& arguments);

// True when the argument is a switch: it begins with '-', or with '/' where '/' is not the
// path separator (every absolute POSIX path begins with '/').
bool IsSwitchArgument(const std::u16string& argument);

} // namespace fw
