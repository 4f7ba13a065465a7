// The command line read into what the run is asked to do; the driver prints what it says.
#pragma once

#include <string>
#include <vector>

#include "core/exit_status.h"

namespace fw {

struct CommandLine {
    enum class Request { Run, Help, Version };
    // Which run the root's name list chooses (Either), or the only one the user allows.
    enum class Direction { Either, Park, Restore };
    Request request = Request::Run;
    Direction direction = Direction::Either;
    bool test = false;
    bool quiet = false;   // -q, --quiet: standard error carries only what goes with errors
    bool verbose = false; // -v, --verbose: each action is said as it is done
    bool dryRun = false;  // -n, --dry-run: each action is said and none is taken
    int folderArgCount = 0;
    std::u16string folder;      // the last folder argument; empty when none was given
    std::u16string wrongSwitch; // the first switch the program does not know, as typed
    std::u16string forget;      // the entry number --forget names; empty without --forget
};

// Reads the arguments (the program itself first) in order. A wrong switch ends the reading:
// what follows it is neither examined nor counted. A help or version switch ends it too,
// unless a wrong switch came first. --park after --restore, or the other way round, is a wrong
// switch: a run goes one way. --forget takes the next argument as the entry number: a number
// of one to ten digits, else "--forget <argument>" is the wrong switch; with -test, --park,
// --restore, -n or -v, "--forget" is. A dry run with -test is a wrong switch too (the dry
// run's switch, as typed): a test run changes nothing already.
// On Windows -n and -v may begin with '/' too, as -test may.
CommandLine ReadCommandLine(const std::vector<std::u16string>& arguments);

// True for the switches that ask for the usage (-h, -?, --help; on Windows also /?) or the
// version (-V, --version).
bool IsHelpSwitch(const std::u16string& argument);
bool IsVersionSwitch(const std::u16string& argument);

// True when the argument is a switch: it begins with '-', or with '/' where '/' is not the
// path separator (every absolute POSIX path begins with '/').
bool IsSwitchArgument(const std::u16string& argument);

} // namespace fw
