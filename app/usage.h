// What the program says about itself: its usage (for --help and for a command line it
// cannot use) and its version.
#pragma once

#include <string>

namespace fw {

// The usage: synopsis, what the two runs do, the switches, the exit statuses and where the
// manual is, with the program's file name as it was started.
std::u16string UsageText(const std::u16string& programName);

// "Fernwick 1.0.0" and a line end.
std::u16string VersionText();

// The line after a wrong switch that points to the usage.
std::u16string HelpHint(const std::u16string& programName);

} // namespace fw
