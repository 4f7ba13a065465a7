// The program's console output: messages on standard output, notes on standard error, unless
// a host that runs the program in-process has given a target of its own.
#pragma once

#include <string>

namespace fw {

void PrintOutput(const std::u16string& text);

// Standard error: what accompanies the run's messages (its summary, notices, the usage after
// a command line it cannot use). Standard output keeps the messages that scripts read.
void PrintNote(const std::u16string& text);

// What a run tells of itself on standard error besides its errors (the line that starts it,
// its summary, notices): PrintNote, unless the user asked for quiet (-q).
void PrintInfo(const std::u16string& text);
void SetQuiet(bool quiet);
bool IsQuiet();

// Whether the run lists its actions on standard error (-v, -n): the listing is then its sign
// of life, and no progress line is drawn between its lines.
void SetListing(bool listing);
bool IsListing();

// Where the output goes instead of the console.
class OutputTarget {
public:
    virtual ~OutputTarget() = default;
    virtual void Print(const std::u16string& text) = 0; // what PrintOutput is given
    virtual void Note(const std::u16string& text) = 0;  // what PrintNote is given
};

// The target for the output from now on; null gives it back to the console.
void SetOutputTarget(OutputTarget* target);

} // namespace fw
