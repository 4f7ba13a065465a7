// Program output, the command line and the console: standard output and standard error,
// whether they are terminals, and the console's interrupt keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Makes output problems harmless before the run starts: a closed or broken standard output
// never ends the process (POSIX: SIGPIPE is ignored), and a standard stream that was closed
// at start is opened onto the null device, so no file the run opens takes its number.
void PrepareStandardStreams();

// Writes text to standard output: UTF-8 bytes to a file or pipe, wide text to a console. A
// failed write (closed pipe, full disk) is dropped: output never decides how a run goes.
// Each "\n" is the platform's line end: CR LF on Windows, LF on POSIX.
void WriteOutput(const std::u16string& text);

// WriteOutput for standard error.
void WriteErrorOutput(const std::u16string& text);

// True when standard output, or standard error, is a terminal (a console on Windows) rather
// than a file or pipe.
bool OutputIsTerminal();
bool ErrorOutputIsTerminal();

// The command line as UTF-16 arguments, the program itself first.
std::vector<std::u16string> GetCommandLineArguments(int argc, char** argv);

// From here on the first interrupt (POSIX: SIGINT, SIGTERM or SIGHUP; Windows: the console's
// Ctrl-C or Ctrl-Break) only sets a flag that InterruptRequested reads; a second one ends the
// process at once, as if no handler were there. A POSIX signal that was ignored when the
// program started stays ignored.
void CatchInterrupts();
bool InterruptRequested();

// The exit status of a run stopped by Ctrl-C: 130 on POSIX (128 + SIGINT, as shells report
// it), ERROR_OPERATION_ABORTED (995) on Windows.
extern const int32_t kInterruptedExitStatus;

// The exit status of a run stopped by the first interrupt: on POSIX 128 + its signal's number
// (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP); on Windows kInterruptedExitStatus.
int32_t InterruptExitStatus();

// True for every status InterruptExitStatus can give.
bool IsInterruptExitStatus(int32_t status);

// The width in columns of the terminal standard error writes to (on Windows the console's
// screen buffer), read anew at each call since a window may be resized; 0 when standard error
// is no terminal or the width is unknown.
int ErrorOutputColumns();

// A clock for pacing progress output: milliseconds from an arbitrary start, never going back.
uint64_t MonotonicMilliseconds();

// True where the console takes U+0080..U+009F as control characters (Windows).
extern const bool kConsoleTakesC1Controls;

// True where a name's bytes that are not UTF-8 travel as U+DC80 + byte (POSIX; see utf8.h).
extern const bool kNamesCarryRawBytes;

} // namespace fw
