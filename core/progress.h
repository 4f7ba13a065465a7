// The walk's sign of life: counting the files it meets, stopping at an interrupt, and, when
// standard error is a terminal, one line there that overwrites itself a few times a second.
// A file or pipe gets nothing, so what scripts read stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "core/run_state.h"

namespace fw {

// Starts the run's clock; a progress line is drawn only for a run that changes the tree and
// only when standard error is a terminal.
void StartProgress(bool parking);

// Counts a file the walk met and redraws the line when its time has come.
void NoteFileLookedAt();

// Redraws the line when its time has come, for work between the walk's files.
void NoteProgress();

// True once an interrupt asked the run to stop (and from then on); the walk asks between two
// files and ends there. Sets Run().Interrupted.
bool WalkInterrupted();

// Erases the line, if one was drawn, so the next output starts on a clean line; after an
// interrupt also the terminal's echo of the key ("^C") behind it.
void EndProgress();

// The line's text: "Parking: 12,345 files looked at, 2,502 moved, 0:15".
std::u16string ProgressLine(bool parking, const RunState& run, uint64_t elapsedMilliseconds);

// ProgressLine fitted into a width (0: any): the whole line, else the shorter
// "Parking: 2,502 moved, 0:15", else that cut at the width.
std::u16string FittedProgressLine(bool parking, const RunState& run, uint64_t elapsedMilliseconds,
                                  size_t width);

// Elapsed time as "m:ss", from an hour on "h:mm:ss".
std::u16string ElapsedText(uint64_t milliseconds);

} // namespace fw
